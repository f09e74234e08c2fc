// The script editor window (ScriptEditor.h).
#include "authoring/ScriptEditor.h"

#include "authoring/EditorRules.h"
#include "authoring/EditorView.h"
#include "authoring/FindDialog.h"
#include "authoring/ScriptDebugView.h"

#include "platform/AtomicFile.h"
#include "locale/Lang.h"
#include "platform/Prompts.h"
#include "authoring/Script.h"
#include "runhost/RunReport.h"
#include "functions/ScriptSource.h"
#include "core/Session.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <optional>

namespace quillo::authoring {

namespace {

// The process's single editor: only the first one constructed is registered, and its destructor
// unregisters it.
TScriptEditor* g_editor = nullptr;

// A squiggle indicator number distinct from the debug view's 8 and 9, so clearing errors leaves
// debug colours alone.
constexpr int kErrorIndicator = 10;

struct Caption {
    const char* name;
    const char* key;
};
// Object names paired with translation keys; TranslateCaptions tries a menu of that name first and
// then an action.
const Caption kCaptions[] = {
    {"mnuScript", "SCRIPT_MENU_SCRIPT"},
    {"mnuOpenScript", "SCRIPT_MENU_SCRIPT_OPEN"},
    {"mnuSave", "SCRIPT_MENU_SCRIPT_SAVE"},
    {"mnuSaveAs", "SCRIPT_MENU_SCRIPT_SAVE_AS"},
    {"mnuParameters", "MAIN_TOOLBAR_BUTTON_PARAM"},
    {"mnuExit", "SCRIPT_MENU_SCRIPT_EXIT"},
    {"mnuEdit", "SCRIPT_MENU_EDIT"},
    {"mnuUndo", "SCRIPT_MENU_EDIT_UNDO"},
    {"mnuCopy", "SCRIPT_MENU_EDIT_COPY"},
    {"mnuPaste", "SCRIPT_MENU_EDIT_PASTE"},
    {"mnuCut", "SCRIPT_MENU_EDIT_CUT"},
    {"mnuFind", "SCRIPT_MENU_EDIT_FIND"},
    {"mnuFindNext", "SCRIPT_MENU_EDIT_FIND_NEXT"},
    {"mnuSelectAll", "SCRIPT_MENU_EDIT_SELECT_ALL"},
    {"mnuAction", "SCRIPT_MENU_ACTION"},
    {"mnuActionCompile", "SCRIPT_MENU_ACTION_COMPILE"},
    {"mnuActionExecute", "SCRIPT_MENU_ACTION_EXECUTE"},
    {"mnuDebug", "SCRIPT_MENU_DEBUG"},
    {"mnuDRun", "SCRIPT_MENU_DEBUG_RUN"},
    {"mnuDStepInto", "SCRIPT_MENU_DEBUG_STEP_INTO"},
    {"mnuDStepOver", "SCRIPT_MENU_DEBUG_STEP_OVER"},
    {"mnuDAbort", "SCRIPT_MENU_DEBUG_ABORT"},
};

// Each button performs the menu item of the same name.
struct Button {
    const char* name;
    const char* item;
    QStyle::StandardPixmap icon;
};
// An entry with a null name adds a toolbar separator instead of a button.
const Button kButtons[] = {
    {"tbOpen", "mnuOpenScript", QStyle::SP_DialogOpenButton},
    {"tbSave", "mnuSave", QStyle::SP_DialogSaveButton},
    {"tbUndo", "mnuUndo", QStyle::SP_ArrowBack},
    {"tbCut", "mnuCut", QStyle::SP_DialogDiscardButton},
    {"tbCopy", "mnuCopy", QStyle::SP_FileDialogContentsView},
    {"tbPaste", "mnuPaste", QStyle::SP_FileDialogListView},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"tbRun", "mnuDRun", QStyle::SP_MediaPlay},
    {"tbStepInto", "mnuDStepInto", QStyle::SP_ArrowDown},
    {"tbStepOver", "mnuDStepOver", QStyle::SP_ArrowForward},
    {"tbAbort", "mnuDAbort", QStyle::SP_MediaStop},
};

} // namespace

