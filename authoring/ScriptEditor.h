// The script editor window: the script window's editor and output pane (a
// view of the run host, Script.h) under the Script, Edit, Action and Debug menus, the debug
// toolbar and the caret's status panel. It opens, saves and finds in the
// script, compiles and runs it, follows the script selected in the tree when
// it becomes active and asks before changes are lost. The debugger's display
// and commands are ScriptDebugView; the rules below widgets are EditorRules,
// EditorCommands and DebugSession.
#pragma once

#include "authoring/DebugSession.h"
#include "authoring/EditorCommands.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace quillo::authoring {

class TScriptForm;
class ScriptDebugView;
class TFindDialog;

class TScriptEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit TScriptEditor(TScriptForm& host, QWidget* parent = nullptr);
    ~TScriptEditor() override;

    TScriptForm& host() { return m_host; }
    DebugSession& debugger() { return m_session; }
    ScriptDebugView& debugView() { return *m_debugView; }
    const EditorCommands& commands() const { return m_commands; }

    QToolBar* DebugToolbar;
    QLabel* ScriptStatusBar; // the status bar's one panel
    TFindDialog* ScriptFindDialog;

    // What Parameters shows (the parameter editor, which lives above this window).
    std::function<void()> showParameters;

    // The commands of the menus and buttons.
    void mnuOpenScriptClick();
    void mnuSaveClick();
    void mnuSaveAsClick();
    void mnuFindClick();
    void mnuFindNextClick();
    bool mnuActionCompileClick();
    void mnuActionExecuteClick();
    // Follows the tree's selection and sets the commands (also on every activation).
    void FormActivate();
    // The window's texts from the user-interface table.
    void TranslateCaptions();
    // Applies the command states to the menus, buttons and popup items.
    void ApplyCommands();
    // Reloads the tree's selected script and clears the breakpoints.
    void ReloadSelectedScript();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    QAction* item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                  std::function<void()> command);
    void updateCaretPanel();
    void writeScript(const QString& path);
    void markErrorLine();

    TScriptForm& m_host;
    DebugSession m_session;
    EditorCommands m_commands;
    std::unique_ptr<ScriptDebugView> m_debugView;
    bool m_activating = false;
    bool m_placed = false;
    QStringList m_unreadSelection; // the tree selection whose script could not be read
};

// The editor of the process over ScriptForm(), created hidden on first use.
TScriptEditor& ScriptEditor();
// The editor when one exists, else null.
TScriptEditor* ScriptEditorIfCreated();
// Deletes the editor; it goes before its host does.
void FreeScriptEditor();

} // namespace quillo::authoring
