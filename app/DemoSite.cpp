// quillo-demo-site: the small site the demo scripts run against, on 127.0.0.1.
// Prints its port and serves until it is ended.  quillo-demo-site [--port N]
#include "testsite.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    uint port = 0;
    const qsizetype at = args.indexOf(QStringLiteral("--port"));
    if (at >= 0) {
        bool ok = false;
        port = at + 1 < args.size() ? args.at(at + 1).toUInt(&ok) : 0;
        if (!ok || port > 65535) {
            std::fprintf(stderr, "usage: quillo-demo-site [--port N]\n");
            return 2;
        }
    }
    quillo::testsite::TestSite site;
    if (!site.start(quint16(port))) {
        std::fprintf(stderr, "quillo-demo-site: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("%u\n", unsigned(site.port()));
    std::fflush(stdout);
    return app.exec();
}
