// QuilloAS through its real window: the menus, runs in the program and with
// the script host, Save As, Stop, and the temporary files of runs.

#include "activescript/LinkedObjects.h"
#include "activescript/MainForm.h"
#include "widgets/QtPrompts.h"
#include "activescript/ScriptFile.h"
#include "tests/support/ScriptedPrompts.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using activescript::TMainForm;

// Each test gets a fresh temporary folder, scripted prompts installed for the test's whole life,
// and a shown window whose WSH runs use the host given by the build.
class QuilloASWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The script host runs in batch use: no dialog of its own waits in a test.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<TMainForm>();
        window->ScriptHost = QStringLiteral(WSCRIPT_PATH);
        window->show();
    }
    // A run still going when a test ends is stopped and awaited, so the window is destroyed only
    // after its run has ended.
    void TearDown() override
    {
        if (window && window->running()) {
            trigger("mnuStop");
            waitForRun();
        }
    }
    void trigger(const char* name)
    {
        QAction* a = window->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    QString pane() const { return window->Memo2->toPlainText(); }
    void waitForRun()
    {
        // The spy exists before running() is checked. A runFinished sent between the two is
        // therefore caught, and a run that already ended returns at once. The wait is limited to
        // 20 seconds.
        QSignalSpy spy(window.get(), &TMainForm::runFinished);
        if (window->running()) {
            ASSERT_TRUE(spy.wait(20000));
        }
    }
    // New, the text typed in, Run; returns once an in-program run has ended.
    void runNew(const QString& text)
    {
        trigger("mnuNewScript");
        window->AdvMoScript->setText(text);
        trigger("mnuRun");
        waitForRun();
    }
    // Where the user's keys go: the editor has the focus.
    void pressEscapeInEditor()
    {
        // The window is made active and the editor focused before the key is sent, so Escape
        // arrives where a user's key would. The assertion catches focus that went elsewhere.
        QApplication::setActiveWindow(window.get());
        window->AdvMoScript->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), window->AdvMoScript);
        QTest::keyClick(window->AdvMoScript, Qt::Key_Escape);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    static QString read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    quillo::ScriptedPrompts prompts;
    // Declared after prompts, the scope is built after them and destroyed before them. The window
    // is declared last, so it goes first, while the prompts are still installed.
    quillo::PromptsScope scope {prompts};
    std::unique_ptr<TMainForm> window;
};

// Run without a script only writes a line to the pane. New sets the title, gives the editor 10
// lines and clears the pane.
TEST_F(QuilloASWindow, RunWithoutAScriptSaysSoAndNewStartsOne)
{
    EXPECT_EQ(window->windowTitle(), "Quillo ActiveScript");
    trigger("mnuRun");
    EXPECT_EQ(pane(), "No script is currently open.");
    trigger("mnuNewScript");
    EXPECT_EQ(window->windowTitle(), "Quillo ActiveScript - New Script");
    EXPECT_EQ(window->AdvMoScript->lines(), 10);
    EXPECT_EQ(pane(), "");
}

// An administrator's script (a Dictionary of counts, files read with the file
// system object, string parsing, a class, error handling) writes the same
// report run by wscript and run in the window.
TEST_F(QuilloASWindow, TheAccessReportScriptWritesTheSameReportFromWScriptAndInTheWindow)
{
    // The fixtures are copied into the temporary folder and @DATA@ is replaced by its path, so
    // both runs below read and write there.
    const QDir fixtures(QStringLiteral(ADMIN_SCRIPT_DIR));
    for (const char* file : {"access.log", "users.csv"})
        ASSERT_TRUE(QFile::copy(fixtures.filePath(QString::fromLatin1(file)), path(QString::fromLatin1(file))));
    const QString script = read(fixtures.filePath("report.vbs")).replace("@DATA@", dir.path());
    QFile scriptFile(path("report.vbs"));
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script.toUtf8());
    scriptFile.close();

    QProcess wscript;
    wscript.setWorkingDirectory(dir.path());
    // The host runs with the temporary folder as its working directory. Its report must equal
    // report.expected, and it is removed so that the window's run has to write its own.
    wscript.start(QStringLiteral(WSCRIPT_PATH), {path("report.vbs")});
    ASSERT_TRUE(wscript.waitForFinished(60000));
    EXPECT_EQ(wscript.exitCode(), 0) << wscript.readAllStandardError().toStdString();
    const QString fromWScript = read(path("report.txt"));
    EXPECT_EQ(fromWScript.toStdString(), read(fixtures.filePath("report.expected")).toStdString());
    ASSERT_TRUE(QFile::remove(path("report.txt")));

    runNew(script);
    // A pane holding only the opening line shows the in-program run reported no error.
    EXPECT_EQ(pane(), "Executed using ActiveScript...");
    EXPECT_EQ(read(path("report.txt")).toStdString(), fromWScript.toStdString());
}

