#include "functions/BrowserConfig.h"

#include "platform/ProgramFolder.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace quillo::script {

browser::ChromiumConfig ChromiumConfigFromSettings()
{
    const BrowserSettings settings = LoadBrowserSettings();
    browser::ChromiumConfig config;
    if (!settings.binary.isEmpty())
        config.binary = settings.binary;
    config.port = settings.port > 0 && settings.port <= 65535 ? quint16(settings.port) : 0;
    if (!settings.profile.isEmpty())
        config.profileDir = settings.profile;
    // The browsers the suite starts bring the Quillo extension with them.
    const QString extension = ResourceDir() + QStringLiteral("extension");
    if (QFileInfo::exists(extension + QStringLiteral("/manifest.json")))
        config.extraArguments << QStringLiteral("--load-extension=") + extension
                              << QStringLiteral("--disable-features=DisableLoadExtensionCommandLineSwitch");
    return config;
}

browser::ChromiumConfig UnattendedChromiumConfig(const QString& profileDir)
{
    browser::ChromiumConfig config = ChromiumConfigFromSettings();
    config.endpoint = browser::DevToolsEndpoint::Pipe;
    config.headless = true;
    config.profileDir = profileDir;
    // Nobody sees its windows: none is a background one to slow down, and no GPU draws them.
    config.extraArguments << QStringLiteral("--disable-gpu") << QStringLiteral("--disable-renderer-backgrounding")
                          << QStringLiteral("--disable-background-timer-throttling")
                          << QStringLiteral("--disable-backgrounding-occluded-windows");
    // Nor its address bar: each new window (one for each browser context) would
    // load the bar's suggestion popup, a page of the browser's own in a renderer
    // of its own. Nor a spare renderer kept ready for the next page: made in the
    // context in use, it goes unused when the next run takes a new context.
    config.extraArguments << QStringLiteral("--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,"
                                            "WebUIOmniboxFullPopup,SpareRendererForSitePerProcess");
    return config;
}

bool OpenInNewBrowser(const QString& address)
{
    browser::ChromiumConfig config = ChromiumConfigFromSettings();
    QDir().mkpath(config.profileDir);
    // The user's browser, which runs on after this program: a later run attaches
    // to it through the port it announces in its profile.
    config.endpoint = browser::DevToolsEndpoint::Port;
    config.extraArguments << QStringLiteral("--new-window");
    config.startAddress = address;
    return QProcess::startDetached(config.binary, browser::ChromiumProcess::arguments(config));
}

} // namespace quillo::script
