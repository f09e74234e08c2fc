#include "DesktopOpen.h"

#include <QProcess>

namespace quillo {

bool openWithDesktop(const QString& target)
{
    QString opener = qEnvironmentVariable("QUILLO_OPENER");
    if (opener.isEmpty())
        opener = QStringLiteral("xdg-open");
    return QProcess::startDetached(opener, {target});
}

} // namespace quillo
