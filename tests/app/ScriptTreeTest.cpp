// The script tree through the real main window: order, node paths, commands by
// node kind, and the delete, folder and move rules with their messages.
#include "tests/app/WindowFixture.h"

#include <QAction>

using namespace quillo;
using namespace quillo::test;

namespace {

// Every test starts with the same tree: user folders beta (holding deep) and Alpha, one file of
// each kind in the user's folder, and a script and a folder Common in the shared GenericDir. All
// of these are on disk before the window builds the tree.
class ScriptTreeTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        login("jSmith", false);
        // Folders created as beta, then Alpha; files of every kind.
        QDir().mkpath(userDir() + "beta/deep");
        // beta is created before Alpha, so the alphabetical order the tests expect cannot come
        // from the order of creation.
        QDir().mkpath(userDir() + "Alpha");
        // Every file holds the same tiny program, so only its name and place decide its node's
        // kind and position.
        writeFile(userDir() + "beta/deep/inner.nbs", "program x; begin end.");
        writeFile(userDir() + "Alpha/login.NBL", "program x; begin end.");
        writeFile(userDir() + "search.nbs", "program x; begin end.");
        writeFile(userDir() + "both.nbl.nbs", "program x; begin end.");
        writeFile(userDir() + "notes.txt", "program x; begin end.");
        writeFile(GenericDir + "shared.nbs", "program x; begin end.");
        QDir().mkpath(GenericDir + "Common");
        openWindow();
    }
    TScriptTree& tree() { return *window->tvQuillo; }
    QTreeWidgetItem* node(const QString& caption) { return tree().FindNodeByName(caption); }
    // The ASSERT ends only this helper, not the test that calls it, but it still records the
    // failure with the caption that was not found.
    void select(const QString& caption) { ASSERT_TRUE(tree().SelectNodeByText(caption)) << caption.toStdString(); }
};

TEST_F(ScriptTreeTest, RootsFoldersFirstInOrdinalOrderThenFiles)
{
    // Top-level item 1 is the user's root. Its caption is "Jsmith", the login name "jSmith" with a
    // capital first letter and the rest in lower case. It starts expanded, and root 0 starts
    // collapsed.
    EXPECT_EQ(tree().topLevelItem(1)->text(0), "Jsmith");
    EXPECT_TRUE(tree().topLevelItem(1)->isExpanded());
    EXPECT_FALSE(tree().topLevelItem(0)->isExpanded());
    QStringList user;
    for (int i = 0; i < tree().topLevelItem(1)->childCount(); ++i)
        user << tree().topLevelItem(1)->child(i)->text(0);
    // Five entries: the two folders and the three files at the top of the user's folder. inner.nbs
    // and login.NBL sit deeper and are not counted.
    ASSERT_EQ(user.size(), 5);
    EXPECT_EQ(user.mid(0, 2), QStringList({"Alpha", "beta"}));
    // Only the folders' order is pinned here. The three files are compared as a set, and their
    // order is checked in the next test.
    EXPECT_EQ(QSet<QString>(user.begin() + 2, user.end()), QSet<QString>({"search.nbs", "both.nbl.nbs", "notes.txt"}));
    // deep must appear exactly once in the outline, at the indentation of a node two levels below
    // its root.
    EXPECT_EQ(tree().nodeOutline().count("    deep"), 1);

    // The image follows the extension with letter case ignored, so .NBL is a login script. For
    // both.nbl.nbs only the last extension counts, giving a search script. The root Generic gets
    // the plain image.
    const QList<QPair<QString, int>> images = {{"Alpha", kImageFolder},      {"login.NBL", kImageLogin},
                                               {"search.nbs", kImageSearch}, {"both.nbl.nbs", kImageSearch},
                                               {"notes.txt", kImagePlain},   {"Generic", kImagePlain}};
    for (const auto& [caption, image] : images)
        EXPECT_EQ(TScriptTree::imageIndex(node(caption)), image) << caption.toStdString();
}