TEST_F(QuilloASWindow, AnErrorInLineThreeAtCharacterFiveIsReportedSo)
{
    // Line three starts with four spaces, so character 5 is the first letter of "a = a / 0". The
    // run ends there, so the fourth line shows no prompt.
    runNew("Dim a\na = 1\n    a = a / 0\nApp.ShowMessage \"not reached\"\n");
    EXPECT_EQ(pane(), "Executed using ActiveScript...\n"
                      "[Error] (3:5): Microsoft VBScript runtime error 11: Division by zero");
    // The prompts record the texts in order. The bare App.ShowMessage shows an empty text.
    runNew("App.ShowMessage \"exe \" & (App.GetExeName <> \"\")\nApp.ShowMessage\n");
    EXPECT_EQ(prompts.texts(), QStringList({"exe True", ""}));
    EXPECT_EQ(pane(), "Executed using ActiveScript...");
}

TEST_F(QuilloASWindow, ANewScriptRunsAsVBScriptInBothModesAndItsTemporaryFileGoesOnClose)
{
    // The script writes ScriptEngine and Len("é") to a file. "VBScript 1" shows that a new script
    // runs as VBScript and that "é" counts as one character.
    const QString text = QStringLiteral("Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"%1\")\n"
                                        "f.WriteLine ScriptEngine & \" \" & Len(\"é\")\nf.Close\n");
    runNew(text.arg(path("inside.txt")));
    EXPECT_EQ(read(path("inside.txt")), "VBScript 1\n") << pane().toStdString();

    trigger("mnuWSH");
    runNew(text.arg(path("host.txt")));
    EXPECT_EQ(pane(), "Executed using WSH...");
    // In host mode the new script goes to a temporary file named …TmpActiveScript.vbs. It is
    // listed in State.RunTempFiles and must still exist after the run.
    ASSERT_EQ(window->State.RunTempFiles.size(), 1);
    const QString temp = window->State.RunTempFiles.first();
    EXPECT_TRUE(temp.endsWith("TmpActiveScript.vbs"));
    EXPECT_TRUE(QFile::exists(temp));
    // The host's output file is polled for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(read(path("host.txt")) == "VBScript 1\n", 20000);
    // Closing the window deletes the run's temporary file.
    window->close();
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(QuilloASWindow, SaveAsTakesTheFiltersExtensionAndOpenChoosesTheLanguage)
{
    trigger("mnuNewScript");
    window->AdvMoScript->setText("App.ShowMessage(\"js \" + (1 + 2));\n");
    // The answer gives both the typed name and the chosen filter. The JScript filter adds ".js",
    // and the title and pane take the new name.
    prompts.answer(QStringList {path("first"), "JScript Files (*.js *.jse)"});
    trigger("mnuSaveAs");
    EXPECT_EQ(read(path("first.js")), "App.ShowMessage(\"js \" + (1 + 2));\n");
    EXPECT_EQ(window->windowTitle(), "Quillo ActiveScript - " + path("first.js"));
    EXPECT_EQ(pane(), "Saved script as " + path("first.js"));

    // Reopening the .js file selects the JScript lexer. "js 3" comes from JScript's "+" joining a
    // string and a number.
    prompts.answer(path("first.js"));
    trigger("mnuOpenScript");
    EXPECT_EQ(window->AdvMoScript->lexer()->objectName(), "AdvJSMemoStyler");
    trigger("mnuRun");
    waitForRun();
    EXPECT_EQ(prompts.texts().last(), "js 3") << pane().toStdString();

    // No extension with the Text Files filter: saved as written, and run as VBScript.
    QDir().mkpath(path("dir.d"));
    prompts.answer(QStringList {path("dir.d/plain"), "Text Files (*.txt)"});
    trigger("mnuSaveAs");
    EXPECT_TRUE(QFile::exists(path("dir.d/plain")));
    trigger("mnuRun");
    waitForRun();
    EXPECT_EQ(window->AdvMoScript->lexer()->objectName(), "AdvBasicMemoStyler");
    EXPECT_TRUE(pane().contains("[Error] (1:")) << pane().toStdString();

    prompts.answer(QVariant()); // cancelled
    trigger("mnuSaveAs");
    // A cancelled Save As keeps the last saved name as the current file.
    EXPECT_EQ(window->State.CurrentFile, path("dir.d/plain"));
}

// While the endless loop runs, the window keeps handling events and Run stays disabled. Escape in
// the editor ends the run, and the pane gets "Script stopped.".
TEST_F(QuilloASWindow, AnEndlessRunStopsWithEscapeAndTheWindowStaysResponsive)
{
    trigger("mnuNewScript");
    window->AdvMoScript->setText("Do\n  n = n + 1\nLoop\n");
    trigger("mnuRun");
    ASSERT_TRUE(window->running());
    QTest::qWait(300); // events reach the window meanwhile
    EXPECT_TRUE(window->running());
    EXPECT_FALSE(window->findChild<QAction*>("mnuRun")->isEnabled());
    pressEscapeInEditor();
    waitForRun();
    EXPECT_FALSE(window->running());
    EXPECT_EQ(pane(), "Executed using ActiveScript...\nScript stopped.");

    // The same in JScript, saved as a .js file.
    window->AdvMoScript->setText("var n = 0;\nwhile (true) { n++; }\n");
    // Saving as "endless" with the JScript filter makes the next run JScript. Stop on the menu
    // ends it as Escape did.
    prompts.answer(QStringList {path("endless"), "JScript Files (*.js *.jse)"});
    trigger("mnuSaveAs");
    trigger("mnuRun");
    ASSERT_TRUE(window->running());
    QTest::qWait(200);
    trigger("mnuStop");
    waitForRun();
    EXPECT_EQ(pane(), "Executed using ActiveScript...\nScript stopped.");

    // A run of the script host stops the same way.
    trigger("mnuWSH");
    trigger("mnuNewScript");
    window->AdvMoScript->setText("Do\n  n = n + 1\nLoop\n");
    trigger("mnuRun");
    ASSERT_TRUE(window->running());
    // In host mode, New is disabled while a run is going.
    EXPECT_FALSE(window->findChild<QAction*>("mnuNewScript")->isEnabled());
    pressEscapeInEditor();
    waitForRun();
    EXPECT_EQ(pane(), "Executed using WSH...\nScript stopped.");
}

TEST_F(QuilloASWindow, AnErrorOfTheScriptHostIsShownInThePaneWithItsPlace)
{
    trigger("mnuWSH");
    runNew("WScript.Echo \"before\"\nDim a\n  a = 1 / 0\n");
    // value(0) gives an empty string when no temporary file was listed, so the assertion fails
    // instead of reading past the list.
    const QString temp = window->State.RunTempFiles.value(0);
    ASSERT_FALSE(temp.isEmpty());
    // Host errors name the script file with "(line, column)", unlike the in-program format
    // "[Error] (line:char)". The host's own output ("before") comes first.
    EXPECT_EQ(pane(), "Executed using WSH...\nbefore\n" + temp +
                          "(3, 3) Microsoft VBScript runtime error 11: Division by zero");
    EXPECT_FALSE(window->running());

    // A JScript file saved before.
    QFile js(path("bad.js"));
    ASSERT_TRUE(js.open(QIODevice::WriteOnly));
    js.write("var a = 1;\nnosuch(a);\n");
    js.close();
    // A saved file is run by the host as it is, so its error names bad.js and not a temporary
    // file.
    ASSERT_TRUE(window->openScript(path("bad.js")));
    trigger("mnuRun");
    waitForRun();
    EXPECT_TRUE(pane().startsWith("Executed using WSH...\n" + path("bad.js") + "(2, ")) << pane().toStdString();
    EXPECT_TRUE(pane().contains("nosuch")) << pane().toStdString();

    // A host path that cannot be started puts "Cannot start" and that path in the pane.
    window->ScriptHost = path("no-such-host");
    trigger("mnuRun");
    waitForRun();
    EXPECT_TRUE(pane().startsWith("Executed using WSH...\nCannot start " + path("no-such-host")))
        << pane().toStdString();
}

TEST_F(QuilloASWindow, OpenScriptLoadsAFileByItsAbsoluteNameOrSaysWhyNot)
{
    QFile vbs(path("given.vbs"));
    ASSERT_TRUE(vbs.open(QIODevice::WriteOnly));
    vbs.write("App.ShowMessage \"given\"\n");
    vbs.close();
    const QString before = QDir::currentPath();
    // The relative name is resolved against the changed current folder, which is restored before
    // any assertion can leave the test. CurrentFile keeps the absolute name.
    QDir::setCurrent(dir.path());
    const bool opened = window->openScript("given.vbs");
    QDir::setCurrent(before);
    ASSERT_TRUE(opened);
    EXPECT_EQ(window->State.CurrentFile, path("given.vbs"));
    EXPECT_EQ(window->windowTitle(), "Quillo ActiveScript - " + path("given.vbs"));
    EXPECT_EQ(window->AdvMoScript->text(), "App.ShowMessage \"given\"\n");
    trigger("mnuRun");
    waitForRun();
    EXPECT_EQ(prompts.texts(), QStringList({"given"}));

    // A missing file and a folder both fail with exactly one message starting "Cannot open file".
    // The script already open stays unchanged.
    for (const QString& bad : {path("missing.vbs"), dir.path()}) {
        prompts.clear();
        EXPECT_FALSE(window->openScript(bad));
        ASSERT_EQ(prompts.records().size(), 1);
        EXPECT_TRUE(prompts.texts().first().startsWith("Cannot open file \"" + bad + "\"")) << bad.toStdString();
        EXPECT_EQ(window->State.CurrentFile, path("given.vbs"));
        EXPECT_EQ(window->AdvMoScript->text(), "App.ShowMessage \"given\"\n");
    }
}

// The program takes one file to open; more are refused.
TEST(QuilloASProgram, TakesOneFile)
{
    QProcess help;
    help.start(QStringLiteral(QUILLOAS_PATH), {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    // --help prints the usage line. A second file argument ends the program with exit code 2 and
    // names that argument.
    EXPECT_TRUE(help.readAllStandardOutput().startsWith("Usage: QuilloAS [OPTION]... [FILE]\n"));
    QProcess two;
    two.start(QStringLiteral(QUILLOAS_PATH), {"a.vbs", "b.vbs"});
    ASSERT_TRUE(two.waitForFinished(30000));
    EXPECT_EQ(two.exitCode(), 2);
    EXPECT_TRUE(two.readAllStandardError().startsWith("QuilloAS: unexpected argument 'b.vbs'\n"));
}

// Interactive use of the script host: an error is shown in a box as well.
TEST(ScriptHostInteractive, AnErrorIsShownInABoxWithItsPlace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bad.vbs");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x = 1\nx.Frob\n");
    f.close();
    quillo::ScriptedPrompts prompts;
    quillo::PromptsScope scope {prompts};
    activescript::useLinkedHostObjects();
    // An interactive run that fails returns 1. It also shows one message box captioned "Windows
    // Script Host", with the file and "(2, 1)".
    EXPECT_EQ(activescript::runScriptFile(file.toStdString(), {}, true), 1);
    ASSERT_EQ(prompts.records().size(), 1);
    const quillo::PromptRecord& box = prompts.records().first();
    EXPECT_EQ(box.kind, quillo::PromptRecord::Message);
    EXPECT_EQ(box.caption, "Windows Script Host");
    EXPECT_TRUE(box.text.startsWith(file + "(2, 1) Microsoft VBScript runtime error 424: Object required"))
        << box.text.toStdString();
}

// A message box with a short text is still wide enough for its whole title.
TEST(MessageBoxes, AreWideEnoughForTheirTitle)
{
    quillo::QtPrompts dialogs;
    const QString title = QStringLiteral("Windows Script Host");
    struct Seen {
        QString title;
        int width = 0;
        int needed = 0;
    };
    QList<Seen> seen;
    // Each call queues a zero-delay single shot. It fires inside the next dialog's modal loop,
    // records the title and width, and closes the box, so the blocking call below returns. The
    // needed width is the bold title plus six line heights. For example, a title 150 pixels wide
    // at a line height of 16 needs 246.
    auto closeNext = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            // The title, and the title bar's icon and three buttons with room around them.
            seen.append({box->windowTitle(), box->width(),
                         metrics.horizontalAdvance(box->windowTitle()) + 6 * metrics.height()});
            box->done(0);
        });
    };
    closeNext();
    dialogs.showMessage("hi", quillo::MessageKind::Plain, title);
    closeNext();
    dialogs.confirm("ok?", title, true);
    closeNext();
    dialogs.ask("ok?", title, quillo::Answer::Yes);
    ASSERT_EQ(seen.size(), 3);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.title, title);
        EXPECT_GE(s.width, s.needed);
    }
}

} // namespace
