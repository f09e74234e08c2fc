// The panel's commands on the host, in process: the pop-up menu by node kind,
// double-clicks that do nothing, F5, View Script with Yes and No, deleting a
// shared script as a user and as an administrator, the runs' output and the
// function links.
#include "chromium-panel/BandEditor.h"
#include "tests/chromium-panel/BandFixture.h"
#include "chromium-panel/BandHost.h"
#include "chromium-panel/HostRegistration.h"
#include "authoring/ScriptEditor.h"
#include "authoring/Script.h"
#include "tests/support/ScriptedPrompts.h"

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::band;
using namespace quillo::band::test;

namespace {

// Creates missing parent folders first; ASSERT_TRUE only returns from this void helper, so a
// failed open skips the write and fails the test.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are built in declaration order: the session sets up its own data folder before the
// prompts are scripted and the host exists. The host's send callback decodes each write with a
// fresh MessageReader and appends every message to sent, which is how tests see the host's
// replies.
class BandHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // bob's files exist before bob is a user; logIn adds him, so each test picks whether he is
        // an administrator. The shared script goes into GenericDir, and bob gets a folder with a
        // .nbl script, a script that prints 'found' and a text file.
        writeFile(GenericDir + "Shared.nbs", "program Shared;\nbegin\nend.\n");
        writeFile(session.userDir("bob") + "Orders/Place.nbl", "program Place;\nbegin\nend.\n");
        writeFile(session.userDir("bob") + "Find.nbs", "program Find;\nbegin\n  Writeln('found');\nend.\n");
        writeFile(session.userDir("bob") + "notes.txt", "text");
        // The login window is replaced by one that always answers bob and pw1.
        host.loginWindow = [] { return LoginCredentials {"bob", "pw1"}; };
    }
    void logIn(bool admin)
    {
        ASSERT_TRUE(session.addUser("bob", "pw1", "", admin));
        command({{"type", "login"}});
        ASSERT_TRUE(host.loggedIn());
    }
    void command(const QJsonObject& message) { host.handle(message); }
    // Index of the first node with that caption in the host's tree, or -1; the captions used here
    // appear once each.
    int node(const QString& caption)
    {
        const auto& nodes = host.tree().nodes();
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i].caption == caption)
                return i;
        return -1;
    }
    // Scans sent from the newest message back; an empty object when no message of that type was
    // sent.
    QJsonObject lastOf(const QString& type) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->value("type").toString() == type)
                return *it;
        return {};
    }

    BandSession session;
    ScriptedPrompts prompts;
    PromptsScope scope {prompts};
    QList<QJsonObject> sent;
    BandHost host {ExtensionOrigin(), [this](const QByteArray& bytes) {
                       MessageReader reader;
                       for (const ChannelItem& item : reader.feed(bytes))
                           sent.append(item.message);
                   }};
};

// The outline indents two spaces per level; the status hint is sent, and the last message asks for
// a tab with 'attach'.
TEST_F(BandHostTest, LoginShowsTheTreeWithTheStatusHintAndAsksForTheTab)
{
    logIn(false);
    EXPECT_EQ(host.tree().outline(), QStringList({"Generic", "  Shared.nbs", "  Template.nbs", "Bob", "  Orders",
                                                  "    Place.nbl", "  Find.nbs", "  notes.txt"}));
    EXPECT_EQ(lastOf("status").value("text").toString(), "Right-click an item to see menu");
    EXPECT_EQ(sent.last().value("type").toString(), "attach");
}

TEST_F(BandHostTest, ARefusedLoginSaysSoAndStaysLoggedOut)
{
    // bob's stored password is 'other' while the login window answers 'pw1', so the login is
    // refused.
    ASSERT_TRUE(session.addUser("bob", "other", "", false));
    command({{"type", "login"}});
    EXPECT_FALSE(host.loggedIn());
    EXPECT_EQ(prompts.texts(), QStringList({"The User Name and Password you entered is not valid!"}));
    EXPECT_EQ(sent.last().value("type").toString(), "loginFailed");
}

TEST_F(BandHostTest, ThePopupMenuFollowsTheNodeKindAndRootsKeepThePreviousState)
{
    logIn(false);
    // A TreeMenuState holds, in order, execute, view, deleteScript and deleteFolder, as the
    // comparison below builds it.
    const script::TreeMenuState scriptMenu {true, true, true, false}, folderMenu {false, false, false, true};
    // The order matters: a root keeps the previous node's menu, so Generic after Orders gets the
    // folder menu and Bob after Place.nbl the script menu; notes.txt, not a script, gets the
    // folder menu.
    const struct {
        const char* caption;
        script::TreeMenuState expected;
    } steps[] = {
        {"Orders", folderMenu}, {"Generic", folderMenu},  {"notes.txt", folderMenu}, {"Place.nbl", scriptMenu},
        {"Bob", scriptMenu},    {"Find.nbs", scriptMenu}, {"Orders", folderMenu},    {"Shared.nbs", scriptMenu},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.caption);
        command({{"type", "popup"}, {"index", node(step.caption)}});
        const QJsonObject menu = lastOf("menu").value("menu").toObject();
        EXPECT_EQ((script::TreeMenuState {menu["execute"].toBool(), menu["view"].toBool(),
                                          menu["deleteScript"].toBool(), menu["deleteFolder"].toBool()}),
                  step.expected);
    }
}

