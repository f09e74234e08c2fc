// QuilloAS through its real window: the menus, runs in the program and with
// the script host, Save As, Stop, and the temporary files of runs.

#include "MainForm.h"
#include "ScriptedPrompts.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using activescript::TMainForm;

class QuilloASWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<TMainForm>();
        window->ScriptHost = QStringLiteral(WSCRIPT_PATH);
        window->show();
    }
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
    QString path(const QString& name) const { return dir.filePath(name); }
    static QString read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    quillo::ScriptedPrompts prompts;
    quillo::PromptsScope scope {prompts};
    std::unique_ptr<TMainForm> window;
};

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

TEST_F(QuilloASWindow, AnErrorInLineThreeAtCharacterFiveIsReportedSo)
{
    runNew("Dim a\na = 1\n    a = a / 0\nApp.ShowMessage \"not reached\"\n");
    EXPECT_EQ(pane(), "Executed using ActiveScript...\n"
                      "[Error] (3:5): Microsoft VBScript runtime error 11: Division by zero");
    runNew("App.ShowMessage \"exe \" & (App.GetExeName <> \"\")\nApp.ShowMessage\n");
    EXPECT_EQ(prompts.texts(), QStringList({"exe True", ""}));
    EXPECT_EQ(pane(), "Executed using ActiveScript...");
}

TEST_F(QuilloASWindow, ANewScriptRunsAsVBScriptInBothModesAndItsTemporaryFileGoesOnClose)
{
    const QString text = QStringLiteral("Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"%1\")\n"
                                        "f.WriteLine ScriptEngine & \" \" & Len(\"é\")\nf.Close\n");
    runNew(text.arg(path("inside.txt")));
    EXPECT_EQ(read(path("inside.txt")), "VBScript 1\n") << pane().toStdString();

    trigger("mnuWSH");
    runNew(text.arg(path("host.txt")));
    EXPECT_EQ(pane(), "Executed using WSH...");
    ASSERT_EQ(window->State.RunTempFiles.size(), 1);
    const QString temp = window->State.RunTempFiles.first();
    EXPECT_TRUE(temp.endsWith("TmpActiveScript.vbs"));
    EXPECT_TRUE(QFile::exists(temp));
    QTRY_VERIFY_WITH_TIMEOUT(read(path("host.txt")) == "VBScript 1\n", 20000);
    window->close();
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(QuilloASWindow, SaveAsTakesTheFiltersExtensionAndOpenChoosesTheLanguage)
{
    trigger("mnuNewScript");
    window->AdvMoScript->setText("App.ShowMessage(\"js \" + (1 + 2));\n");
    prompts.answer(QStringList {path("first"), "JScript Files (*.js *.jse)"});
    trigger("mnuSaveAs");
    EXPECT_EQ(read(path("first.js")), "App.ShowMessage(\"js \" + (1 + 2));\n");
    EXPECT_EQ(window->windowTitle(), "Quillo ActiveScript - " + path("first.js"));
    EXPECT_EQ(pane(), "Saved script as " + path("first.js"));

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
    EXPECT_EQ(window->State.CurrentFile, path("dir.d/plain"));
}

TEST_F(QuilloASWindow, AnEndlessRunStopsWithEscapeAndTheWindowStaysResponsive)
{
    trigger("mnuNewScript");
    window->AdvMoScript->setText("Do\n  n = n + 1\nLoop\n");
    trigger("mnuRun");
    ASSERT_TRUE(window->running());
    QTest::qWait(300); // events reach the window meanwhile
    EXPECT_TRUE(window->running());
    EXPECT_FALSE(window->findChild<QAction*>("mnuRun")->isEnabled());
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    waitForRun();
    EXPECT_FALSE(window->running());
    EXPECT_EQ(pane(), "Executed using ActiveScript...\nScript stopped.");

    // The same in JScript, saved as a .js file.
    window->AdvMoScript->setText("var n = 0;\nwhile (true) { n++; }\n");
    prompts.answer(QStringList {path("endless"), "JScript Files (*.js *.jse)"});
    trigger("mnuSaveAs");
    trigger("mnuRun");
    ASSERT_TRUE(window->running());
    QTest::qWait(200);
    trigger("mnuStop");
    waitForRun();
    EXPECT_EQ(pane(), "Executed using ActiveScript...\nScript stopped.");
}

} // namespace
