// Serves the test site on 127.0.0.1 until killed: testsite [--port N]
#include "testsite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption("port", "Port to listen on (0 picks a free one).", "port", "0");
    parser.addOption(portOption);
    parser.process(app);
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "testsite: bad port '%s'\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    quillo::testsite::TestSite site;
    if (!site.start(quint16(port))) {
        std::fprintf(stderr, "testsite: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("%u\n", unsigned(site.port()));
    std::fflush(stdout);
    return app.exec();
}