// The window stays on top of other windows; the host form becomes its central widget until the
// destructor takes it back.
TScriptEditor::TScriptEditor(TScriptForm& host, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_host(host), m_session(host.runner())
{
    setObjectName(QStringLiteral("ScriptEditor"));
    setWindowTitle(QStringLiteral("Quillo Script Editor"));
    resize(733, 498);
    setCentralWidget(&m_host);
    m_host.show();
    QsciScintilla& editor = *m_host.SynEditor;
    SetupScriptEditor(editor);
    editor.indicatorDefine(QsciScintilla::SquiggleIndicator, kErrorIndicator);
    editor.setIndicatorForegroundColor(Qt::red, kErrorIndicator);
    QFont outputFont(QStringLiteral("Courier New"), 9);
    outputFont.setStyleHint(QFont::TypeWriter);
    m_host.Memo2->setFont(outputFont);
    // Gives the editor 400 and the output pane 56 in the first splitter found in the host.
    if (auto* splitter = m_host.findChild<QSplitter*>())
        splitter->setSizes({400, 56});

    ScriptStatusBar = new QLabel(this);
    ScriptStatusBar->setObjectName(QStringLiteral("ScriptStatusBar"));
    statusBar()->addWidget(ScriptStatusBar, 1);
    connect(&editor, &QsciScintilla::cursorPositionChanged, this, &TScriptEditor::updateCaretPanel);
    connect(&editor, &QsciScintilla::selectionChanged, this, &TScriptEditor::updateCaretPanel);
    // Fills the caret panel once before the caret has moved.
    updateCaretPanel();

    ScriptFindDialog = new TFindDialog(this);
    connect(ScriptFindDialog, &TFindDialog::find, this, &TScriptEditor::mnuFindNextClick);

    // Order matters: the toolbar and the debug view both look up actions by the names createMenus
    // gives them.
    createMenus();
    createToolBar();
    m_debugView = std::make_unique<ScriptDebugView>(*this, editor, m_session);
    // The session reports when a debug run starts or ends; the command set switches and the new
    // states go to the widgets at once.
    connect(&m_session, &DebugSession::controlsChanged, this, [this](bool debugRun) {
        if (debugRun)
            m_commands.EnterDebugRun();
        else
            m_commands.Restore();
        ApplyCommands();
    });
    // The host names the loaded script in its title; the window shows it.
    m_host.installEventFilter(this);
    // Any edit removes the error squiggle from every line, from (0, 0) to the start of the line
    // after the last.
    connect(&editor, &QsciScintilla::textChanged, this,
            [this] { m_host.SynEditor->clearIndicatorRange(0, 0, m_host.SynEditor->lines(), 0, kErrorIndicator); });

    if (!g_editor)
        g_editor = this;
}

// The debug view goes first, while the editor and session it refers to still exist.
TScriptEditor::~TScriptEditor()
{
    if (g_editor == this)
        g_editor = nullptr;
    m_debugView.reset();
    // The host outlives its window: the runner and the unattended runs stay.
    m_host.removeEventFilter(this);
    // Taking the host back stops QMainWindow from deleting it along with the window.
    takeCentralWidget();
    m_host.setParent(nullptr);
}

QAction* TScriptEditor::item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                             std::function<void()> command)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(key);
    // An empty command leaves the action unconnected; the debug items are connected later by
    // ScriptDebugView.
    if (command)
        connect(a, &QAction::triggered, this, std::move(command));
    return a;
}

