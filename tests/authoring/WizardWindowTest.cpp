// The script wizard through its window: the example script line for line, the
// program-name checks, the save rules and the preview's zoom; and its line
// operations on their own. The cases share the wizard window and a data folder,
// so they run one after another.
#include "authoring/ScriptWiz.h"
#include "authoring/WizardScript.h"

#include "tests/support/ScriptedPrompts.h"
#include "core/Session.h"
#include "tests/support/TestDataFolder.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace quillo;
using namespace quillo::authoring;

namespace {

// One QApplication serves the whole test binary. It is created on first use and never deleted.
// argc and argv are static because QApplication keeps references to them for its lifetime.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_wizard_window";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// This address appears twice in the expected script: once in the IsPartOf condition and once in
// the Navigate call.
const QString kAddress = QStringLiteral("http://127.0.0.1:9/shop/");

// The example: program Shop, the event procedure and one IsPartOf condition.
const QStringList kShopScript = {
    "program Shop;",
    "",
    "var",
    "  Step : Integer;",
    "",
    "{ Process events here }",
    "procedure OnDocumentComplete(URL : string);",
    "begin",
    "  if (Step = 1) and IsPartOf('" + kAddress + "', URL) then",
    "  begin",
    "",
    "  end;",
    "",
    "end;",
    "",
    "",
    "{ This is the main program body. }",
    "begin",
    "  Step := 1;",
    "  Navigate('" + kAddress + "');",
    "end.",
};

// Joins with CRLF and adds one final CRLF, so {"a","b"} becomes "a\r\nb\r\n". This is the byte
// form a saved script is compared against.
QByteArray crlf(const QStringList& lines)
{
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

class WizardWindow : public ::testing::Test {
protected:
    // The order matters: the config variable and the global folders come before EnterUserSession.
    // The prompts scope is in place before the wizard is shown, so every message box goes to
    // ScriptedPrompts.
    void SetUp() override
    {
        app();
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
        DataDir = folder.data();
        GenericDir = DataDir + "_Generic/";
        CurrentUser = "ALICE";
        EnterUserSession();
        scope = std::make_unique<PromptsScope>(prompts);
        // Replaces the wizard's rebuildTree callback with a counter, so each save shows up as one
        // increment.
        wizard().rebuildTree = [this] { ++rebuilds; };
        reopen();
    }
    // The user comes to the wizard from another window, as from the main window.
    void reopen()
    {
        // The other window is made once per fixture and reused by every later reopen in the same
        // test.
        if (!other)
            other = std::make_unique<QWidget>();
        other->show();
        other->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
        wizard().show();
        wizard().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard()));
        // Focus on the program name after every showing is itself a checked rule, so reopen fails
        // the test when it is missing.
        ASSERT_TRUE(wizard().edProgName->hasFocus());
    }
    void TearDown() override
    {
        // The window is hidden rather than freed, because the cases share it. The prompts scope
        // ends here, before the remaining members are torn down.
        wizard().hide();
        scope.reset();
    }
    TWizardForm& wizard() { return WizardForm(); }

    // Types the program name and moves on with Tab, as a user leaves the box.
    void enterProgramName(const QString& name)
    {
        wizard().edProgName->setFocus();
        QTest::keyClicks(wizard().edProgName, name);
        // Tab moves focus out of the box, which is what runs the name check. The refusal cases
        // depend on it.
        QTest::keyClick(wizard().edProgName, Qt::Key_Tab);
    }
    void enterAddress(const QString& address)
    {
        wizard().edURL->selectAll();
        QTest::keyClicks(wizard().edURL, address);
    }
    void next() { QTest::mouseClick(wizard().bnNext, Qt::LeftButton); }
    // Through the first three pages to Save As, with the example's choices.
    void toSavePage()
    {
        enterProgramName("Shop");
        enterAddress(kAddress);
        next();
        QTest::mouseClick(wizard().chkOnDocComplete, Qt::LeftButton);
        QTest::mouseClick(wizard().bnAddIsPartOf, Qt::LeftButton);
        next();
        next();
        // An ASSERT inside a helper only returns from the helper; the calling test carries on
        // after a failure here.
        ASSERT_EQ(wizard().currentPage(), wizard().TabSheet4);
    }
    void saveAs(const QString& name, int access, int type)
    {
        // Going by the cases below: access 0 is the user folder and 1 is GenericDir; type 0 gives
        // .nbl and 1 gives .nbs.
        wizard().AccessRadioGroupItems->button(access)->click();
        wizard().TypeRadioGroupItems->button(type)->click();
        QTest::keyClicks(wizard().edScriptName, name);
        // Return in the name box saves, just as clicking Next does in
        // TheExampleScriptLineForLineAndItsFile.
        QTest::keyClick(wizard().edScriptName, Qt::Key_Return);
    }

