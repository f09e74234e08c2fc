/*
 * The script editor window: a QScintilla editor above a read-only message pane, with menus for
 * files, running and options. A run takes one of two paths, chosen by State.runKind(). An
 * in-program run executes a ScriptRun on worker_, and the result comes back to the GUI thread
 * through a queued finishRun. A host run starts wscript as a QProcess and ends in finishHostRun.
 * While either is active, running() is true and setRunning swaps which actions are enabled.
 * Closing during a run only sets closePending_ and stops the run; the finish handler then calls
 * close() again.
 */
#include "activescript/MainForm.h"

#include "activescript/LinkedObjects.h"
#include "platform/ProgramFolder.h"
#include "platform/Prompts.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

#include <QActionGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "activescript/VBScriptLexer.h"

namespace activescript {

namespace {

const char* const kCaption = "Quillo ActiveScript";

// Every line starts with an apostrophe, so the welcome text is a VBScript comment and can be run
// as it stands.
const char* const kIntroduction = "' Quillo ActiveScript\n"
                                  "'\n"
                                  "' Write and run VBScript and JScript files here.\n"
                                  "'\n"
                                  "' Script > New starts a script, Script > Open loads a .vbs, .js or .jse\n"
                                  "' file; Run (F9) runs it, Stop (Escape) ends a run that does not end.\n"
                                  "'\n"
                                  "' Options chooses how a script runs:\n"
                                  "'  - Use ActiveScript runs it inside this program with the suite's own\n"
                                  "'    VBScript engine or the JavaScript engine; the script sees App\n"
                                  "'    (App.GetExeName, App.ShowMessage text).\n"
                                  "'  - Use WSH runs the saved file with the script host program (wscript),\n"
                                  "'    which offers WScript, Scripting.FileSystemObject and WScript.Shell.\n"
                                  "'\n"
                                  "' Errors of a run appear below as [Error] (line:character): description.\n";

// 13 and 12 pixels at 96 dots per inch; Scintilla takes fonts in points.
QFont editorFont(int points)
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(points);
    return f;
}

} // namespace

// Both lexers are created once and parented to the window; setStyler only swaps which one the
// editor uses.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(696, 480);
    // Read only when runWithHost starts the process, so the path can be changed before any run.
    ScriptHost = quillo::ProgramDir() + QStringLiteral("wscript");

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(3);
    AdvMoScript = new QsciScintilla(splitter);
    AdvMoScript->setObjectName(QStringLiteral("AdvMoScript"));
    AdvMoScript->setUtf8(true);
    AdvMoScript->setFont(editorFont(10));
    AdvMoScript->setMarginType(0, QsciScintilla::NumberMargin);
    AdvMoScript->setMarginWidth(0, 30);
    AdvMoScript->setTabWidth(4);
    basicStyler_ = new VBScriptLexer(this);
    basicStyler_->setObjectName(QStringLiteral("AdvBasicMemoStyler"));
    jsStyler_ = new QsciLexerJavaScript(this);
    jsStyler_->setObjectName(QStringLiteral("AdvJSMemoStyler"));
    jsStyler_->setFont(editorFont(10));
    // Set before setText so that the introduction is styled as VBScript.
    setStyler(Language::VBScript);
    AdvMoScript->setText(QString::fromLatin1(kIntroduction));

    Memo2 = new QPlainTextEdit(splitter);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setFont(editorFont(9));
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Extra height goes to the editor; the pane keeps its initial 70 pixels.
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({410, 70});
    setCentralWidget(splitter);
    buildMenus();
    // Scintilla keeps Escape for itself; during a run it is Stop's.
    AdvMoScript->installEventFilter(this);
    // Filtered as well, so Escape reaches Stop even when the message pane has focus.
    Memo2->installEventFilter(this);

    // Centering is skipped when there is no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Teardown order matters. Disconnecting first keeps finished from calling finishHostRun on a
// half-destroyed window. The run must be stopped before join, or join would wait for a script that
// never ends. Temp files are removed last.
TMainForm::~TMainForm()
{
    if (host_) {
        host_->disconnect(this);
        host_->kill();
        host_->waitForFinished();
    }
    if (current_)
        current_->stop();
    if (worker_.joinable())
        worker_.join();
    State.removeTempFiles();
}

