#include "app/HeadlessWindow.h"

#include "app/Main.h"
#include "script/Script.h"
#include "core/Session.h"
#include "script/UnattendedRun.h"

#include <QApplication>
#include <QTimer>

namespace quillo {

int RunUnattended(TMainForm& window, int timeoutSeconds, const QString& reportPath)
{
    script::TScriptForm& host = script::ScriptForm();
    script::UnattendedRun run(host.runHost(), QStringLiteral("quillo"), timeoutSeconds);
    if (!reportPath.isEmpty())
        run.setReport(reportPath, CmdScript);
    // With /AUTOCLOSE the window closes as soon as the script's call has returned
    // (unless it navigated again); without, nobody could close it.
    QObject::connect(&host, &script::TScriptForm::scriptEnded, &run, [&run, &window] {
        if (!CmdAutoClose) {
            run.decide(run::Ended);
            return;
        }
        QTimer::singleShot(0, &window, [&window] {
            if (script::ScriptForm().state().ScriptEnded)
                window.close();
        });
    });
    QObject::connect(qApp, &QApplication::lastWindowClosed, &run, [&run] { run.decide(run::Ended); });

    if (!window.StartCommandLineScript()) {
        run.say(QStringLiteral("the script %1 is not in the script tree").arg(CmdScript));
        return run.finish(run::CannotRun);
    }
    window.StartCommandLineScriptEarly();
    return run.exec();
}

} // namespace quillo
