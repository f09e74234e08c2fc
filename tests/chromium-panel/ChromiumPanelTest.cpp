// The extension in a real Chromium: its panel page in one tab logs in through
// the host's login window and runs a script from the tree against the tab
// beside it, whose DevTools the extension relays to the host. The host runs in
// this process (so that the test can answer its login window); Chromium starts
// the relay program in its place, as it would start qiloexpbr.
#include "tests/chromium-panel/BandFixture.h"
#include "tests/chromium-panel/ChromiumWithExtension.h"
#include "tests/support/ScriptedPrompts.h"
#include "browser/DevToolsDriver.h"
#include "authoring/Script.h"
#include "params/ParamsDataModuleUnit.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::band;
using namespace quillo::band::test;

namespace {

class ChromiumPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(b.start(true, &error, hostProgram())) << error.toStdString();
        // The script host lives as long as the process: no script of an earlier
        // test may answer this one's page loads.
        authoring::ScriptForm().setEditorLines({"program Idle;", "begin", "end."});
        ASSERT_TRUE(authoring::ScriptForm().CompileScript());
    }
    virtual QString hostProgram() const { return QStringLiteral(QUILLO_RELAY_PROGRAM); }

    QJsonValue inPanel(const QString& expression) { return b.evaluate(panelSession, expression); }
    bool openPanel()
    {
        QString error;
        const QString id = b.chromium->openPage(QUrl(ExtensionOrigin() + "panel.html"), &error);
        EXPECT_FALSE(id.isEmpty()) << error.toStdString();
        panelSession = id.isEmpty() ? QString() : b.attachTo(id);
        const bool relayed = hostProgram() == QStringLiteral(QUILLO_RELAY_PROGRAM);
        return waitUntil([&] {
            return (b.host || !relayed) &&
                   inPanel("location.pathname + ' ' + document.readyState").toString() == "/panel.html complete";
        });
    }
    // Logs alice in from the panel and waits until the tab shows her home page.
    bool logIn()
    {
        QObject::connect(
            &authoring::ScriptForm().runHost(), &script::RunHost::delivered, &receiver,
            [this](const QString& address, bool top) { homeCompleted |= top && address.endsWith("welcome.html"); });
        whenLoginShown([](TLoginForm& form) {
            form.UserNameEdit->setText("alice");
            form.PasswordEdit->setText("secret1");
            form.bnOK->click();
        });
        inPanel("document.getElementById('lblLogin').click()");
        return waitUntil([this] { return b.sentTypes.contains("attachedTab") && homeCompleted; });
    }
    // Clicks (or double-clicks) the tree's item of that caption, as the user does.
    void clickItem(const QString& caption, const char* event = "click")
    {
        inPanel(QString("[...document.querySelectorAll('#tvQuillo li')].find(li => li.textContent === '%1')"
                        ".dispatchEvent(new MouseEvent('%2', {bubbles: true}))")
                    .arg(caption, event));
    }
    QString panelText(const QString& id)
    {
        return inPanel(QString("document.getElementById('%1').innerText").arg(id)).toString();
    }
    QString treeText()
    {
        return inPanel("[...document.querySelectorAll('#tvQuillo li')].map(li => li.textContent).join('|')").toString();
    }

    BandSession session;
    ScriptedPrompts prompts;
    PromptsScope scope {prompts};
    ChromiumWithExtension b;
    QString panelSession;
    bool homeCompleted = false;
    // Receiver of this test's connections to objects that outlive it (the
    // script host, the page), so that none of them reaches a finished test.
    QObject receiver;
};

TEST_F(ChromiumPanel, RunsAScriptFromTheTreeAgainstTheTabBesideThePanel)
{
    ASSERT_TRUE(session.addUser("alice", "secret1", b.site.url("/pages/welcome.html").toString(), false));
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
                     .arg(b.site.url("/pages/order.html").toString(), b.site.url("/pages/login.html").toString())
                     .toUtf8());
    script.close();

    ASSERT_TRUE(openPanel());
    QObject::connect(
        &authoring::ScriptForm().runHost(), &script::RunHost::delivered, &receiver,
        [this](const QString& address, bool top) { homeCompleted |= top && address.endsWith("welcome.html"); });
    whenLoginShown([](TLoginForm& form) {
        form.UserNameEdit->setText("alice");
        form.PasswordEdit->setText("secret1");
        form.bnOK->click();
    });
    inPanel("document.getElementById('lblLogin').click()");
    ASSERT_TRUE(waitUntil([this] { return b.sentTypes.contains("attachedTab"); }))
        << b.sentTypes.join(',').toStdString();
    EXPECT_EQ(CurrentUser, "ALICE");
    // The hosting tab went to the user's home page.
    ASSERT_TRUE(waitUntil([this] { return homeCompleted; }));
    ASSERT_TRUE(waitUntil([this] { return treeText().contains("Order.nbs"); })) << treeText().toStdString();
    EXPECT_EQ(treeText(), "\u25b8Generic|\u25beAlice|Order.nbs");
    EXPECT_EQ(inPanel("document.getElementById('QuilloStatusBar').textContent").toString(),
              "Right-click an item to see menu");
    EXPECT_TRUE(inPanel("document.getElementById('loginView').hidden").toBool());

    bool ended = false;
    QObject::connect(&authoring::ScriptForm(), &authoring::TScriptForm::scriptEnded, &receiver, [&ended] { ended = true; });
    inPanel("[...document.querySelectorAll('#tvQuillo li')].find(li => li.textContent === 'Order.nbs')"
            ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true}))");
    ASSERT_TRUE(waitUntil([&ended] { return ended; }, 60000))
        << authoring::ScriptForm().outputLines().join('\n').toStdString() << prompts.texts().join('\n').toStdString();
    EXPECT_TRUE(authoring::ScriptForm().outputLines().contains("price 2.50"))
        << authoring::ScriptForm().outputLines().join('\n').toStdString();
    const QList<demosite::Submission> posts = b.site.submissions();
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(posts.last().value("item"), "Notebook");
    EXPECT_EQ(posts.last().method, "POST");
}