TEST_F(ScriptTreeTest, FoldersThenFilesEachInNameOrderWithLetterCaseIgnored)
{
    // Many folders and files, created in an order of no sort, listed by the
    // file system in whatever order it keeps them.
    const QStringList folders = {"zeta", "Beta", "alpha", "Zulu", "mid", "Alpha2", "_x", "beta2"};
    const QStringList files = {"Zoo.nbs", "apple.nbl", "Mango.txt", "banana.nbs", "Apple2.nbs", "cherry.NBS"};
    for (const QString& n : folders)
        QDir().mkpath(userDir() + "many/" + n);
    for (const QString& n : files)
        writeFile(userDir() + "many/" + n, "");
    // Files written after the window was built appear only once the tree is built again.
    tree().BuildScriptTree(CurrentUser);
    QTreeWidgetItem* many = node("many");
    ASSERT_NE(many, nullptr);
    QStringList got;
    for (int i = 0; i < many->childCount(); ++i)
        got << many->child(i)->text(0);
    EXPECT_EQ(got, QStringList({"_x", "alpha", "Alpha2", "Beta", "beta2", "mid", "zeta", "Zulu", "apple.nbl",
                                "Apple2.nbs", "banana.nbs", "cherry.NBS", "Mango.txt", "Zoo.nbs"}));
    // The roots' own children follow the same order.
    QStringList user;
    for (int i = 0; i < tree().topLevelItem(1)->childCount(); ++i)
        user << tree().topLevelItem(1)->child(i)->text(0);
    // With the rebuild the root's files come in name order as well, after the folders.
    EXPECT_EQ(user, QStringList({"Alpha", "beta", "many", "both.nbl.nbs", "notes.txt", "search.nbs"}));
}

TEST_F(ScriptTreeTest, NodePathsAndSearches)
{
    // NodeToPath joins the captions below a root onto that root's folder: the user's directory for
    // root 1 and GenericDir for the shared root.
    EXPECT_EQ(tree().NodeToPath(node("inner.nbs")), userDir() + "beta/deep/inner.nbs");
    EXPECT_EQ(tree().NodeToPath(node("shared.nbs")), GenericDir + "shared.nbs");
    EXPECT_EQ(tree().NodeToPath(node("deep")), userDir() + "beta/deep");
    // FindNodeByName trims the spaces and ignores letter case, so "  LOGIN.nbl " finds login.NBL.
    // SelectNodeByText, in the next two lines, needs the exact caption.
    EXPECT_EQ(tree().FindNodeByName("  LOGIN.nbl "), node("login.NBL"));
    EXPECT_FALSE(tree().SelectNodeByText("LOGIN.nbl"));
    EXPECT_TRUE(tree().SelectNodeByText("login.NBL"));
    // The captions of the selected node run from the node itself up to its root.
    EXPECT_EQ(tree().selectedNodeCaptions(0), QStringList({"login.NBL", "Alpha", "Jsmith"}));
}

TEST_F(ScriptTreeTest, CommandsFollowTheNodeKind)
{
    // One row for each kind of node, giving what should be visible or enabled for it.
    struct Case {
        QString caption;
        bool scriptItems, deleteFolder, buttons;
    };
    // A folder offers only Delete Folder. A plain file and the shared root offer no script
    // command. Scripts of both kinds offer the script menu items and the Run and Script buttons.
    const QList<Case> cases = {
        {"beta", false, true, false},      {"notes.txt", false, false, false}, {"Generic", false, false, false},
        {"search.nbs", true, false, true}, {"login.NBL", true, false, true},
    };
    for (const Case& c : cases) {
        select(c.caption);
        // Called explicitly after each selection so that the commands match the node just
        // selected.
        window->UpdateTreeCommands();
        for (const char* name : {"pmnuViewScript", "pmnuDeleteScript", "pmnuExecuteScript", "pmnuLaunchwithIE"})
            EXPECT_EQ(window->action(name)->isVisible(), c.scriptItems) << c.caption.toStdString() << " " << name;
        EXPECT_EQ(window->action("pmnuDeleteFolder")->isVisible(), c.deleteFolder) << c.caption.toStdString();
        // Refresh and Create Folder stay visible for every kind of node.
        EXPECT_TRUE(window->action("pmnuRefreshTree")->isVisible());
        EXPECT_TRUE(window->action("pmnuCreateFolder")->isVisible());
        EXPECT_EQ(window->button("RunBtn")->isEnabled(), c.buttons) << c.caption.toStdString();
        EXPECT_EQ(window->button("ScriptBtn")->isEnabled(), c.buttons) << c.caption.toStdString();
    }
}

