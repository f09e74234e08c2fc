/*
 * Starts a headless Chromium on a temporary profile with port 0, reads the port the browser chose
 * from DevToolsActivePort, then opens the test's own DevTools connection to it. An empty return
 * means every step succeeded.
 */
#include "tests/authoring/recorder/PortChromium.h"

#include <QFile>
#include <QUrl>

namespace quillo::recorder::test {

QString PortChromium::start()
{
    browser::ChromiumConfig config;
    config.endpoint = browser::DevToolsEndpoint::Port;
    config.port = 0;
    config.headless = true;
    config.profileDir = profile.path();
    QString error;
    if (!process.start(config, &error))
        return error;
    QFile active(profile.filePath("DevToolsActivePort"));
    if (!active.open(QIODevice::ReadOnly))
        return QStringLiteral("no DevToolsActivePort in the profile");
    // Only the file's first line holds the port. A missing or non-numeric value gives 0, which the
    // check below reports.
    port = QString::fromLatin1(active.readLine()).trimmed().toInt();
    if (port <= 0)
        return QStringLiteral("no port in DevToolsActivePort");
    endpoint = QStringLiteral("http://127.0.0.1:%1").arg(port);
    connection = browser::DevToolsBrowser::connectToEndpoint(QUrl(endpoint), &error);
    return connection ? QString() : error;
}

} // namespace quillo::recorder::test
