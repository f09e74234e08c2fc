// quillo-demo-site: the small site the demo scripts and the tests run against, on
// 127.0.0.1. Prints its port and serves until it is ended.
//   quillo-demo-site [--port N] [--log]   (--log prints each form submission, one line each)
#include "demo-site/DemoSite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption("port", "Port to listen on (0 picks a free one).", "port", "0");
    parser.addOption(portOption);
    QCommandLineOption logOption("log", "Print each form submission received.");
    parser.addOption(logOption);
    parser.process(app);
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "quillo-demo-site: bad port '%s'\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    quillo::demosite::DemoSite site;
    if (!site.start(quint16(port))) {
        std::fprintf(stderr, "quillo-demo-site: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    if (parser.isSet(logOption)) {
        QObject::connect(&site, &quillo::demosite::DemoSite::submitted, [](const quillo::demosite::Submission& s) {
            QStringList fields;
            for (const auto& f : s.fields)
                fields << f.first + '=' + f.second;
            std::printf("%s %s %s\n", qPrintable(s.method), qPrintable(s.path), qPrintable(fields.join('&')));
            std::fflush(stdout);
        });
    }
    std::printf("%u\n", unsigned(site.port()));
    std::fflush(stdout);
    return app.exec();
}
