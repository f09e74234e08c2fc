#include "runhost/HeadlessMessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace quillo::script {

namespace {

// Notes that an offscreen run always gets and that say nothing about the script.
constexpr const char* kNoise[] = {
    "XDG_RUNTIME_DIR not set",
    "Sandboxing disabled by user",
    "WebEngineContext used before QtWebEngineCore::initialize()",
    "No suitable graphics backend found",
    "does not support propagateSizeHints()",
    "This plugin does not support",
};

void headlessHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg || text.trimmed().isEmpty())
        return;
    for (const char* noise : kNoise)
        if (text.contains(QLatin1String(noise)))
            return;
    const QByteArray line = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void QuietHeadlessMessages()
{
    qInstallMessageHandler(headlessHandler);
    // The browser engine's own log lines below errors stay unwritten.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --log-level=3").trimmed());
}

} // namespace quillo::script