void TScriptEditor::createMenus()
{
    menuBar()->setObjectName(QStringLiteral("ScriptMainMenu"));
    QsciScintilla* editor = m_host.SynEditor;
    const auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu* script = menu("mnuScript", QStringLiteral("&Script"));
    item(script, "mnuOpenScript", QStringLiteral("&Open"), {}, [this] { mnuOpenScriptClick(); });
    item(script, "mnuSave", QStringLiteral("S&ave"), Qt::Key_F2, [this] { mnuSaveClick(); });
    item(script, "mnuSaveAs", QStringLiteral("Sa&ve As..."), {}, [this] { mnuSaveAsClick(); });
    item(script, "mnuParameters", QStringLiteral("&Parameters..."), Qt::CTRL | Qt::Key_P, [this] {
        // Parameters does nothing until showParameters is set.
        if (showParameters)
            showParameters();
    });
    script->addSeparator();
    item(script, "mnuExit", QStringLiteral("E&xit"), {}, [this] { close(); });

    QMenu* edit = menu("mnuEdit", QStringLiteral("&Edit"));
    item(edit, "mnuUndo", QStringLiteral("&Undo"), Qt::CTRL | Qt::Key_Z, [editor] { editor->undo(); });
    edit->addSeparator();
    item(edit, "mnuCut", QStringLiteral("Cu&t"), Qt::CTRL | Qt::Key_X, [editor] { editor->cut(); });
    item(edit, "mnuCopy", QStringLiteral("&Copy"), Qt::CTRL | Qt::Key_C, [editor] { editor->copy(); });
    item(edit, "mnuPaste", QStringLiteral("&Paste"), Qt::CTRL | Qt::Key_V, [editor] { editor->paste(); });
    edit->addSeparator();
    item(edit, "mnuFind", QStringLiteral("&Find"), Qt::CTRL | Qt::Key_F, [this] { mnuFindClick(); });
    item(edit, "mnuFindNext", QStringLiteral("Find &Next"), Qt::Key_F3, [this] { mnuFindNextClick(); });
    edit->addSeparator();
    item(edit, "mnuSelectAll", QStringLiteral("Select &All"), Qt::CTRL | Qt::Key_A, [editor] { editor->selectAll(); });

    QMenu* action = menu("mnuAction", QStringLiteral("&Action"));
    item(action, "mnuActionCompile", QStringLiteral("&Compile"), Qt::CTRL | Qt::Key_F9,
         [this] { mnuActionCompileClick(); });
    item(action, "mnuActionExecute", QStringLiteral("E&xecute"), Qt::Key_F9, [this] { mnuActionExecuteClick(); });

    // The debug view connects the Debug menu's commands.
    QMenu* debug = menu("mnuDebug", QStringLiteral("&Debug"));
    item(debug, "mnuDRun", QStringLiteral("&Run"), Qt::Key_F6, {});
    item(debug, "mnuDStepInto", QStringLiteral("Step &Into"), Qt::Key_F7, {});
    item(debug, "mnuDStepOver", QStringLiteral("Step &Over"), Qt::Key_F8, {});
    item(debug, "mnuDAbort", QStringLiteral("&Abort"), Qt::CTRL | Qt::Key_F6, {});
}

void TScriptEditor::createToolBar()
{
    DebugToolbar = addToolBar(QStringLiteral("Debug"));
    DebugToolbar->setObjectName(QStringLiteral("DebugToolbar"));
    DebugToolbar->setMovable(false);
    // Every button forwards its clicked signal to its menu item's triggered signal, so it runs
    // whatever is connected to that item.
    for (const Button& b : kButtons) {
        if (!b.name) {
            DebugToolbar->addSeparator();
            continue;
        }
        auto* button = new QToolButton(DebugToolbar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoRaise(true);
        button->setIcon(style()->standardIcon(b.icon));
        // This lookup needs createMenus to have run; the name comes from the button's item field.
        QAction* menuItem = findChild<QAction*>(QString::fromLatin1(b.item));
        connect(button, &QToolButton::clicked, menuItem, &QAction::triggered);
        DebugToolbar->addWidget(button);
    }
}

void TScriptEditor::TranslateCaptions()
{
    m_host.setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_SCRIPT_EDITOR")));
    for (const Caption& c : kCaptions) {
        const QString name = QString::fromLatin1(c.name);
        const QString text = TranslateText(QString::fromLatin1(c.key));
        if (auto* m = findChild<QMenu*>(name))
            m->setTitle(text);
        else if (auto* a = findChild<QAction*>(name))
            a->setText(text);
    }
    for (const Button& b : kButtons)
        if (b.name) {
            // Tooltips are taken from the already translated item text with & removed, so "S&ave"
            // gives "Save"; this loop must follow the caption loop.
            QString hint = findChild<QAction*>(QString::fromLatin1(b.item))->text();
            findChild<QToolButton*>(QString::fromLatin1(b.name))->setToolTip(hint.remove(QLatin1Char('&')));
        }
}

void TScriptEditor::ApplyCommands()
{
    // An item is enabled only when it and its menu are both enabled; a name is resolved as a menu,
    // then an action, then a tool button.
    for (const QString& name : m_commands.names()) {
        bool on = m_commands.enabled(name);
        const QString menu = EditorCommands::MenuOf(name);
        if (!menu.isEmpty())
            on = on && m_commands.enabled(menu);
        if (auto* m = findChild<QMenu*>(name))
            m->menuAction()->setEnabled(on);
        else if (auto* a = findChild<QAction*>(name))
            a->setEnabled(on);
        else if (auto* b = findChild<QToolButton*>(name))
            b->setEnabled(on);
    }
}

void TScriptEditor::updateCaretPanel()
{
    int line = 0;
    int index = 0;
    m_host.SynEditor->getCursorPosition(&line, &index);
    // Shows the 0-based caret position as 1-based line and column.
    ScriptStatusBar->setText(CaretStatusText(line + 1, index + 1));
}

void TScriptEditor::writeScript(const QString& path)
{
    QStringList lines = m_host.editorLines();
    // Lines are joined with CRLF and one CRLF is appended, so ["a", "b"] is written as
    // "a\r\nb\r\n", in UTF-8 with mode 0644.
    writeSharedFileAtomically(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), 0644);
}

