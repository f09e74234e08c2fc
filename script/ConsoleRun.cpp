/*
 * Forwards the host's trace lines, placed errors and failed page loads to PrintLine for as long as
 * context lives; only failed loads are reworded.
 */
#include "ConsoleRun.h"

#include "ConsoleOutput.h"
#include "Script.h"

namespace quillo::script {

void PrintRunOutput(TScriptForm& host, QObject* context, const QString& program)
{
    QObject::connect(&host, &TScriptForm::traced, context, [](const QString& line) { PrintLine(line); });
    QObject::connect(&host, &TScriptForm::errorPlaced, context, [](const QString& line) { PrintLine(line); });
    // program is captured by value because the lambda runs long after this call returns.
    QObject::connect(
        &host, &TScriptForm::pageNotLoaded, context, [program](const QString& address, const QString& reason) {
            PrintLine(QStringLiteral("%1: the page %2 could not be loaded: %3").arg(program, address, reason));
        });
}

} // namespace quillo::script
