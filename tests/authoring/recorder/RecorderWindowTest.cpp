// The recorder window as a user works it: Record, a page typed into the address
// bar, real clicks in the page, Stop with the save dialog, Play in the window's
// own browser; the save rules, the panes, Auto Fit, and its place in the main
// window. Prompts are scripted; pages come from the local test site.
#include "authoring/Recorder.h"
#include "recording/RecordingEngine.h"
#include "tests/support/LoopWait.h"
#include "tests/authoring/recorder/UserInput.h"
#include "tests/app/WindowFixture.h"

#include "params/FieldText.h"
#include "params/ParamsDataModuleUnit.h"
#include "authoring/Script.h"
#include "runhost/RunHost.h"
#include "runhost/RunReport.h"
#include "runhost/ScriptRunner.h"
#include "demo-site/DemoSite.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"
#include "browser/Waiter.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <functional>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quillo;
using namespace quillo::authoring;
using quillo::recorder::test::UserInput;

namespace {

const QString kClickRecord = "Click the Record button to start";
const QString kNowRecording = "Now recording...";
const QString kNowPlaying = "Now playing script...";


class RecorderWindow : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        login("alice");
        openWindow();
        ASSERT_TRUE(site.start());
        // The host as it starts: its template compiled (an empty OnDocumentComplete).
        host().setEditorLines({"program t; procedure OnDocumentComplete(URL : string); begin end; begin end."});
        ASSERT_TRUE(host().CompileScript());
        show();
    }
    void TearDown() override
    {
        recorder().hide();
        WindowTest::TearDown();
    }

    TRecordForm& recorder() { return RecordForm(); }
    authoring::TScriptForm& host() { return authoring::ScriptForm(); }
    QString page(const QString& name) const { return site.url("/pages/" + name).toString(); }
    QStringList lines() { return recorder().scriptLines(); }
    QAction* item(const char* name) { return recorder().findChild<QAction*>(name); }

    // Shown as the main window shows it, and settled on its empty page.
    void show()
    {
        recorder().show();
        ASSERT_TRUE(test::WaitInLoop([&] { return recorder().edURL->text() == "about:blank"; }));
    }
    // Types an address into the bar and presses Enter, as the user starts a recording.
    void go(const QString& address)
    {
        recorder().edURL->selectAll();
        QTest::keyClicks(recorder().edURL, address);
        QTest::keyClick(recorder().edURL, Qt::Key_Return);
    }
    void record(const QString& name)
    {
        recorder().bnRecord->click();
        go(page(name));
        ASSERT_TRUE(test::WaitInLoop(
            [&] { return recorder().engine().InsertionLine > 0 && !recorder().engine().LoadSnapshot.isEmpty(); }));
    }
    // Stop, with the save dialog answered.
    void stop(const QVariant& answer = QVariant())
    {
        answers.answer(answer);
        recorder().bnStop->click();
    }

    demosite::DemoSite site;
};

// What the window shows, compared with a row of the state table.
struct Shown {
    bool record, stop, play, address, timer;
    QString status;
    bool operator==(const Shown&) const = default;
};

Shown shown(TRecordForm& r)
{
    EXPECT_EQ(r.edURL->isEnabled(), r.GoButton->isEnabled());
    return {r.bnRecord->isEnabled(), r.bnStop->isEnabled(),     r.bnPlay->isEnabled(),
            r.edURL->isEnabled(),    r.tiRunScript->isActive(), r.StatusPanel0->text()};
}

std::ostream& operator<<(std::ostream& os, const Shown& s)
{
    return os << "record " << s.record << " stop " << s.stop << " play " << s.play << " address " << s.address
              << " timer " << s.timer << " \"" << s.status.toStdString() << "\"";
}

