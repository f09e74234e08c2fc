// A Chromium of its own with the extension loaded and the host registered in
// its profile. Chromium starts the relay program in the host's place; the host
// runs in this process, where the test can answer its login window.
#pragma once

#include "chromium-panel/BandHost.h"
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsConnection.h"
#include "chromium-panel/HostRegistration.h"
#include "app/Login.h"
#include "demo-site/DemoSite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <memory>

namespace quillo::band::test {

class ChromiumWithExtension {
public:
    // Starts the site and Chromium showing the site's index page; false with
    // the reason when something could not start. The host registered is the
    // relay to this process, or the program given.
    bool start(bool headless, QString* error, const QString& hostProgram = QStringLiteral(QUILLO_RELAY_PROGRAM))
    {
        if (!dir.isValid() || !site.start()) {
            *error = "no temporary folder or site";
            return false;
        }
        const QString socketPath = dir.filePath("relay.sock");
        if (!server.listen(socketPath)) {
            *error = server.errorString();
            return false;
        }
        qputenv("QUILLO_BAND_RELAY", socketPath.toUtf8());
        QObject::connect(&server, &QLocalServer::newConnection, [this] { serve(server.nextPendingConnection()); });
        const QString profile = dir.filePath("profile");
        QDir().mkpath(profile + "/NativeMessagingHosts");
        QFile manifest(profile + "/NativeMessagingHosts/" + kHostName + ".json");
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(HostManifest(hostProgram)) < 0) {
            *error = manifest.errorString();
            return false;
        }
        manifest.close();
        const QString extension = QStringLiteral(QUILLO_BIN_DIR "/extension");
        browser::ChromiumConfig config;
        config.profileDir = profile;
        config.headless = headless;
        config.extraArguments << "--load-extension=" + extension << "--disable-extensions-except=" + extension
                              << "--disable-features=DisableLoadExtensionCommandLineSwitch"
                              << "--window-size=1200,760"
                              << "--window-position=0,0";
        config.startAddress = site.url("/pages/index.html").toString();
        chromium = browser::DevToolsBrowser::launch(config, error);
        return chromium != nullptr;
    }
    ~ChromiumWithExtension()
    {
        if (chromium)
            chromium->close();
        host.reset();
    }

    // A flat session on the target, for evaluate().
    QString attachTo(const QString& targetId)
    {
        QString error;
        return chromium->connection()
            ->call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {}, &error)
            .value("sessionId")
            .toString();
    }
    // The first target whose address ends so.
    QString targetEndingWith(const QString& end)
    {
        QString error;
        const QJsonObject r = chromium->connection()->call("Target.getTargets", {}, {}, &error);
        for (const QJsonValue& v : r.value("targetInfos").toArray())
            if (v.toObject().value("url").toString().endsWith(end))
                return v.toObject().value("targetId").toString();
        return {};
    }
    // Evaluates JavaScript in a session as the user's own action, waiting for a promise.
    QJsonValue evaluate(const QString& session, const QString& expression)
    {
        QString error;
        const QJsonObject r = chromium->connection()->call(
            "Runtime.evaluate",
            {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}, {"userGesture", true}},
            session, &error);
        return r.value("result").toObject().value("value");
    }

    QTemporaryDir dir;
    demosite::DemoSite site;
    QLocalServer server;
    std::unique_ptr<BandHost> host;
    std::unique_ptr<browser::DevToolsBrowser> chromium;
    QStringList sentTypes;

private:
    void serve(QLocalSocket* socket)
    {
        host = std::make_unique<BandHost>(ExtensionOrigin(), [socket](const QByteArray& b) { socket->write(b); });
        host->loginWindow = ShowLoginForm;
        QObject::connect(host.get(), &BandHost::sent,
                         [this](const QJsonObject& m) { sentTypes.append(m.value("type").toString()); });
        QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] { host->receive(socket->readAll()); });
        QObject::connect(socket, &QLocalSocket::disconnected, [this] { host->endOfInput(); });
        if (socket->bytesAvailable() > 0) // what came before the connections
            host->receive(socket->readAll());
    }
};

} // namespace quillo::band::test
