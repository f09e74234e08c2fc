// The extension in a real Chromium: its panel page in one tab logs in through
// the host's login window and runs a script from the tree against the tab
// beside it, whose DevTools the extension relays to the host. The host runs in
// this process (so that the test can answer its login window); Chromium starts
// the relay program in its place, as it would start qiloexpbr.
#include "BandFixture.h"
#include "BandHost.h"
#include "DevToolsBrowser.h"
#include "DevToolsConnection.h"
#include "DevToolsDriver.h"
#include "HostRegistration.h"
#include "ScriptedPrompts.h"
#include "Script.h"
#include "TestSite.h"

#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::band;
using namespace quillo::band::test;

namespace {

const QString kBinDir = QStringLiteral(QUILLO_BIN_DIR);
const QString kRelay = QStringLiteral(QUILLO_RELAY_PROGRAM);

class ChromiumPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(site.start());
        // The host's end of the channel: the relay connects once the panel asks
        // for the host.
        const QString socketPath = dir.filePath("relay.sock");
        ASSERT_TRUE(server.listen(socketPath)) << server.errorString().toStdString();
        qputenv("QUILLO_BAND_RELAY", socketPath.toUtf8());
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            QLocalSocket* socket = server.nextPendingConnection();
            host = std::make_unique<BandHost>(ExtensionOrigin(), [socket](const QByteArray& b) { socket->write(b); });
            host->loginWindow = ShowLoginForm;
            QObject::connect(host.get(), &BandHost::sent, [this](const QJsonObject& m) {
                sentTypes.append(m.value("type").toString());
            });
            QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] { host->receive(socket->readAll()); });
            QObject::connect(socket, &QLocalSocket::disconnected, [this] { host->endOfInput(); });
        });
        // The host registered in the profile, as Chromium looks for it there.
        const QString profile = dir.filePath("profile");
        QDir().mkpath(profile + "/NativeMessagingHosts");
        QFile manifest(profile + "/NativeMessagingHosts/" + kHostName + ".json");
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write(HostManifest(kRelay));
        manifest.close();

        browser::ChromiumConfig config;
        config.profileDir = profile;
        config.headless = true;
        config.extraArguments << "--load-extension=" + kBinDir + "/extension"
                              << "--disable-extensions-except=" + kBinDir + "/extension"
                              << "--disable-features=DisableLoadExtensionCommandLineSwitch";
        config.startAddress = site.url("/pages/index.html").toString();
        QString error;
        chromium = browser::DevToolsBrowser::launch(config, &error);
        ASSERT_TRUE(chromium) << error.toStdString();
    }
    void TearDown() override
    {
        if (chromium)
            chromium->close();
        host.reset();
    }

    // Evaluates JavaScript in the panel page and gives its value.
    QJsonValue inPanel(const QString& expression)
    {
        QString error;
        const QJsonObject r = chromium->connection()->call(
            "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, panelSession, &error);
        return r.value("result").toObject().value("value");
    }
    bool openPanel()
    {
        QString error;
        const QString id = chromium->openPage(QUrl(ExtensionOrigin() + "panel.html"), &error);
        browser::DevToolsDriver* panel = id.isEmpty() ? nullptr : chromium->attach(id, &error);
        EXPECT_TRUE(panel) << error.toStdString();
        if (!panel)
            return false;
        panelSession = panel->sessionId();
        return waitUntil([this] { return host && inPanel("!!document.getElementById('lblLogin')").toBool(); });
    }
    QString treeText() { return inPanel("[...document.querySelectorAll('#tvQuillo li')].map(li => li.textContent).join('|')").toString(); }

    BandSession session;
    ScriptedPrompts prompts;
    PromptsScope scope {prompts};
    QTemporaryDir dir;
    testsite::TestSite site;
    QLocalServer server;
    std::unique_ptr<BandHost> host;
    std::unique_ptr<browser::DevToolsBrowser> chromium;
    QString panelSession;
    QStringList sentTypes;
    bool homeCompleted = false;
};