void TScriptEditor::mnuOpenScriptClick()
{
    const QString file = prompts().chooseOpenFile(QStringLiteral("Open"), OpenScriptFolder(), OpenScriptFilter());
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    const QStringList lines = script::ReadScriptFile(file); // a file that cannot be read changes nothing
    m_host.ScriptFileName = file;
    m_host.setEditorLines(lines);
    // Output from the previous script is cleared along with the new text.
    m_host.Memo2->clear();
}

void TScriptEditor::mnuSaveClick()
{
    // A window that never loaded a file has nowhere to save: ask for a name.
    if (m_host.ScriptFileName.isEmpty()) {
        mnuSaveAsClick();
        return;
    }
    writeScript(m_host.ScriptFileName);
    m_host.runner().trace(QStringLiteral("Script saved to ") + m_host.ScriptFileName);
    // The modified flag is cleared only after the write.
    m_host.Modified = false;
}

void TScriptEditor::mnuSaveAsClick()
{
    QString filter;
    const QString chosen =
        prompts().chooseSaveFile(QStringLiteral("Save As"), SaveScriptFolder(), SaveScriptFilters(), &filter);
    if (chosen.isEmpty())
        return;
    // The chosen filter's index decides the final file name.
    const QString file = SaveAsFileName(chosen, SaveFilterIndex(filter));
    writeScript(file);
    m_host.ScriptFileName = file;
    m_host.setWindowTitle(EditorCaption(file));
    m_host.runner().trace(QStringLiteral("Script saved as ") + file);
    m_host.Modified = false;
}

void TScriptEditor::mnuFindClick()
{
    const QRect g = frameGeometry();
    // Puts the dialog's top-left corner at the window's centre, rounding up: a width of 733 gives
    // an offset of 367.
    ScriptFindDialog->move(g.left() + (g.width() + 1) / 2, g.top() + (g.height() + 1) / 2);
    ScriptFindDialog->show();
    ScriptFindDialog->raise();
}

void TScriptEditor::mnuFindNextClick()
{
    const QString text = ScriptFindDialog->findText();
    const bool down = ScriptFindDialog->searchDown();
    QsciScintilla& editor = *m_host.SynEditor;
    bool found = false;
    if (!text.isEmpty()) {
        // Backwards starts before the selection, so that a repeat moves on.
        int line = -1;
        int index = -1;
        if (!down && editor.hasSelectedText()) {
            int lineTo = 0;
            int indexTo = 0;
            editor.getSelection(&line, &index, &lineTo, &indexTo);
        }
        // Plain text, no whole-word match, no wrap; case follows the dialog, direction follows
        // searchDown.
        found = editor.findFirst(text, false, ScriptFindDialog->matchCase(), false, false, down, line, index);
    }
    if (!found)
        prompts().showMessage(CannotFindText(text), MessageKind::Information);
}

bool TScriptEditor::mnuActionCompileClick()
{
    const bool ok = m_host.CompileScript();
    // The caret's line is taken as the error line and marked.
    if (!ok)
        markErrorLine();
    return ok;
}

void TScriptEditor::markErrorLine()
{
    int line = 0;
    int index = 0;
    m_host.SynEditor->getCursorPosition(&line, &index);
    m_host.SynEditor->fillIndicatorRange(line, 0, line, m_host.SynEditor->lineLength(line), kErrorIndicator);
    m_host.SynEditor->ensureLineVisible(line);
}