void TMainForm::buildMenus()
{
    // A null menu puts the action straight on the menu bar, as Run and Stop are. A null slot
    // leaves the connection to the caller.
    auto action = [this](QMenu* menu, const char* name, const QString& text, void (TMainForm::*slot)()) {
        QAction* a = menu ? menu->addAction(text) : menuBar()->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* script = menuBar()->addMenu(tr("&Script"));
    script->setObjectName(QStringLiteral("Load1"));
    action(script, "mnuNewScript", tr("&New"), &TMainForm::mnuNewScriptClick);
    action(script, "mnuOpenScript", tr("&Open"), &TMainForm::mnuOpenScriptClick);
    action(script, "mnuSave", tr("S&ave"), &TMainForm::mnuSaveClick)->setShortcut(Qt::Key_F2);
    action(script, "mnuSaveAs", tr("Sa&ve As..."), &TMainForm::mnuSaveAsClick);
    script->addSeparator();
    // Exit goes through close(), so closeEvent's handling of a running script applies.
    connect(action(script, "mnuExit", tr("E&xit"), nullptr), &QAction::triggered, this, &QWidget::close);
    run_ = action(nullptr, "mnuRun", tr("&Run"), &TMainForm::mnuRunClick);
    run_->setShortcut(Qt::Key_F9);
    stop_ = action(nullptr, "mnuStop", tr("S&top"), &TMainForm::mnuStopClick);
    stop_->setShortcut(Qt::Key_Escape);
    stop_->setEnabled(false);
    QMenu* options = menuBar()->addMenu(tr("&Options"));
    options->setObjectName(QStringLiteral("Options1"));
    // A QActionGroup is exclusive by default, so exactly one of the two modes stays checked. Each
    // mode writes State.UseWSH only when triggered.
    auto* mode = new QActionGroup(this);
    QAction* wsh = action(options, "mnuWSH", tr("Use WSH"), nullptr);
    QAction* active = action(options, "mnuActiveScript", tr("Use ActiveScript"), nullptr);
    for (QAction* a : {wsh, active}) {
        a->setCheckable(true);
        mode->addAction(a);
    }
    active->setChecked(true);
    connect(wsh, &QAction::triggered, this, [this] { State.UseWSH = true; });
    connect(active, &QAction::triggered, this, [this] { State.UseWSH = false; });
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    // A modal dialog on the stack; its layout and widgets are its children and go with it when
    // exec returns.
    connect(action(help, "mnuAbout", tr("&About..."), nullptr), &QAction::triggered, this, [this] {
        QDialog about(this);
        about.setObjectName(QStringLiteral("AboutForm"));
        about.setWindowTitle(tr("About Quillo ActiveScript"));
        auto* layout = new QVBoxLayout(&about);
        auto* text = new QTextBrowser(&about);
        text->setPlainText(tr("Quillo ActiveScript runs VBScript with the suite's own engine and JScript with "
                              "Qt's JavaScript engine, inside the program or through the wscript script host."));
        layout->addWidget(text);
        auto* close = new QPushButton(tr("&Close"), &about);
        connect(close, &QPushButton::clicked, &about, &QDialog::accept);
        layout->addWidget(close);
        about.exec();
    });
}

// Called at construction, after a file opens and before each in-program run. The line-number
// margin width is reapplied after each lexer change.
void TMainForm::setStyler(Language language)
{
    AdvMoScript->setLexer(language == Language::JScript ? jsStyler_ : basicStyler_);
    AdvMoScript->setMarginWidth(0, 30);
}

void TMainForm::appendMessage(const QString& text)
{
    Memo2->appendPlainText(text);
}

void TMainForm::mnuNewScriptClick()
{
    State.IsNewScript = true;
    State.CurrentFile.clear();
    // Nine newlines give ten empty lines. CurrentFile is cleared, so Save falls through to Save
    // As.
    AdvMoScript->setText(QString(9, QLatin1Char('\n')));
    Memo2->clear();
    setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" - New Script"));
}

void TMainForm::mnuOpenScriptClick()
{
    const QString file = quillo::prompts().chooseOpenFile(tr("Open"), quillo::ProgramDir(), scriptFileFilter());
    if (!file.isEmpty())
        openScript(file);
}