TEST_F(ChromiumPanel, RunsAScriptFromTheTreeAgainstTheTabBesideThePanel)
{
    ASSERT_TRUE(session.addUser("alice", "secret1", site.url("/pages/welcome.html").toString(), false));
    QDir().mkpath(session.userDir("alice"));
    QFile script(session.userDir("alice") + "Order.nbs");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("program Order;\n"
                                "procedure OnDocumentComplete(URL : string);\n"
                                "begin\n"
                                "  GetActiveBrowserWindow;\n"
                                "  if IsPartOf('failed=1', URL) then\n"
                                "    QuilloScriptEnd\n"
                                "  else if IsPartOf('login.html', URL) then\n"
                                "  begin\n"
                                "    Fill('user', 'alice');\n"
                                "    Fill('pass', 'secret');\n"
                                "    ClickButton('signin');\n"
                                "  end\n"
                                "  else if IsPartOf('welcome.html', URL) then\n"
                                "    Navigate('%1')\n"
                                "  else if IsPartOf('order.html', URL) then\n"
                                "  begin\n"
                                "    Writeln('price ' + GetTableCell(0, 2, 1));\n"
                                "    Fill('item', 'Notebook');\n"
                                "    ClickButton('place');\n"
                                "  end\n"
                                "  else if IsPartOf('submit', URL) then\n"
                                "    QuilloScriptEnd;\n"
                                "end;\n"
                                "begin\n"
                                "  Navigate('%2');\n"
                                "end.\n")
                     .arg(site.url("/pages/order.html").toString(), site.url("/pages/login.html").toString())
                     .toUtf8());
    script.close();

    ASSERT_TRUE(openPanel());
    QObject::connect(&script::ScriptForm(), &script::TScriptForm::externalDocumentCompleted,
                     [this](const QString& address, bool top) { homeCompleted |= top && address.endsWith("welcome.html"); });
    whenLoginShown([](TLoginForm& form) {
        form.UserNameEdit->setText("alice");
        form.PasswordEdit->setText("secret1");
        form.bnOK->click();
    });
    inPanel("document.getElementById('lblLogin').click()");
    ASSERT_TRUE(waitUntil([this] { return sentTypes.contains("attachedTab"); })) << sentTypes.join(',').toStdString();
    EXPECT_EQ(CurrentUser, "ALICE");
    // The hosting tab went to the user's home page.
    ASSERT_TRUE(waitUntil([this] { return homeCompleted; }));
    ASSERT_TRUE(waitUntil([this] { return treeText().contains("Order.nbs"); })) << treeText().toStdString();
    EXPECT_EQ(treeText(), "\u25b8Generic|\u25beAlice|Order.nbs");
    EXPECT_EQ(inPanel("document.getElementById('QuilloStatusBar').textContent").toString(),
              "Right-click an item to see menu");
    EXPECT_TRUE(inPanel("document.getElementById('loginView').hidden").toBool());

    bool ended = false;
    QObject::connect(&script::ScriptForm(), &script::TScriptForm::scriptEnded, [&ended] { ended = true; });
    inPanel("[...document.querySelectorAll('#tvQuillo li')].find(li => li.textContent === 'Order.nbs')"
            ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true}))");
    ASSERT_TRUE(waitUntil([&ended] { return ended; }, 60000))
        << script::ScriptForm().outputLines().join('\n').toStdString() << prompts.texts().join('\n').toStdString();
    EXPECT_TRUE(script::ScriptForm().outputLines().contains("price 2.50"))
        << script::ScriptForm().outputLines().join('\n').toStdString();
    const QList<testsite::Submission> posts = site.submissions();
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(posts.last().value("item"), "Notebook");
    EXPECT_EQ(posts.last().method, "POST");
}

} // namespace

int main(int argc, char** argv)
{
    app();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