    test::DataFolder folder;
    std::unique_ptr<QWidget> other;
    ScriptedPrompts prompts;
    std::unique_ptr<PromptsScope> scope;
    // Counts the rebuildTree calls; one is expected for each file written.
    int rebuilds = 0;
};

TEST_F(WizardWindow, ShowingStartsFromTheTemplateOnTheUrlPage)
{
    EXPECT_EQ(wizard().windowTitle(), "Quillo Script Wizard");
    // In the template, index 7 is the Navigate call with an empty address, filled in later from
    // the URL box.
    EXPECT_EQ(wizard().scriptLines(), WizardTemplate());
    EXPECT_EQ(wizard().scriptLines().value(7), "  Navigate('');");
    EXPECT_EQ(wizard().currentPage(), wizard().TabSheet1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wizard().WizardPageControl->isTabVisible(i), i == 0);
    EXPECT_EQ(wizard().edURL->text(), "http://");
    EXPECT_FALSE(wizard().bnPrev->isEnabled());
    EXPECT_TRUE(wizard().bnNext->isEnabled());
    EXPECT_EQ(wizard().bnNext->text(), "Next >>");
    EXPECT_TRUE(wizard().edProgName->hasFocus());
    EXPECT_EQ(wizard().AdvWizScript->lexer()->language(), std::string("Pascal"));
}

TEST_F(WizardWindow, TheExampleScriptLineForLineAndItsFile)
{
    toSavePage();
    // The script is built up page by page as the choices are made; it is not generated at the end.
    EXPECT_EQ(wizard().scriptLines(), kShopScript);
    // On the last page the button reads Finished and stays disabled until a script name is typed.
    EXPECT_FALSE(wizard().bnNext->isEnabled());
    EXPECT_EQ(wizard().bnNext->text(), "Finished");
    QTest::keyClicks(wizard().edScriptName, "shop");
    EXPECT_TRUE(wizard().bnNext->isEnabled());
    next();
    const QString file = UserDir + "shop.nbl";
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file is compared byte for byte with the CRLF form of the expected lines.
    EXPECT_EQ(saved.readAll(), crlf(kShopScript));
    EXPECT_EQ(prompts.texts(), QStringList({"Script saved as " + file}));
    // A save asks for one rebuild, tells where the file went, and closes the wizard.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(wizard().isVisible());
}

TEST_F(WizardWindow, ProgramNamesWithBlanksOrPeriodsAreRefused)
{
    struct Case {
        const char* typed;
        const char* message; // nullptr: accepted
        const char* firstLine;
    };
    const Case cases[] = {
        {"my shop", "Spaces are not allowed in Program Name.", "program ;"},
        {"shop.v2", "The period character is not allowed in Program Name.", "program ;"},
        {"", nullptr, "program ;"},
        {"  Shop  ", nullptr, "program Shop;"},
    };
    // Each case restarts with FormActivate and compares against the template with only its first
    // line changed. "  Shop  " is trimmed, an empty name leaves "program ;", and a refused name
    // leaves the line untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        wizard().FormActivate();
        QStringList before = WizardTemplate();
        prompts.clear();
        enterProgramName(c.typed);
        EXPECT_EQ(prompts.texts(), c.message ? QStringList({c.message}) : QStringList());
        EXPECT_EQ(wizard().scriptLines().value(0), c.firstLine);
        // Focus stays in the name box only when the name was refused.
        EXPECT_EQ(wizard().edProgName->hasFocus(), c.message != nullptr);
        before[0] = c.firstLine;
        EXPECT_EQ(wizard().scriptLines(), before);
    }
}