// Play ends a script as the unattended runs end it (the table of
// UnattendedRun.QuilloAndQscriptTellTheSameOutcomeTheSameWay): the same failure
// and the same placed line, in "script" as the lines come from no file. Play has
// no clock and no file of its own, so the time-out and line-end rows are not its.
TEST_F(RecorderWindow, PlayTellsTheOutcomeAsTheUnattendedRunsDo)
{
    struct Case {
        const char* name;
        QString text;
        int failure; // 0: none, the script ended
        QString placed; // the start of the line that places the error
    };
    const QList<Case> cases = {
        {"ends", "program a; begin Writeln('done'); QuilloScriptEnd; end.", 0, ""},
        {"broken", "program b; begin Writeln( end.", run::CompileError,
         "script(1,27) Error: Expression expected but 'end' found"},
        {"fails", "program c; var i: integer; begin i := 0; i := 10 div i; end.", run::RuntimeError,
         "script(1,"},
        {"pagefails",
         "program f; var i: integer;\n"
         "procedure OnDocumentComplete(URL : string);\n"
         "begin i := 0; i := 10 div i; end;\n"
         "begin Navigate('about:blank'); end.",
         run::RuntimeError, "script(3,"},
    };
    script::RunHost& runHost = script::ProcessRunHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> failures;
        QStringList placed;
        const auto failed = QObject::connect(&runHost, &script::RunHost::failed, &recorder(),
                                             [&](int status, const QString&) { failures << status; });
        const auto place = QObject::connect(&runHost.runner(), &script::ScriptRunner::errorPlaced, &recorder(),
                                            [&](const QString& line) { placed << line; });
        runHost.runner().state().ScriptEnded = false;
        recorder().moScript->setText(c.text);
        recorder().bnPlayClick();
        ASSERT_TRUE(test::WaitInLoop([&] { return !failures.isEmpty() || runHost.runner().state().ScriptEnded; }))
            << host().outputLines().join('\n').toStdString();
        QObject::disconnect(failed);
        QObject::disconnect(place);
        EXPECT_EQ(failures, c.failure ? QList<int> {c.failure} : QList<int> {});
        if (c.placed.isEmpty()) {
            EXPECT_TRUE(placed.isEmpty()) << placed.join('\n').toStdString();
        } else {
            ASSERT_EQ(placed.size(), 1) << placed.join('\n').toStdString();
            EXPECT_TRUE(placed.first().startsWith(c.placed)) << placed.first().toStdString();
        }
        recorder().bnStop->click();
    }
}

TEST_F(RecorderWindow, StateTableFromRecordThroughPlayAndAFailedCompilation)
{
    UserInput input(*recorder().WebRecBrowser);
    const Shown idle {true, false, false, false, false, kClickRecord};
    const Shown recording {false, true, false, true, false, kNowRecording};
    const Shown playing {false, true, false, false, true, kNowPlaying};
    const Shown stopped {true, false, true, false, false, kClickRecord};
    struct Step {
        const char* what;
        std::function<void()> act;
        Shown expected;
    };
    const QList<Step> steps = {
        {"shown", [] {}, idle},
        {"Record", [&] { recorder().bnRecord->click(); }, recording},
        {"a page and a link clicked",
         [&] {
             go(page("links.html"));
             ASSERT_TRUE(test::WaitInLoop([&] { return lines().filter("  if (Step = ").size() == 1; }));
             ASSERT_TRUE(input.click("a"));
             ASSERT_TRUE(test::WaitInLoop([&] { return lines().filter("  if (Step = ").size() == 2; }));
         },
         recording},
        {"Stop, the save dialog cancelled",
         [&] {
             stop();
             EXPECT_EQ(answers.records().size(), 1);
             EXPECT_TRUE(lines().contains("      QuilloScriptEnd;")) << lines().join('\n').toStdString();
         },
         stopped},
        {"Play", [&] { recorder().bnPlay->click(); }, playing},
        {"the script ended: Stop within the timer's 2 s, saving nothing",
         [&] {
             ASSERT_TRUE(test::WaitInLoop([&] { return recorder().state() == RecorderState::Stopped; }, 10000))
                 << host().outputLines().join('\n').toStdString();
             EXPECT_TRUE(host().state().ScriptEnded);
             EXPECT_EQ(answers.records().size(), 1) << answers.texts().join('|').toStdString();
         },
         stopped},
        {"Play of lines that do not compile",
         [&] {
             recorder().moScript->setText("program broken;\nbegin\n  Writeln(\nend.");
             recorder().bnPlay->click();
             ASSERT_EQ(answers.records().size(), 2);
             EXPECT_EQ(answers.records().last().text, "The Quillo Script has compilation errors");
         },
         stopped},
        {"Record again", [&] { recorder().bnRecord->click(); }, recording},
        {"Stop before any page", [&] { stop(); }, stopped},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(shown(recorder()), step.expected);
    }
    // The played script drove the recorder's browser: it followed the recorded link.
    EXPECT_EQ(recorder().WebRecBrowser->url().toString(), page("target.html?n=1"));
}

