#include "platform/DesktopOpen.h"

#include <QProcess>

namespace quillo {

QString desktopOpener()
{
    const QString opener = qEnvironmentVariable("QUILLO_OPENER");
    return opener.isEmpty() ? QStringLiteral("xdg-open") : opener;
}

bool openWithDesktop(const QString& target)
{
    return QProcess::startDetached(desktopOpener(), {target});
}

} // namespace quillo