TEST_F(WizardWindow, PrevAndNextWalkThePages)
{
    toSavePage();
    QTest::mouseClick(wizard().bnPrev, Qt::LeftButton);
    EXPECT_EQ(wizard().currentPage(), wizard().TabSheet3);
    EXPECT_EQ(wizard().bnNext->text(), "Next >>");
    EXPECT_TRUE(wizard().bnNext->isEnabled());
    QTest::mouseClick(wizard().bnPrev, Qt::LeftButton);
    EXPECT_EQ(wizard().currentPage(), wizard().TabSheet2);
    EXPECT_TRUE(wizard().bnPrev->isEnabled());
    // Unchecking keeps the procedure and the buttons.
    QTest::mouseClick(wizard().chkOnDocComplete, Qt::LeftButton);
    EXPECT_FALSE(wizard().chkOnDocComplete->isChecked());
    EXPECT_TRUE(wizard().bnAddURLEqual->isEnabled());
    // Unchecking the box leaves the script exactly as it was.
    EXPECT_EQ(wizard().scriptLines(), kShopScript);
    QTest::mouseClick(wizard().bnPrev, Qt::LeftButton);
    EXPECT_EQ(wizard().currentPage(), wizard().TabSheet1);
    EXPECT_FALSE(wizard().bnPrev->isEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wizard().WizardPageControl->isTabVisible(i), i == 0);
}

TEST_F(WizardWindow, SaveRulesForNamesFoldersAndExistingFiles)
{
    struct Case {
        const char* typed;
        int access;
        int type;
        QString file;
    };
    const Case cases[] = {
        {"login", 0, 0, UserDir + "login.nbl"},
        {"find", 0, 1, UserDir + "find.nbs"},
        {"wizard-shared", 1, 1, GenericDir + "wizard-shared.nbs"},
        {"given.nbs", 0, 0, UserDir + "given.nbs"},     // the typed extension wins over the type
        {"UPPER.NBS", 0, 0, UserDir + "UPPER.NBS.nbl"}, // extensions match in exact case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.clear();
        // A save closes the wizard, so each case reopens it and walks to the Save As page again.
        reopen();
        toSavePage();
        saveAs(c.typed, c.access, c.type);
        EXPECT_EQ(prompts.texts(), QStringList({"Script saved as " + c.file}));
        QFile saved(c.file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        EXPECT_EQ(bytes, crlf(kShopScript));
    }

    // An existing file: kept on No (the wizard still closes), replaced on Yes.
    const QString file = UserDir + "login.nbl";
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        // An empty file is created first, so a size above zero afterwards shows that Yes replaced
        // it.
        QFile(file).remove();
        ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
        prompts.clear();
        prompts.answer(replace);
        rebuilds = 0;
        reopen();
        toSavePage();
        saveAs("login", 0, 0);
        // The size is checked before texts()[0] is read, so a missing prompt fails the test
        // instead of indexing out of range.
        ASSERT_GE(prompts.texts().size(), 1);
        EXPECT_EQ(prompts.texts()[0], file + " already exists. Do you want to replace it?");
        EXPECT_EQ(QFileInfo(file).size() > 0, replace);
        // Keeping the file asks for no rebuild; replacing it asks for one.
        EXPECT_EQ(rebuilds, replace ? 1 : 0);
        EXPECT_FALSE(wizard().isVisible());
    }
}

TEST_F(WizardWindow, AnEmptyScriptNameIsAskedFor)
{
    toSavePage();
    // Three blanks count as no name. Next stays disabled, and Return asks for a filename while
    // keeping the page, the window and the focus.
    QTest::keyClicks(wizard().edScriptName, "   ");
    EXPECT_FALSE(wizard().bnNext->isEnabled());
    QTest::keyClick(wizard().edScriptName, Qt::Key_Return);
    EXPECT_EQ(prompts.texts(), QStringList({"Please specify a filename."}));
    EXPECT_EQ(wizard().currentPage(), wizard().TabSheet4);
    EXPECT_TRUE(wizard().isVisible());
    EXPECT_TRUE(wizard().edScriptName->hasFocus());
}