TEST_F(RecorderWindow, SavingNamesTheFileAndReplacesThePlaceholderOnce)
{
    const QString folder = userDir();
    struct Case {
        QString typed;
        int filter; // 0 login, 1 search
        QString file;
        QString program;
    };
    const QList<Case> cases = {
        {"Shop Login", 0, "Shop Login.nbl", "program ShopLogin;"},
        {"X.NBL", 0, "X.NBL.nbl", "program X_NBL;"},
        {"X.nbs", 0, "X.nbs.nbl", "program X_nbs;"},
        {"my-shop", 1, "my-shop.nbs", "program my_shop;"},
        {"Rec-Test one", 0, "Rec-Test one.nbl", "program Rec_Testone;"},
        {"2 Läden", 1, "2 Läden.nbs", "program _2L_den;"},
        {"Begin", 0, "Begin.nbl", "program Begin_;"},
        {"A b.nbs", 1, "A b.nbs", "program Ab;"},
    };
    const QStringList filters = {"Quillo Login Script (*.nbl)", "Quillo Search Script (*.nbs)"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        answers.clear();
        record("record.html");
        stop(QStringList {folder + c.typed, filters.at(c.filter)});
        ASSERT_EQ(answers.records().size(), 1);
        const PromptRecord& dialog = answers.records().first();
        EXPECT_EQ(dialog.kind, PromptRecord::SaveFile);
        EXPECT_EQ(dialog.caption, "Save Quillo Script");
        EXPECT_EQ(answers.lastSaveFilter(), filters.join(";;"));
        EXPECT_EQ(QDir(answers.lastSaveStart()).absolutePath(), QDir(folder).absolutePath());
        EXPECT_EQ(lines().first(), c.program);
        // The program line compiles (in a program that still hears the page loads).
        host().setEditorLines({c.program, "procedure OnDocumentComplete(URL : string); begin end;", "begin", "end."});
        EXPECT_TRUE(host().CompileScript()) << host().outputLines().join('\n').toStdString();
        QFile file(folder + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()).split("\r\n"), lines() << "");
    }

    // Saved again under another name: the first name stays in the program line.
    answers.clear();
    answers.answer(QStringList {folder + "Second", filters.at(1)});
    item("mnuFileSaveScript")->trigger();
    QFile second(folder + "Second.nbs");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.readAll().startsWith("program Ab;\r\n"));

    // A cancelled dialog writes nothing and the end line stays in the pane.
    const QStringList files = QDir(folder).entryList(QDir::Files);
    record("record.html");
    stop();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), files);
    EXPECT_TRUE(lines().contains("      QuilloScriptEnd;"));
    EXPECT_EQ(lines().first(), "program Quillo_Script_Name;");
}

// A recording stopped before its first page finished loading starts at the
// address the user typed, not at an empty one.
TEST_F(RecorderWindow, AStartPageThatNeverLoadedKeepsTheTypedAddress)
{
    const QString slow = site.url("/slow?ms=3000").toString();
    recorder().bnRecord->click();
    go(slow);
    stop();
    EXPECT_TRUE(lines().contains("  Navigate('" + slow + "');")) << lines().join('\n').toStdString();
    EXPECT_TRUE(lines().filter("QuilloScriptEnd").isEmpty());
}