void TScriptEditor::mnuActionExecuteClick()
{
    // A RunIndex of -1 precedes every run started from the editor.
    m_host.state().RunIndex = -1;
    // The editor hands its text to the run host, which says how the run failed.
    std::optional<int> failure;
    // The connection exists only for the synchronous runEdited call; it is removed before failure,
    // which the lambda captures by reference, goes out of scope.
    const QMetaObject::Connection failures = connect(&m_host.runHost(), &script::RunHost::failed, this,
                                                     [&failure](int status, const QString&) { failure = status; });
    m_host.runHost().runEdited(m_host.editorLines(), script::RunBrowser::AsIs);
    disconnect(failures);
    // Only a compile failure marks a line; any failure stops before the window is minimized.
    if (failure == run::CompileError)
        markErrorLine();
    if (failure)
        return;
    // A successful run in the embedded browser minimizes the editor, unless it is already
    // minimized.
    if (m_host.state().ExecuteBrowser == script::ebEmbedded && !(windowState() & Qt::WindowMinimized))
        setWindowState(windowState() | Qt::WindowMinimized);
}

void TScriptEditor::ReloadSelectedScript()
{
    if (m_host.ScriptTree && m_host.ScriptTree->selectedCount() > 0)
        m_host.LoadSelectedScript(m_host.ScriptTree, 0);
    // Breakpoints are cleared even when no script is selected.
    m_session.ClearBreakpoints(m_host.SynEditor->lines());
}

void TScriptEditor::FormActivate()
{
    // A question below deactivates and activates the window again.
    if (m_activating)
        return;
    // The try block resets m_activating before passing an exception on, so later activations still
    // run.
    m_activating = true;
    try {
        script::ScriptTreeView* tree = m_host.ScriptTree;
        // Captions of the tree's selected nodes, or an empty list when there is no tree or no
        // selection.
        const QStringList selected = tree && tree->selectedCount() > 0 ? tree->selectedNodeCaptions(0) : QStringList();
        // A script that could not be read is not asked for again at every
        // activation (the error box's closing is one), only once selected anew.
        if (!m_session.debugRun() && !selected.isEmpty() && selected != m_unreadSelection &&
            SelectionNamesOtherScript(selected, m_host.ScriptFileName)) {
            // Unsaved changes are offered for saving before the other script replaces them.
            if (m_host.Modified && prompts().confirm(SaveChangesQuestion(m_host.ScriptFileName)))
                mnuSaveClick();
            // If ReloadSelectedScript throws, this selection stays recorded and the same selection
            // does not reload again.
            m_unreadSelection = selected;
            ReloadSelectedScript();
            m_unreadSelection.clear();
        }
    } catch (...) {
        m_activating = false;
        throw;
    }
    m_activating = false;
    // Command states are set on every activation, including ones that load nothing.
    m_commands.Activate(HostMode, m_session.debugRun());
    ApplyCommands();
}

bool TScriptEditor::event(QEvent* event)
{
    // Activation is handled before the base class processes the event.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

bool TScriptEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Copies the host's title to this window each time the host's title changes.
    if (watched == &m_host && event->type() == QEvent::WindowTitleChange)
        setWindowTitle(m_host.windowTitle());
    return QMainWindow::eventFilter(watched, event);
}

void TScriptEditor::showEvent(QShowEvent* event)
{
    // Centres the window on the primary screen the first time it is shown; later shows keep its
    // position.
    if (!m_placed) {
        m_placed = true;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // Captions are translated again and the modified flag cleared on every show.
    TranslateCaptions();
    m_host.Modified = false;
    QMainWindow::showEvent(event);
}

void TScriptEditor::closeEvent(QCloseEvent* event)
{
    // Only HostMode 0 asks; Cancel keeps the window open, Yes saves, and any other answer reloads
    // the selected script so the edits are dropped.
    if (m_host.Modified && HostMode == 0) {
        const Answer answer =
            prompts().ask(TranslateText(QStringLiteral("SCRIPT_MSG_SAVE_CHANGE_SCRIPT")), {}, Answer::Cancel);
        if (answer == Answer::Cancel) {
            event->ignore();
            return;
        }
        if (answer == Answer::Yes)
            mnuSaveClick();
        else
            ReloadSelectedScript();
    }
    // Any debug run is aborted when the window closes.
    m_session.Abort();
    event->accept();
}

TScriptEditor* ScriptEditorIfCreated()
{
    return g_editor;
}

void FreeScriptEditor()
{
    // The destructor resets g_editor to null, so the post routine's later delete does nothing.
    delete g_editor;
}

TScriptEditor& ScriptEditor()
{
    if (!g_editor) {
        // The constructor registers the new window in g_editor, so nothing is stored here.
        new TScriptEditor(ScriptForm());
        // The post routine deletes the editor when the application object is torn down.
        qAddPostRoutine([] { delete g_editor; });
    }
    return *g_editor;
}

} // namespace quillo::authoring