TEST_F(ScriptTreeTest, DeleteScriptRules)
{
    // A user may not delete a shared script.
    select("shared.nbs");
    window->action("pmnuDeleteScript")->trigger();
    // A shared script is refused with a message and no question, and the file stays.
    EXPECT_EQ(answers.texts(), QStringList({"You cannot delete a Generic Script."}));
    EXPECT_TRUE(QFile::exists(GenericDir + "shared.nbs"));

    // No keeps the file; Yes deletes it and selects the parent.
    answers.clear();
    select("inner.nbs");
    // Each answer is queued for the next question asked. This No keeps the file, and the Yes that
    // follows deletes it, so the same question is recorded twice.
    answers.answer(false);
    window->action("pmnuDeleteScript")->trigger();
    EXPECT_TRUE(QFile::exists(userDir() + "beta/deep/inner.nbs"));
    answers.answer(true);
    window->action("pmnuDeleteScript")->trigger();
    EXPECT_EQ(answers.texts(), QStringList({"Are you sure you want to delete \"inner.nbs\"?",
                                            "Are you sure you want to delete \"inner.nbs\"?"}));
    EXPECT_FALSE(QFile::exists(userDir() + "beta/deep/inner.nbs"));
    // The deleted script's node leaves the tree, and its parent folder deep becomes the selected
    // node.
    EXPECT_EQ(node("inner.nbs"), nullptr);
    ASSERT_NE(tree().selectedNode(), nullptr);
    EXPECT_EQ(tree().selectedNode()->text(0), "deep");
}

TEST_F(ScriptTreeTest, FoldersNamedLikeTheUserOrGenericAreOrdinaryFolders)
{
    writeFile(userDir() + "Jsmith/own.nbs", "program x; begin end.");
    writeFile(userDir() + "Generic/mine.nbs", "program x; begin end.");
    // The same file names also stand at other places, to show that a delete removes only the file
    // at the node's own path.
    writeFile(userDir() + "own.nbs", "program top; begin end.");
    writeFile(GenericDir + "mine.nbs", "program shared; begin end.");
    tree().Refresh();
    QTreeWidgetItem* user = tree().topLevelItem(1);
    const auto child = [](QTreeWidgetItem* parent, const QString& caption) -> QTreeWidgetItem* {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == caption)
                return parent->child(i);
        return nullptr;
    };
    // The folders are searched among the user root's direct children, so they cannot be confused
    // with the root captioned Jsmith or the shared root Generic.
    QTreeWidgetItem* ownFolder = child(user, "Jsmith");
    QTreeWidgetItem* genericFolder = child(user, "Generic");
    ASSERT_TRUE(ownFolder && genericFolder);
    EXPECT_EQ(tree().NodeToPath(child(ownFolder, "own.nbs")), userDir() + "Jsmith/own.nbs");
    EXPECT_EQ(tree().NodeToPath(child(genericFolder, "mine.nbs")), userDir() + "Generic/mine.nbs");

    // The user's own script in a folder named Generic is deleted; the shared one stays.
    tree().setCurrentItem(child(genericFolder, "mine.nbs"));
    answers.answer(true);
    window->action("pmnuDeleteScript")->trigger();
    // A single confirmation and no refusal, although the folder is named Generic: only the node's
    // path counts.
    EXPECT_EQ(answers.texts(), QStringList({"Are you sure you want to delete \"mine.nbs\"?"}));
    EXPECT_FALSE(QFile::exists(userDir() + "Generic/mine.nbs"));
    EXPECT_TRUE(QFile::exists(GenericDir + "mine.nbs"));
    // The user's own.nbs at the top is left alone, like the shared mine.nbs.
    EXPECT_TRUE(QFile::exists(userDir() + "own.nbs"));
}

TEST_F(ScriptTreeTest, F5InTheTreeRefreshesIt)
{
    writeFile(userDir() + "late.nbs", "program x; begin end.");
    // A file written after the tree was built has no node until the tree is refreshed.
    EXPECT_EQ(node("late.nbs"), nullptr);
    // The window is activated and the tree given the focus, so that the F5 key reaches the tree
    // the way a user's key press would.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    tree().setFocus();
    QTest::keyClick(&tree(), Qt::Key_F5);
    EXPECT_NE(node("late.nbs"), nullptr);
}