// A password typed while recording goes into a hidden parameter of the user,
// named in the status bar; the script reads it with GetParam, holds it nowhere,
// and Play logs in with it.
TEST_F(RecorderWindow, APasswordGoesIntoAHiddenParameterAndPlayReadsIt)
{
    UserInput input(*recorder().WebRecBrowser);
    record("login.html");
    ASSERT_TRUE(input.click("input[name=user]"));
    input.type("alice");
    ASSERT_TRUE(input.click("input[name=pass]"));
    input.type("secret");
    ASSERT_TRUE(input.click("input[name=signin]"));
    ASSERT_TRUE(test::WaitInLoop([&] { return lines().filter("  if (Step = ").size() == 2; }));
    const QString parameter = site.url("/").host() + ":" + QString::number(site.url("/").port()) + "/pass";
    EXPECT_TRUE(lines().contains("      Fill('pass', GetParam('" + parameter + "'));")) << lines().join('\n').toStdString();
    EXPECT_TRUE(lines().filter("secret").isEmpty()) << lines().join('\n').toStdString();
    EXPECT_EQ(recorder().StatusPanel0->text(), "The typed password is kept in the hidden parameter " + parameter);
    EXPECT_EQ(ReadParameter(parameter), "secret");
    ASSERT_TRUE(LocateParameter(parameter));
    EXPECT_EQ(DecryptText(CurrentUser, DataModule2().ClientDataSet1.fieldValue("F4")), kPasswordType);
    stop();

    const qsizetype before = site.submissions().size();
    recorder().bnPlay->click();
    ASSERT_TRUE(test::WaitInLoop([&] { return recorder().state() == RecorderState::Stopped; }, 20000))
        << host().outputLines().join('\n').toStdString();
    const QList<demosite::Submission> played = site.submissions().mid(before);
    ASSERT_EQ(played.size(), 1) << host().outputLines().join('\n').toStdString();
    EXPECT_EQ(played.first().value("pass"), "secret");
    EXPECT_EQ(recorder().WebRecBrowser->url().toString(), page("welcome.html"));
}

