#include "Manual.h"

#include "DesktopOpen.h"
#include "Prompts.h"

#include <QFileInfo>

namespace quillo {

void OpenManual(const QString& folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString path = base + QStringLiteral("Quillo User's Manual.pdf");
    if (!QFileInfo::exists(path)) {
        prompts().showMessage(QStringLiteral("Cannot locate ") + path);
        return;
    }
    if (!openWithDesktop(path))
        prompts().showMessage(
            QStringLiteral("Unable to open PDF Online help file. Verify that you have Acrobat installed."));
}

} // namespace quillo