TEST_F(BandHostTest, DoubleClickRunsScriptsOnlyNotRootsOrFolders)
{
    logIn(false);
    authoring::TScriptForm& form = authoring::ScriptForm();
    // ScriptFileName is set to a marker first; executing a root or folder must leave it unchanged,
    // while a script sets it to its full path and runs.
    for (const char* caption : {"Generic", "Bob", "Orders"}) {
        SCOPED_TRACE(caption);
        form.ScriptFileName = "untouched";
        command({{"type", "execute"}, {"index", node(caption)}});
        EXPECT_EQ(form.ScriptFileName, "untouched");
    }
    command({{"type", "execute"}, {"index", node("Find.nbs")}});
    EXPECT_EQ(form.ScriptFileName, session.userDir("bob") + "Find.nbs");
    EXPECT_TRUE(form.outputLines().contains("found")) << form.outputLines().join('\n').toStdString();
}

// Without a tab there is no browser at all: a page function ends the run with
// an error that says so, whichever browser the script chose.
TEST_F(BandHostTest, PageFunctionsWithoutATabEndTheScript)
{
    // The script picks a browser, then calls Fill; with no tab the run stops with the error, so
    // the Writeln after it never prints.
    writeFile(session.userDir("bob") + "Embedded.nbs", "program Embedded;\nbegin\n  SetExecuteBrowser('Quillo');\n  "
                                                       "Fill('q', 'x');\n  Writeln('not reached');\nend.\n");
    logIn(false);
    command({{"type", "execute"}, {"index", node("Embedded.nbs")}});
    const QString output = authoring::ScriptForm().outputLines().join('\n');
    EXPECT_TRUE(output.contains("the browser plug-in has no tab to drive")) << output.toStdString();
    EXPECT_FALSE(output.contains("not reached"));
}

// The panel gets what the output pane shows: cleared at each run, then line by line.
TEST_F(BandHostTest, ARunsOutputGoesToThePanel)
{
    logIn(false);
    // Cleared so only this run's messages are replayed; each outputCleared starts over, which
    // rebuilds what the output pane shows.
    sent.clear();
    command({{"type", "execute"}, {"index", node("Find.nbs")}});
    QStringList output;
    for (const QJsonObject& m : std::as_const(sent)) {
        if (m.value("type") == "outputCleared")
            output.clear();
        else if (m.value("type") == "output")
            output.append(m.value("line").toString());
    }
    EXPECT_EQ(output, authoring::ScriptForm().outputLines());
    EXPECT_TRUE(output.contains("found")) << output.join('\n').toStdString();
}

// A click on a script lists its function links; following one runs the script
// with it, and only a link the script offers is followed.
TEST_F(BandHostTest, FunctionLinksOfTheSelectedScriptRunIt)
{
    // Prices declares two function links; its last line prints the one chosen.
    writeFile(session.userDir("bob") + "Prices.nbs",
              "program Prices;\nbegin\n  QuilloFunction('First price', 'first.htm');\n"
              "  QuilloFunction('All prices', 'all.htm');\n  Writeln('chose ' + GetSelectedFunction);\nend.\n");
    logIn(false);
    const auto links = [this] {
        QStringList shown;
        for (const QJsonValue& link : lastOf("functions").value("links").toArray())
            shown.append(link["name"].toString() + " " + link["address"].toString());
        return shown;
    };
    struct Case {
        QString caption;
        QStringList links;
        QString title;
    } cases[] = {{"Prices.nbs", {"First price first.htm", "All prices all.htm"}, "Prices"},
                 {"Find.nbs", {}, ""},
                 {"Orders", {}, ""},
                 {"Bob", {}, ""}};
    // Every selection sends a functions message carrying the selected node's index; only
    // Prices.nbs has links and a title, while another script, a folder or a root sends none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        command({{"type", "select"}, {"index", node(c.caption)}});
        EXPECT_EQ(links(), c.links);
        EXPECT_EQ(lastOf("functions").value("title").toString(), c.title);
        EXPECT_EQ(lastOf("functions").value("index").toInt(), node(c.caption));
    }

    command({{"type", "select"}, {"index", node("Prices.nbs")}});
    // The address is given as ALL.htm yet the run prints all.htm: the link matches regardless of
    // case and the script sees its own spelling.
    command({{"type", "function"}, {"index", node("Prices.nbs")}, {"address", "ALL.htm"}});
    EXPECT_TRUE(authoring::ScriptForm().outputLines().contains("chose all.htm"))
        << authoring::ScriptForm().outputLines().join('\n').toStdString();
    // After clearing, asking Find.nbs for a link it lacks sends an error and starts no run, so no
    // outputCleared follows.
    sent.clear();
    command({{"type", "function"}, {"index", node("Find.nbs")}, {"address", "all.htm"}});
    EXPECT_EQ(lastOf("error").value("error").toString(), "the selected script has no function link all.htm");
    EXPECT_TRUE(lastOf("outputCleared").isEmpty());
}