// Every page load reaches the program compiled last in the script host; a
// failing call leaves the page unrecorded.
TEST_F(RecorderWindow, PageLoadsReachTheHostsProgramFirst)
{
    struct Case {
        const char* program;
        bool recorded;
        bool heard;
        QString message;
    };
    const QList<Case> cases = {
        {"program heard; procedure OnDocumentComplete(URL : string); begin Writeln('heard ' + URL); end; begin end.",
         true, true, QString()},
        // A program that does not listen for page loads is not told of them.
        {"program deaf; begin end.", true, false, QString()},
        {"program wrong; procedure OnDocumentComplete; begin end; begin end.", false, false, "Too many parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        answers.clear();
        host().setEditorLines({c.program});
        ASSERT_TRUE(host().CompileScript());
        ASSERT_TRUE(host().ExecuteScript());
        recorder().bnRecord->click();
        go(page("record.html"));
        ASSERT_TRUE(test::WaitInLoop([&] {
            return recorder().WebRecBrowser->url().toString() == page("record.html") &&
                   (c.recorded ? recorder().engine().InsertionLine > 0 : !answers.records().isEmpty());
        }));
        QTest::qWait(300); // a late second load would show here
        EXPECT_EQ(lines().filter("  if (Step = ").size(), c.recorded ? 1 : 0);
        EXPECT_EQ(host().outputLines().contains("heard " + page("record.html")), c.heard);
        EXPECT_EQ(answers.texts().join('|'), c.message);
        stop();
    }
}

TEST_F(RecorderWindow, PanesAutoFitAndTheManual)
{
    TRecordForm& r = recorder();
    QWebEngineView* browser = r.WebRecBrowserView;
    EXPECT_TRUE(r.isMaximized());
    EXPECT_EQ(browser->width(), RecorderBrowserWidth(r.width()));
    EXPECT_EQ(RecorderBrowserWidth(785), 589);

    QTest::keyClick(&r, Qt::Key_F6);
    EXPECT_FALSE(item("mnuViewMemoScript")->isChecked());
    EXPECT_FALSE(r.moScript->isVisible());
    EXPECT_EQ(browser->width(), r.Splitter1->width());
    QTest::keyClick(&r, Qt::Key_F6);
    EXPECT_TRUE(r.moScript->isVisible());
    EXPECT_EQ(browser->width(), RecorderBrowserWidth(r.width()));

    record("record.html");
    const auto zoom = [&] { return browser::execScriptAndWait(*r.WebRecBrowser, "document.body.style.zoom").second; };
    const QString fitted = QString::number(AutoFitZoom(browser->height(), r.screen()->geometry().height())) + "%";
    QTest::keyClick(&r, Qt::Key_F7);
    EXPECT_TRUE(test::WaitInLoop([&] { return zoom() == fitted; }))
        << zoom().toStdString() << " " << fitted.toStdString();
    QTest::keyClick(&r, Qt::Key_F7);
    EXPECT_TRUE(test::WaitInLoop([&] { return zoom() == "100%"; })) << zoom().toStdString();
    stop();

    // F1 hands the built manual to the desktop's opener, here one that writes down what it was given.
    QTemporaryDir dir;
    const QString asked = dir.filePath("asked.txt"), opener = dir.filePath("opener");
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(asked).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QUILLO_OPENER", opener.toUtf8());
    answers.clear();
    QTest::keyClick(&r, Qt::Key_F1);
    EXPECT_TRUE(test::WaitInLoop([&] { return QFileInfo(asked).size() > 0; }));
    qunsetenv("QUILLO_OPENER");
    QFile given(asked);
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(given.readAll());
    EXPECT_TRUE(manual.endsWith("/share/doc/quillo/Quillo User's Manual.pdf")) << manual.toStdString();
    EXPECT_TRUE(QFileInfo(manual).isFile()) << manual.toStdString();
    EXPECT_TRUE(answers.records().isEmpty());
}

// The Recorder button: a modal window whose browser the scripts drive and
// whose input feeds the inactivity lock; afterwards the tree is rebuilt with
// the node selected again and the main window's browser is the scripts' again.
TEST_F(RecorderWindow, MainWindowsRecorderButton)
{
    recorder().hide();
    test::writeFile(userDir() + "mine.nbs", "program mine;\r\nbegin\r\nend.\r\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("mine.nbs"));
    GetTimeoutForm().StartTimeout(600, CurrentUser, "secret1", "Alice");
    QAction* button = window->action("RecorderAction");
    ASSERT_TRUE(button->isEnabled());

    bool seen = false;
    QTimer::singleShot(0, [&] {
        TRecordForm& r = recorder();
        EXPECT_TRUE(r.isModal());
        EXPECT_TRUE(r.isVisible());
        EXPECT_EQ(host().ScriptBrowser(), r.WebRecBrowser);
        TInactivityLock& lock = GetTimeoutForm().lock();
        lock.LastActivityDay = 0;
        QTest::mouseMove(r.moScript, QPoint(20, 20));
        QTest::mouseMove(r.moScript, QPoint(40, 30));
        seen = lock.LastActivityDay != 0;
        r.mnuFileExit->trigger();
    });
    button->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(recorder().isVisible());
    EXPECT_EQ(host().ScriptBrowser(), window->WebBrowser1);
    ASSERT_TRUE(window->tvQuillo->selectedNode());
    EXPECT_EQ(window->tvQuillo->selectedNode()->text(0), "mine.nbs");
    // The main window reports activity again.
    GetTimeoutForm().lock().LastActivityDay = 0;
    QTest::mouseMove(window->tvQuillo, QPoint(10, 10));
    QTest::mouseMove(window->tvQuillo, QPoint(30, 20));
    EXPECT_NE(GetTimeoutForm().lock().LastActivityDay, 0);
}


} // namespace