TEST_F(ChromiumPanel, ClosingTheTabEndsTheAttachment)
{
    ASSERT_TRUE(session.addUser("alice", "secret1", b.site.url("/pages/welcome.html").toString(), false));
    ASSERT_TRUE(openPanel());
    whenLoginShown([](TLoginForm& form) {
        form.UserNameEdit->setText("alice");
        form.PasswordEdit->setText("secret1");
        form.bnOK->click();
    });
    QObject::connect(
        &authoring::ScriptForm().runHost(), &script::RunHost::delivered, &receiver,
        [this](const QString& address, bool top) { homeCompleted |= top && address.endsWith("welcome.html"); });
    inPanel("document.getElementById('lblLogin').click()");
    ASSERT_TRUE(waitUntil([this] { return b.sentTypes.contains("attachedTab"); }));
    QPointer<browser::PageDriver> page = b.host->hostPage();
    ASSERT_TRUE(page);
    bool quit = false;
    QObject::connect(page, &browser::PageDriver::quit, &receiver, [&quit] { quit = true; });
    // Chromium answers a close that comes while the tab commits a navigation
    // with success and keeps the tab: close it once its home page is there.
    ASSERT_TRUE(waitUntil([this] { return homeCompleted; }));
    QString error;
    // The tab's id as the extension's debugger names it.
    const QString tab = qobject_cast<browser::DevToolsDriver*>(page.data())->targetId();
    b.chromium->connection()->call("Target.closeTarget", {{"targetId", tab}}, {}, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // The tab's page is gone for the script host, and the panel is asked to go.
    EXPECT_TRUE(waitUntil([&] { return quit && b.sentTypes.contains("hideBar"); }))
        << b.sentTypes.join(',').toStdString();
}

TEST_F(ChromiumPanel, EachFrameOfTheTabCompletesThenTheTop)
{
    ASSERT_TRUE(session.addUser("alice", "secret1", b.site.url("/pages/welcome.html").toString(), false));
    ASSERT_TRUE(openPanel());
    QObject::connect(
        &authoring::ScriptForm().runHost(), &script::RunHost::delivered, &receiver,
        [this](const QString& address, bool top) { homeCompleted |= top && address.endsWith("welcome.html"); });
    whenLoginShown([](TLoginForm& form) {
        form.UserNameEdit->setText("alice");
        form.PasswordEdit->setText("secret1");
        form.bnOK->click();
    });
    inPanel("document.getElementById('lblLogin').click()");
    ASSERT_TRUE(waitUntil([this] { return homeCompleted; }));

    // A frame of the same site and one of another site (its own process, reached
    // through a child session of the relayed debugger).
    QStringList loads;
    QObject::connect(&authoring::ScriptForm().runHost(), &script::RunHost::delivered, &receiver,
                     [&loads](const QString& address, bool top) {
                         loads << QUrl(address).host() + QUrl(address).path() + (top ? " top" : "");
                     });
    b.host->hostPage()->navigate(b.site.url("/pages/crossorigin.html"));
    ASSERT_TRUE(waitUntil([&] { return loads.contains("127.0.0.1/pages/crossorigin.html top"); }))
        << loads.join(", ").toStdString();
    EXPECT_EQ(loads.last(), "127.0.0.1/pages/crossorigin.html top");
    loads.removeLast();
    loads.sort();
    EXPECT_EQ(loads, QStringList({"127.0.0.1/pages/frame_b.html", "localhost/pages/frame_a.html"}));
}

// The demo scripts as they ship, from the panel: the tab beside it is their
// browser (no SetExecuteBrowser), the panel shows their output, and a click on
// a script lists its function links, which run it again.
TEST_F(ChromiumPanel, RunsTheDemoScriptsWithTheirOutputAndFunctionLinks)
{
    ASSERT_TRUE(session.addUser("alice", "secret1", b.site.url("/pages/welcome.html").toString(), false));
    for (const QString name : {"DemoLogin.nbl", "DemoTable.nbs"})
        ASSERT_TRUE(QFile::copy(QUILLO_SOURCE_DIR "/data/DEMOADMIN/" + name, session.userDir("alice") + name));
    // What a table script made with the wizard reads: the page as the tab has it.
    QFile wizard(session.userDir("alice") + "FirstCell.nbs");
    ASSERT_TRUE(wizard.open(QIODevice::WriteOnly));
    wizard.write(QStringLiteral("program FirstCell;\n"
                                "var Step : integer;\n"
                                "procedure OnDocumentComplete(URL : string);\n"
                                "begin\n"
                                "  if (Step = 0) and IsPartOf('tables.html', URL) then\n"
                                "  begin\n"
                                "    Step := 1;\n"
                                "    Writeln('First cell: ' + GetTableCell(0, 1, 0));\n"
                                "    QuilloScriptEnd;\n"
                                "  end;\n"
                                "end;\n"
                                "begin\n"
                                "  Navigate('%1');\n"
                                "end.\n")
                     .arg(b.site.url("/pages/tables.html").toString())
                     .toUtf8());
    wizard.close();
    QFile home(session.userDir("alice") + "Home.nbs");
    ASSERT_TRUE(home.open(QIODevice::WriteOnly));
    home.write("program Home;\n"
               "procedure OnDocumentComplete(URL : string);\n"
               "begin\n"
               "  if Pos('welcome.html', URL) > 0 then\n"
               "  begin\n"
               "    Writeln('Home again: ' + GetWebPageTitle);\n"
               "    QuilloScriptEnd;\n"
               "  end;\n"
               "end;\n"
               "begin\n"
               "  GoHome;\n"
               "end.\n");
    home.close();
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(AddParameter("DEMO_SITE_ADDRESS", b.site.url("/").toString(), false, true));
    ASSERT_TRUE(AddParameter("DEMO_SITE_PASSWORD", "secret", true, true));
    ASSERT_TRUE(waitUntil([this] { return treeText().contains("Home.nbs"); })) << treeText().toStdString();

    int ends = 0;
    QObject::connect(&authoring::ScriptForm(), &authoring::TScriptForm::scriptEnded, &receiver, [&ends] { ++ends; });
    const auto run = [&](const std::function<void()>& start, const QString& lastLine) {
        const int before = ends;
        start();
        EXPECT_TRUE(waitUntil([&] { return ends > before; }, 60000))
            << authoring::ScriptForm().outputLines().join('\n').toStdString() << prompts.texts().join('\n').toStdString();
        // The panel shows the run's output as the host's pane has it.
        EXPECT_TRUE(waitUntil([&] { return panelText("output").contains(lastLine); }))
            << panelText("output").toStdString();
        EXPECT_EQ(panelText("output").split('\n'), authoring::ScriptForm().outputLines());
    };

    run([this] { clickItem("DemoLogin.nbl", "dblclick"); }, "Logged in, the page says: Welcome");
    ASSERT_FALSE(b.site.submissions().isEmpty());
    EXPECT_EQ(b.site.submissions().last().value("user"), "alice");
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('\n').toStdString();

    run([this] { clickItem("FirstCell.nbs", "dblclick"); }, "First cell: Apple");
    run([this] { clickItem("Home.nbs", "dblclick"); }, "Home again: Welcome");

    clickItem("DemoTable.nbs");
    ASSERT_TRUE(waitUntil([this] { return panelText("functionLinks") == "First price\nAll prices"; }))
        << panelText("functionLinks").toStdString();
    EXPECT_EQ(panelText("functionsTitle"), "DemoTable");
    run([this] { inPanel("document.querySelector('#functionLinks a').click()"); }, "Apple costs 1.20");
    EXPECT_FALSE(panelText("output").contains("has a table of its own")) << panelText("output").toStdString();
    run([this] { inPanel("document.querySelectorAll('#functionLinks a')[1].click()"); }, "Pear has a table of its own");
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('\n').toStdString();

    // Another script's click replaces the links; one without links shows none.
    clickItem("DemoLogin.nbl");
    EXPECT_TRUE(waitUntil([this] { return inPanel("document.getElementById('functions').hidden").toBool(); }));
}

// Chromium starts qiloexpbr itself from the registration in the profile, and
// the panel's messages reach it.
class ChromiumPanelWithHostProgram : public ChromiumPanel {
protected:
    QString hostProgram() const override { return QStringLiteral(QUILLO_BIN_DIR "/qiloexpbr"); }
};

TEST_F(ChromiumPanelWithHostProgram, AnswersThePanel)
{
    ASSERT_TRUE(openPanel());
    const QString reply = inPanel("new Promise(resolve => {"
                                  "  port.onMessage.addListener(m => resolve(JSON.stringify(m)));"
                                  "  post({type: 'refresh'});"
                                  "})")
                              .toString();
    EXPECT_EQ(QJsonDocument::fromJson(reply.toUtf8()).object(),
              (QJsonObject {{"type", "error"}, {"error", "refresh needs a login first"}}))
        << reply.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    app();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