bool TMainForm::openScript(const QString& file)
{
    QFile in(file);
    // Opening a directory read-only can succeed, so isOpen() chooses the message: "Is a directory"
    // after a successful open, errorString() otherwise. On failure State and the editor are left
    // unchanged.
    if (!in.open(QIODevice::ReadOnly) || QFileInfo(file).isDir()) {
        quillo::prompts().showMessage(
            tr("Cannot open file \"%1\". %2").arg(file, in.isOpen() ? tr("Is a directory") : in.errorString()),
            quillo::MessageKind::Error);
        return false;
    }
    // Absolute: a run with the script host starts in the file's folder.
    State.CurrentFile = QFileInfo(file).absoluteFilePath();
    // The language, and so the styler, is chosen from the file name.
    setStyler(scriptLanguage(file));
    AdvMoScript->setText(QString::fromUtf8(in.readAll()));
    setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" - ") + State.CurrentFile);
    Memo2->clear();
    State.IsNewScript = false;
    return true;
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed write
// leaves the old file as it was.
bool TMainForm::writeEditorTo(const QString& file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(AdvMoScript->text().toUtf8()) < 0 || !out.commit()) {
        quillo::prompts().showMessage(tr("Cannot write file \"%1\". %2").arg(file, out.errorString()),
                                      quillo::MessageKind::Error);
        return false;
    }
    return true;
}

void TMainForm::mnuSaveClick()
{
    if (State.CurrentFile.isEmpty())
        return mnuSaveAsClick();
    if (!writeEditorTo(State.CurrentFile))
        return;
    appendMessage(QStringLiteral("Saved script ") + State.CurrentFile);
    State.IsNewScript = false;
}

void TMainForm::mnuSaveAsClick()
{
    QString filter;
    const QString chosen =
        quillo::prompts().chooseSaveFile(tr("Save As"), quillo::ProgramDir(), scriptFileFilter(), &filter);
    if (chosen.isEmpty())
        return;
    // saveAsName builds the final path from the chosen name and the filter the user selected.
    const QString file = saveAsName(chosen, filter);
    if (!writeEditorTo(file))
        return;
    appendMessage(QStringLiteral("Saved script as ") + file);
    State.CurrentFile = file;
    setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" - ") + file);
    State.IsNewScript = false;
}

void TMainForm::mnuRunClick()
{
    // Guards against F9 during a run; setRunning also disables Run then.
    if (running())
        return;
    const ScriptEditorState::RunKind kind = State.runKind();
    if (kind == ScriptEditorState::RunKind::NoScript) {
        appendMessage(QStringLiteral("No script is currently open."));
        return;
    }
    Memo2->clear();
    // Any other run kind (WshTemp, or a saved file with Use WSH) goes to the script host.
    if (kind == ScriptEditorState::RunKind::InProgram)
        runInProgram();
    else
        runWithHost();
}

void TMainForm::runWithHost()
{
    // For a saved file the host runs the file as it is on disk; the editor text is not written.
    QString file = State.CurrentFile;
    // The editor text goes to a temp file without commit. Its path is recorded once in
    // RunTempFiles so that the close or the destructor removes it.
    if (State.runKind() == ScriptEditorState::RunKind::WshTemp) {
        file = ScriptEditorState::tempScriptPath();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(AdvMoScript->text().toUtf8()) < 0) {
            appendMessage(QStringLiteral("Error: ") + out.errorString());
            return;
        }
        if (!State.RunTempFiles.contains(file))
            State.RunTempFiles << file;
    }
    appendMessage(QStringLiteral("Executed using WSH..."));
    // Interactive: Echo and message boxes of the script appear as dialogs; what the
    // host prints (its error lines) comes to the pane.
    host_ = new QProcess(this);
    // With merged channels, the host's error output also arrives through readyReadStandardOutput.
    host_->setProcessChannelMode(QProcess::MergedChannels);
    host_->setWorkingDirectory(QFileInfo(file).absolutePath());
    // Qt's own warnings of the host (its runtime folder, fonts) are not the script's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString rules = env.value(QStringLiteral("QT_LOGGING_RULES"));
    // The rule is appended to any rules already set. For example, "a=true" becomes
    // "a=true;default.warning=false", and an unset variable becomes just "default.warning=false".
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               (rules.isEmpty() ? QString() : rules + QLatin1Char(';')) + QStringLiteral("default.warning=false"));
    host_->setProcessEnvironment(env);
    // Only complete lines are read here; an unterminated last line waits for finishHostRun's
    // readAll. chopped(1) removes the '\n'.
    connect(host_, &QProcess::readyReadStandardOutput, this, [this] {
        while (host_->canReadLine())
            appendMessage(QString::fromUtf8(host_->readLine()).chopped(1));
    });
    connect(host_, &QProcess::finished, this, &TMainForm::finishHostRun);
    // A failed start may not emit finished, so this path also ends the run. finishHostRun's null
    // check turns a second call into a no-op.
    connect(host_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishHostRun();
    });
    // running() is already true through host_; setRunning only updates the actions before the
    // start.
    setRunning(true);
    host_->start(ScriptHost, {QStringLiteral("//I"), file});
}