TEST_F(WizardWindow, ThePreviewIsAtHalfZoomAfterEveryLoad)
{
    QTemporaryDir pages;
    const QString page = pages.path() + "/page.html";
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>Shop</p></body></html>");
    f.close();
    // runJavaScript answers asynchronously. The lambda waits for the callback and returns "(no
    // answer)" on timeout, so the outer qWaitFor simply polls again.
    const auto zoom = [this]() -> QString {
        QString value = "?";
        wizard().ScriptWizBrowser->page()->runJavaScript("document.body.style.zoom",
                                                         [&value](const QVariant& v) { value = v.toString(); });
        if (!QTest::qWaitFor([&value] { return value != "?"; }))
            return QStringLiteral("(no answer)");
        return value;
    };
    enterAddress(QUrl::fromLocalFile(page).toString());
    // Zoom is turned on before page 3 is reached, so the first load already checks the 50% rule.
    wizard().chkZoom->setChecked(true);
    // Two clicks: from the URL page to the events page, then to the preview.
    next();
    next();
    ASSERT_EQ(wizard().currentPage(), wizard().TabSheet3);
    // Up to 20 s is allowed, because loading the page and applying the zoom take a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoom() == "50%"; }, 20000));
    wizard().chkZoom->click(); // unchecked
    EXPECT_FALSE(wizard().chkZoom->isChecked());
    wizard().chkZoom->click(); // checked: normal zoom
    QString last;
    // last keeps the final reading, so a failure prints what the page actually reported.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (last = zoom()) == "100%"; })) << last.toStdString();
}

// Going to another window and back keeps what the user did; checking the box
// again adds no second procedure; moving on keeps the window where the user
// put it, and Prev stays offered on the preview.
TEST_F(WizardWindow, TheUsersWorkAndPlaceOutlastOtherWindowsAndPages)
{
    QTemporaryDir pages;
    const QString page = pages.path() + "/page.html";
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>Shop</p></body></html>");
    f.close();
    const QString address = QUrl::fromLocalFile(page).toString();
    const QRect screen = wizard().screen()->availableGeometry();
    // 100 px smaller than the screen, so the window fits and a change of place or size would be
    // visible.
    wizard().resize(screen.size() - QSize(100, 100));
    wizard().move(screen.topLeft() + QPoint(40, 30));
    const QPoint place = wizard().pos();
    // The frame size is recorded, because it is what the later checks compare.
    const QSize start = wizard().frameGeometry().size();

    enterProgramName("Shop");
    enterAddress(address);
    next();
    QTest::mouseClick(wizard().chkOnDocComplete, Qt::LeftButton);
    QTest::mouseClick(wizard().bnAddIsPartOf, Qt::LeftButton);
    const QStringList script = wizard().scriptLines();

    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    wizard().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard()));
    EXPECT_EQ(wizard().currentPage(), wizard().TabSheet2);
    EXPECT_EQ(wizard().edProgName->text(), "Shop");
    EXPECT_EQ(wizard().edURL->text(), address);
    EXPECT_TRUE(wizard().chkOnDocComplete->isChecked());
    EXPECT_TRUE(wizard().bnAddIsPartOf->isEnabled());
    EXPECT_TRUE(wizard().bnPrev->isEnabled());
    EXPECT_EQ(wizard().scriptLines(), script);

    // Unchecked and checked again: still one procedure; a second block for the
    // same address.
    QTest::mouseClick(wizard().chkOnDocComplete, Qt::LeftButton);
    QTest::mouseClick(wizard().chkOnDocComplete, Qt::LeftButton);
    EXPECT_EQ(wizard().scriptLines().filter("procedure OnDocumentComplete").size(), 1);
    QTest::mouseClick(wizard().bnAddURLEqual, Qt::LeftButton);
    // The second block gets Step = 2, and its address is compared with URL = rather than through
    // IsPartOf.
    EXPECT_TRUE(wizard().scriptLines().contains("  if (Step = 2) and (URL = '" + address + "') then"))
        << wizard().scriptLines().join('\n').toStdString();

    next();
    ASSERT_EQ(wizard().currentPage(), wizard().TabSheet3);
    // The preview counts as loaded once the browser's URL equals the local file's address.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard().ScriptWizBrowser->url().toString() == address; }, 20000));
    QTest::qWait(200); // the page takes the focus once it is drawn
    EXPECT_TRUE(wizard().bnPrev->isEnabled());
    EXPECT_EQ(wizard().pos(), place);
    EXPECT_EQ(wizard().frameGeometry().size(), start);
    next();
    ASSERT_EQ(wizard().currentPage(), wizard().TabSheet4);
    EXPECT_EQ(wizard().pos(), place);
    EXPECT_EQ(wizard().frameGeometry().size(), start);
    // After every page change, the whole frame must still lie within the available screen area.
    EXPECT_TRUE(screen.contains(wizard().frameGeometry()));
}