TEST_F(ScriptTreeTest, FolderRules)
{
    const QString refusal = "You can only create a folder in your User's directory.";
    // A folder can be created only below the user's root. A shared script, the shared root itself
    // and a plain file each get the refusal.
    for (const QString& caption : {QString("shared.nbs"), QString("Generic"), QString("notes.txt")}) {
        answers.clear();
        select(caption);
        window->action("pmnuCreateFolder")->trigger();
        EXPECT_EQ(answers.texts(), QStringList({refusal})) << caption.toStdString();
    }
    // Beside a script in a folder: the folder is the base.
    answers.clear();
    // Selecting a script inside Alpha makes Alpha the folder the new one is created in, so "New"
    // lands at Alpha/New.
    select("login.NBL");
    // A text answer is queued for the name prompt. records() also keeps the prompt's caption and
    // text, which are checked below.
    answers.answer(QString("New"));
    window->action("pmnuCreateFolder")->trigger();
    EXPECT_TRUE(QFileInfo(userDir() + "Alpha/New").isDir());
    EXPECT_EQ(answers.records().first().caption, "Create Folder");
    EXPECT_EQ(answers.records().first().text, "Enter Folder Name:");

    // A folder that holds something stays, with the message; an empty one goes.
    answers.clear();
    select("beta");
    answers.answer(true);
    // beta still holds deep, so the Yes to the question is followed by the refusal, and the folder
    // stays.
    window->action("pmnuDeleteFolder")->trigger();
    EXPECT_EQ(answers.texts(),
              QStringList({"Are you sure you want to delete folder \"beta\"?",
                           "Cannot delete directory \"beta\". Please verify that the directory is empty."}));
    EXPECT_TRUE(QFileInfo(userDir() + "beta").isDir());
    // New is empty, so after the Yes both the folder and its node are gone.
    select("New");
    answers.answer(true);
    window->action("pmnuDeleteFolder")->trigger();
    EXPECT_FALSE(QFileInfo(userDir() + "Alpha/New").exists());
    EXPECT_EQ(node("New"), nullptr);
}

TEST_F(ScriptTreeTest, MoveRules)
{
    // Onto a folder that holds the same name: message, both files stay.
    writeFile(userDir() + "Alpha/search.nbs", "other");
    // Alpha already holds a file named search.nbs, so the Yes to the move is followed by the
    // failure message. The quote in that message closes after the period, as the expected text is
    // written here.
    select("search.nbs");
    answers.answer(true);
    tree().MoveSelectedScriptTo(node("Alpha"));
    EXPECT_EQ(answers.texts(), QStringList({"Are you sure you want to move \"search.nbs\" to folder \"Alpha\"?",
                                            "Unable to move \"search.nbs\" to folder \"Alpha. Verify the file does not "
                                            "already exist in destination."}));
    EXPECT_TRUE(QFile::exists(userDir() + "search.nbs"));
    EXPECT_TRUE(QFile::exists(userDir() + "Alpha/search.nbs"));

    // Onto a shared folder: asked, nothing moves.
    answers.clear();
    select("both.nbl.nbs");
    answers.answer(true);
    // Common is a shared folder: the question is asked, and even with a Yes nothing moves.
    tree().MoveSelectedScriptTo(node("Common"));
    EXPECT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(QFile::exists(userDir() + "both.nbl.nbs"));

    // Onto a plain file, or onto the user's root from the root: nothing at all.
    answers.clear();
    // A plain file is not a place to move to. Moving onto the user's root while the script already
    // sits at the top is nothing to do. Neither case asks a question.
    tree().MoveSelectedScriptTo(node("notes.txt"));
    tree().MoveSelectedScriptTo(tree().topLevelItem(1));
    EXPECT_TRUE(answers.texts().isEmpty());

    // A shared script moves into the user's folder; the node is selected.
    select("shared.nbs");
    answers.answer(true);
    // The selected node afterwards is the moved script at its new path, so the next move starts
    // from there.
    tree().MoveSelectedScriptTo(node("deep"));
    EXPECT_FALSE(QFile::exists(GenericDir + "shared.nbs"));
    EXPECT_TRUE(QFile::exists(userDir() + "beta/deep/shared.nbs"));
    ASSERT_NE(tree().selectedNode(), nullptr);
    EXPECT_EQ(tree().NodeToPath(tree().selectedNode()), userDir() + "beta/deep/shared.nbs");

    // From a folder back onto the user's root.
    answers.answer(true);
    // The selection is still shared.nbs in deep, so this moves it from a folder back to the top of
    // the user's folder.
    tree().MoveSelectedScriptTo(tree().topLevelItem(1));
    EXPECT_TRUE(QFile::exists(userDir() + "shared.nbs"));
}

} // namespace