TEST_F(BandHostTest, RefreshKeepsTheSelectionByText)
{
    logIn(false);
    command({{"type", "select"}, {"index", node("Find.nbs")}});
    // Added.nbs sorts before Find.nbs, so Find.nbs moves down one place; the selection follows its
    // caption, not its old index.
    writeFile(session.userDir("bob") + "Added.nbs", "program Added;\nbegin\nend.\n");
    command({{"type", "refresh"}});
    const QJsonObject tree = lastOf("tree");
    const int selected = tree.value("selected").toInt();
    EXPECT_EQ(tree.value("nodes").toArray()[selected].toObject().value("caption").toString(), "Find.nbs");
    EXPECT_EQ(selected, node("Find.nbs"));
    EXPECT_EQ(node("Added.nbs") + 1, node("Find.nbs")); // the tree did change under it
}

TEST_F(BandHostTest, DroppingAScriptOnAFolderMovesItThere)
{
    logIn(false);
    // Yes is queued for the confirmation the move asks.
    prompts.answer(true);
    command({{"type", "move"}, {"index", node("Find.nbs")}, {"target", node("Orders")}});
    EXPECT_EQ(prompts.texts(), QStringList({"Are you sure you want to move \"Find.nbs\" to folder \"Orders\"?"}));
    EXPECT_TRUE(QFile::exists(session.userDir("bob") + "Orders/Find.nbs"));
    EXPECT_FALSE(QFile::exists(session.userDir("bob") + "Find.nbs"));
    const QJsonObject tree = lastOf("tree");
    EXPECT_EQ(tree.value("nodes").toArray()[tree.value("selected").toInt()].toObject().value("caption").toString(),
              "Find.nbs");
    // mid(3) skips the Generic root and its two scripts; Find.nbs now sits inside Orders, ahead of
    // Place.nbl.
    EXPECT_EQ(host.tree().outline().mid(3),
              QStringList({"Bob", "  Orders", "    Find.nbs", "    Place.nbl", "  notes.txt"}));
}

TEST_F(BandHostTest, OnlyAnAdministratorDeletesASharedScript)
{
    struct Case {
        bool admin;
        QStringList prompts;
        bool remains;
    } cases[] = {
        {false, {"You cannot delete a Generic Script."}, true},
        {true, {"Are you sure you want to delete \"Shared.nbs\"?"}, false},
    };
    // Each case gets its own session, rewrites the shared script and uses a host whose sent
    // messages are dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.admin ? "administrator" : "user");
        BandSession own;
        writeFile(GenericDir + "Shared.nbs", "program Shared;\nbegin\nend.\n");
        BandHost fresh(ExtensionOrigin(), [](const QByteArray&) {});
        fresh.loginWindow = [] { return LoginCredentials {"bob", "pw1"}; };
        ASSERT_TRUE(own.addUser("bob", "pw1", "", c.admin));
        fresh.handle({{"type", "login"}});
        // Prompts are cleared after login, so only the delete's prompt is compared; yes is queued
        // for any confirmation.
        prompts.clear();
        prompts.answer(true);
        // The outline's line number serves as the node index.
        int index = fresh.tree().outline().indexOf("  Shared.nbs");
        fresh.handle({{"type", "deleteScript"}, {"index", index}});
        EXPECT_EQ(prompts.texts(), c.prompts);
        EXPECT_EQ(QFile::exists(GenericDir + "Shared.nbs"), c.remains);
    }
}

TEST_F(BandHostTest, ViewScriptAsksToSaveChangesYesWritesNoDiscards)
{
    logIn(false);
    host.showEditor = ShowBandEditor;
    const QString file = session.userDir("bob") + "Find.nbs";
    const QByteArray original = readFile(file);
    // No runs before Yes, so the No case compares against the untouched original.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Yes" : "No");
        // The user edits the script in the editor and closes it.
        QTimer::singleShot(0, [] {
            authoring::TScriptEditor& editor = authoring::ScriptEditor();
            QTimer* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [poll, &editor] {
                if (!editor.isVisible())
                    return;
                poll->deleteLater();
                poll->stop();
                authoring::ScriptForm().SynEditor->append("{ edited }\n");
                editor.close();
            });
            poll->start(10);
        });
        prompts.clear();
        prompts.answer(save);
        command({{"type", "view"}, {"index", node("Find.nbs")}});
        EXPECT_EQ(prompts.texts(), QStringList({"Changes have been made to the script. Do you want to save changes "
                                                "before closing Script Editor?"}));
        authoring::TScriptForm& form = authoring::ScriptForm();
        if (save) {
            EXPECT_TRUE(readFile(file).contains("{ edited }"));
            EXPECT_EQ(form.outputLines().last(), "Script saved to " + file);
        } else {
            EXPECT_EQ(readFile(file), original);
            EXPECT_FALSE(form.editorLines().join('\n').contains("{ edited }"));
        }
        // Either answer leaves the form unmodified.
        EXPECT_FALSE(form.Modified);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is made before any test runs, since the fixture's windows and timers
    // need it.
    app();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
