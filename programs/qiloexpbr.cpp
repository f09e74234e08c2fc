// The plug-in host: Chromium starts it for the Quillo extension over native
// messaging, with the caller's origin as its first argument.
//
//   qiloexpbr --register     writes the host manifest (also system-wide as root)
//   qiloexpbr --unregister   removes it
//   qiloexpbr chrome-extension://ID/   serves the extension on stdin/stdout
#include "chromium-panel/BandEditor.h"
#include "chromium-panel/BandHost.h"
#include "platform/CoreDumps.h"
#include "widgets/ErrorShowingApplication.h"
#include "chromium-panel/HostRegistration.h"
#include "app/Login.h"
#include "platform/ProgramFolder.h"
#include "widgets/QtPrompts.h"
#include "core/Session.h"
#include "chromium-panel/StdioChannel.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

using namespace quillo;

namespace {

// Writes or removes the native messaging manifest for the qiloexpbr in the program's own folder;
// RunningAsRoot makes the call also cover the system-wide place. Returns 0 on success and 1 on
// failure.
int registration(int argc, char** argv, bool add)
{
    QCoreApplication app(argc, argv); // for the program's folder
    QStringList files;
    QString error;
    const QString host = ProgramDir() + QStringLiteral("qiloexpbr");
    const bool ok = add ? band::RegisterHost(host, band::RunningAsRoot(), &files, &error)
                        : band::UnregisterHost(band::RunningAsRoot(), &files, &error);
    // The files are listed even when the call failed, so a half-done registration still shows what
    // it wrote or removed.
    for (const QString& file : std::as_const(files))
        std::printf("%s %s\n", add ? "wrote" : "removed", qPrintable(file));
    if (!ok)
        std::fprintf(stderr, "qiloexpbr: %s\n", qPrintable(error));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    DisableCoreDumps();
    if (argc == 2 && std::strcmp(argv[1], "--register") == 0)
        return registration(argc, argv, true);
    if (argc == 2 && std::strcmp(argv[1], "--unregister") == 0)
        return registration(argc, argv, false);
    // Any other first word starting with '-' is refused, as is no argument at all. For example,
    // "--register extra" has argc 3, skips both checks above, and ends here with status 2.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qiloexpbr --register | --unregister | chrome-extension://ID/\n");
        return 2;
    }
    // Chromium passes the caller's origin as the first argument; the host is made for that origin.
    const QString origin = QString::fromLocal8Bit(argv[1]);
    ErrorShowingApplication app(argc, argv);
    // The host has no main window, so closing a login form or editor must not end the process;
    // only the host's finished signal quits.
    app.setQuitOnLastWindowClosed(false);
    band::StdioChannel channel;
    try {
        // If the session cannot start, the process ends with status 1 before any message is read
        // from standard input.
        StartSession(1, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qiloexpbr: %s\n", e.what());
        return 1;
    }
    // The prompts outlive exec and are unset at the end, so the global prompt pointer never
    // outlives this object.
    QtPrompts prompts;
    setPrompts(&prompts);
    // Each reply the host produces goes straight to standard output through the channel.
    band::BandHost host(origin, [&channel](const QByteArray& bytes) { channel.write(bytes); });
    host.loginWindow = ShowLoginForm;
    host.showEditor = band::ShowBandEditor;
    QObject::connect(&channel, &band::StdioChannel::received, &host, &band::BandHost::receive);
    QObject::connect(&channel, &band::StdioChannel::ended, &host, &band::BandHost::endOfInput);
    // Queued, so quit runs only after the slot that emitted finished has returned.
    QObject::connect(&host, &band::BandHost::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int status = app.exec();
    setPrompts(nullptr);
    return status;
}