// Shown on a screen smaller than the window, or placed partly beyond it, the
// wizard comes onto the screen as a whole.
TEST_F(WizardWindow, AShowingBringsTheWindowOntoTheScreen)
{
    const QRect screen = wizard().screen()->availableGeometry();
    wizard().hide();
    // 200 px wider than the screen and half its height, placed 100 px short of the right edge. The
    // window overlaps the edge both ways until a showing brings it back.
    wizard().resize(screen.width() + 200, screen.height() / 2);
    wizard().move(screen.right() - 100, screen.top() + 10);
    reopen();
    EXPECT_TRUE(screen.contains(wizard().frameGeometry())) << wizard().frameGeometry().x() << ","
                                                          << wizard().frameGeometry().width();
}

TEST(WizardLines, LineOperationsAndConditionOrder)
{
    QStringList lines = {"{ program comment }", "Program old;", "x := 1;", "  NAVIGATE('a');", "{ navigate }"};
    // Only the line that begins with "program", in any letter case, is replaced; the comment line
    // containing the word is not.
    ReplaceLines(lines, "program", "program New;");
    // The address is trimmed. The Navigate line is rewritten with its indentation kept, even
    // though it was typed as NAVIGATE.
    ApplyAddress(lines, "  http://b/  ");
    EXPECT_EQ(lines, QStringList({"{ program comment }", "program New;", "x := 1;", "  Navigate('http://b/');",
                                  "{ navigate }"}));
    // Index 4 is the "{ navigate }" comment: the search ignores letter case and includes comment
    // lines. It returns -1 when nothing matches.
    EXPECT_EQ(FindLastLine(lines, "NAVIGATE"), 4);
    EXPECT_EQ(FindLastLine(lines, "absent"), -1);
    // Inserting at the list's size appends the line.
    InsertLine(lines, int(lines.size()), "end.");
    EXPECT_EQ(lines.last(), "end.");

    // Two blocks: the later one above the earlier, each for its step, the
    // earlier one moving Step on; the address as typed, quotes doubled.
    lines = WizardTemplate();
    AddEventProcedure(lines);
    AddCondition(lines, Condition::IsPartOf, "a");
    AddCondition(lines, Condition::UrlEqual, " b's ");
    // AddEventProcedure also declares the Step variable under var.
    EXPECT_EQ(lines.mid(2, 3), QStringList({"var", "  Step : Integer;", ""}));
    EXPECT_EQ(lines.mid(6, 13),
              QStringList({"procedure OnDocumentComplete(URL : string);", "begin",
                           "  if (Step = 2) and (URL = ' b''s ') then", "  begin", "", "  end;",
                           "  if (Step = 1) and IsPartOf('a', URL) then", "  begin", "    Step := 2;", "", "  end;", "",
                           "end;"}));
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({"  Step := 1;", "  Navigate('');", "end."}));
}

} // namespace
