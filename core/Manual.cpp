#include "Manual.h"

#include "DesktopOpen.h"
#include "Prompts.h"

#include <QDir>
#include <QFileInfo>

namespace quillo {

QString DocumentationDir(const QString& programDir)
{
    QString program = programDir;
    if (!program.endsWith(QLatin1Char('/')))
        program += QLatin1Char('/');
    const QStringList candidates {program, program + QStringLiteral("../share/doc/quillo/"),
                                  program + QStringLiteral("../../share/doc/quillo/")};
    for (const QString& folder : candidates)
        if (QFileInfo::exists(folder + QLatin1String(kManualFileName)))
            return QDir::cleanPath(folder) + QLatin1Char('/');
    return program;
}

void OpenManual(const QString& folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString path = base + QLatin1String(kManualFileName);
    if (!QFileInfo::exists(path)) {
        prompts().showMessage(QStringLiteral("Cannot locate ") + path);
        return;
    }
    if (!openWithDesktop(path))
        prompts().showMessage(
            QStringLiteral("Unable to open PDF Online help file. Verify that you have Acrobat installed."));
}

} // namespace quillo