void TMainForm::finishHostRun()
{
    // host_ is cleared first, so running() becomes false and any later call for the same process
    // returns at once.
    QProcess* host = host_;
    if (!host)
        return;
    host_ = nullptr;
    host->disconnect(this);
    if (host->error() == QProcess::FailedToStart) {
        appendMessage(tr("Cannot start %1: %2").arg(ScriptHost, host->errorString()));
    } else {
        // Picks up output that did not end in a newline, which the line reader left behind.
        const QString rest = QString::fromUtf8(host->readAll());
        if (!rest.isEmpty())
            appendMessage(rest.endsWith(QLatin1Char('\n')) ? rest.chopped(1) : rest);
        // A process killed by Stop ends with CrashExit, so this reports it as stopped.
        if (host->exitStatus() == QProcess::CrashExit)
            appendMessage(QStringLiteral("Script stopped."));
    }
    // deleteLater, because this may run inside one of the process's own signals.
    host->deleteLater();
    setRunning(false);
    emit runFinished();
    // A close that arrived during the run was ignored; this repeats it, and closeEvent now
    // accepts.
    if (closePending_)
        close();
}

void TMainForm::runInProgram()
{
    const Language language = State.language();
    setStyler(language);
    appendMessage(QStringLiteral("Executed using ActiveScript..."));
    // App, CreateObject's objects, MsgBox and InputBox ask through the window's prompts.
    useLinkedHostObjects();
    current_ = std::make_unique<ScriptRun>(language, NamedObjects {{"App", createAppObject()}});
    // The source is copied into a std::string and captured by value, so the worker thread never
    // touches the editor.
    const std::string source = AdvMoScript->text().toUtf8().toStdString();
    setRunning(true);
    // A raw pointer is enough: current_ is reset only after the worker is joined, in finishRun or
    // in the destructor.
    ScriptRun* run = current_.get();
    worker_ = std::thread([this, run, source] {
        const RunResult result = run->run(source);
        // The queued call runs finishRun on the GUI thread, with the result passed as a copy.
        QMetaObject::invokeMethod(
            this, [this, result] { finishRun(result); }, Qt::QueuedConnection);
    });
}

void TMainForm::finishRun(const RunResult& result)
{
    // The worker has already posted this call and is ending, so the join returns quickly. The join
    // must come before the reset, which destroys the ScriptRun the thread used.
    if (worker_.joinable())
        worker_.join();
    current_.reset();
    setRunning(false);
    // A run that ended normally adds no line.
    if (result.outcome == RunResult::Error)
        appendMessage(scriptErrorLine(result.line, result.column, QString::fromStdString(result.description)));
    else if (result.outcome == RunResult::Stopped)
        appendMessage(QStringLiteral("Script stopped."));
    emit runFinished();
    if (closePending_)
        close();
}

// Stops whichever kind of run is active. Its messages and the return to idle come through
// finishRun or finishHostRun.
void TMainForm::mnuStopClick()
{
    if (current_)
        current_->stop();
    if (host_)
        host_->kill();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Scintilla accepts ShortcutOverride for Escape and would swallow it. Filtering the event out
    // while Stop is enabled lets the Escape shortcut fire. At other times Escape goes on to the
    // editor.
    if (event->type() == QEvent::ShortcutOverride && stop_->isEnabled() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->ignore(); // left to the shortcut
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::setRunning(bool on)
{
    run_->setEnabled(!on);
    stop_->setEnabled(on);
    // New and Open are found by object name, since no member holds them. Save and Save As stay
    // enabled during a run.
    for (const char* name : {"mnuNewScript", "mnuOpenScript"})
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name)))
            a->setEnabled(!on);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A run's message box may be waiting for this thread: stop it and close once it has ended.
    if (running()) {
        closePending_ = true;
        mnuStopClick();
        event->ignore();
        return;
    }
    // Reached only when no run is active, so no temp file is still in use by the host.
    State.removeTempFiles();
    event->accept();
}

} // namespace activescript
