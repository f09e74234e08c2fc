// The main window of a logged-in user and the script editor it opens, with
// helpers to select scripts in the tree, activate the editor and type into it.
#pragma once

#include "tests/app/WindowFixture.h"

#include "authoring/Script.h"
#include "authoring/ScriptDebugView.h"
#include "authoring/ScriptEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace quillo::test {

class EditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        HostMode = 0;
        login("alice");
        openWindow();
        writeFile(GenericDir + "Template.nbs", "program Template;\r\nbegin\r\nend.\r\n");
        writeFile(userDir() + "a.nbs", "program a;\r\nbegin\r\n  Writeln('a');\r\nend.\r\n");
        writeFile(userDir() + "b.nbl", "program b;\r\nbegin\r\n  Writeln('b');\r\nend.\r\n");
        window->tvQuillo->BuildScriptTree(CurrentUser);
        editor().debugger().Abort();
        editor().debugger().ClearBreakpoints(host().SynEditor->lines());
        host().ScriptFileName.clear();
    }
    void TearDown() override
    {
        HostMode = 0;
        editor().debugger().Abort();
        host().Modified = false;
        editor().hide();
        WindowTest::TearDown();
    }

    authoring::TScriptEditor& editor() { return authoring::ScriptEditor(); }
    authoring::TScriptForm& host() { return authoring::ScriptForm(); }
    QsciScintilla* text() { return host().SynEditor; }
    QAction* item(const char* name) { return editor().findChild<QAction*>(name); }

    // Selects a node in the main window's tree and opens the editor on it,
    // as the Script button does.
    void openOn(const QString& node)
    {
        ASSERT_TRUE(window->tvQuillo->SelectNodeByText(node)) << node.toStdString();
        window->action("ScriptAction")->trigger();
        activateEditor();
    }
    // The user comes back to the editor from the main window.
    void activateEditor()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        editor().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor()));
        text()->setFocus();
    }
    // Puts the caret at the start of a 1-based line.
    void caretTo(int line, int column = 1) { text()->setCursorPosition(line - 1, column - 1); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(text(), Qt::Key(k), m); }
    QString fileText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("(missing)");
    }
    void setScript(const QString& text)
    {
        host().setEditorLines(text.split('\n'));
        host().Modified = false;
    }
};

} // namespace quillo::test
