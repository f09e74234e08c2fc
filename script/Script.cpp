#include "Script.h"

#include "RunReport.h"
#include "ScriptText.h"

#include "Settings.h"
#include "HostClasses.h"
#include "KeyboardFunctions.h"
#include "Lang.h"
#include "PageDialogs.h"
#include "Prompts.h"
#include "Registration.h"
#include "Session.h"
#include "SystemFunctions.h"
#include "DevToolsBrowser.h"
#include "DevToolsDriver.h"
#include "PageDriver.h"
#include "Waiter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace quillo::script {

namespace {

TScriptForm* g_scriptForm = nullptr;


// The address's file-name part: the text after its last "\" or ":", and for a
// local file (the function page's links) also after its last "/".
QString addressFileName(const QString& address)
{
    qsizetype cut = std::max(address.lastIndexOf(QLatin1Char('\\')), address.lastIndexOf(QLatin1Char(':')));
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        cut = std::max(cut, address.lastIndexOf(QLatin1Char('/')));
    return address.mid(cut + 1);
}

// The lines of a text file: "\r\n" or "\n" ends a line; a final line end adds no line.
QStringList readScriptFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(toScript(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString())));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(toScript(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString())));
    QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

} // namespace

QString NodeToPath(const QStringList& captionsUp)
{
    if (captionsUp.isEmpty())
        return {};
    if (captionsUp.size() == 1)
        return UserDir + captionsUp.first();
    // The root decides the folder; every caption below it names a folder or the
    // file, also one captioned "Generic" or like the user.
    QStringList below = captionsUp.mid(0, captionsUp.size() - 1);
    std::reverse(below.begin(), below.end());
    const bool generic = captionsUp.last() == QLatin1String("Generic");
    return (generic ? GenericDir : UserDir) + below.join(QLatin1Char('/'));
}

QString FindStartAddress(const QStringList& lines)
{
    static const QString marker = QStringLiteral("NAVIGATE('");
    QString address;
    for (const QString& line : lines) {
        const qsizetype at = line.toUpper().indexOf(marker);
        if (at < 0)
            continue;
        const qsizetype start = at + marker.size();
        const qsizetype end = line.indexOf(QStringLiteral("')"));
        address = end >= start ? line.mid(start, end - start) : QString();
    }
    return address;
}

QUrl ScriptAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1String("./")) ||
        trimmed.startsWith(QLatin1String("../")))
        return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(trimmed)));
    if (trimmed.startsWith(QLatin1String("~/")))
        return QUrl::fromLocalFile(QDir::home().absoluteFilePath(trimmed.mid(2)));
    // "localhost:8080/x" would read as the scheme "localhost".
    static const QRegularExpression hostAndPort(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]+(/|\\?|#|$)"));
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (url.scheme().size() > 1 && !hostAndPort.match(trimmed).hasMatch())
        return url;
    return QUrl::fromUserInput(trimmed);
}

QStringList TemplateLines()
{
    return {
        QStringLiteral("program Template;"),
        QString(),
        QStringLiteral("{ This is a callback procedure that gets triggered"),
        QStringLiteral("  when the document in the browser is completely loaded."),
        QStringLiteral("  You would typically want to fill in the web form fields"),
        QStringLiteral("  here, & click checkboxes or buttons. }"),
        QStringLiteral("procedure OnDocumentComplete(URL : string);"),
        QStringLiteral("begin"),
        QStringLiteral("  // ... add your code here"),
        QStringLiteral("end;"),
        QString(),
        QStringLiteral("begin"),
        QString(),
        QStringLiteral("end."),
        QString(),
        QStringLiteral("           "),
    };
}

struct TScriptForm::Objects {
    explicit Objects(TScriptForm* form)
        : self(form), memo1(form->SynEditor), memo2(form->Memo2, [form](const QString& line) { form->trace(line); })
    {
    }
    FormObject self;
    MemoObject memo1;
    MemoObject memo2;
    ApplicationObject application;
};

TScriptForm::TScriptForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScriptForm"));
    setWindowTitle(QStringLiteral("Quillo Script Editor"));
    RoutePageDialogsToPrompts();
    SynEditor = new QPlainTextEdit(this);
    SynEditor->setObjectName(QStringLiteral("SynEditor"));
    SynEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    SynEditor->setFont(fixed);
    Memo2->setFont(fixed);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(SynEditor);
    splitter->addWidget(Memo2);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(800, 600);
    connect(SynEditor, &QPlainTextEdit::textChanged, this, [this] { Modified = true; });

    m_objects = std::make_unique<Objects>(this);
    RegisterHostClasses(PSScript);
    RegisterHostClasses(ScriptDebugger);
    PSScript.OnCompile = [this](pascal::Engine& e) { RegisterLibrary(e, *this, EngineRole::Normal); };
    PSScript.OnExecute = [this](pascal::Engine& e) {
        e.SetVarToInstance("Self", &m_objects->self);
        e.SetVarToInstance("Memo1", &m_objects->memo1);
        e.SetVarToInstance("Memo2", &m_objects->memo2);
    };
    ScriptDebugger.OnCompile = [this](pascal::Engine& e) { RegisterLibrary(e, *this, EngineRole::Debugger); };
    ScriptDebugger.OnExecute = [this](pascal::Engine& e) {
        e.SetVarToInstance("Self", &m_objects->self);
        e.SetVarToInstance("Application", &m_objects->application);
        trace(QStringLiteral("Start debug..."));
    };

    // The stand-alone browser as the settings store describes it.
    const BrowserSettings settings = LoadBrowserSettings();
    if (!settings.binary.isEmpty())
        m_chromiumConfig.binary = settings.binary;
    if (settings.port >= 0 && settings.port <= 65535)
        m_chromiumConfig.port = quint16(settings.port);
    if (!settings.profile.isEmpty())
        m_chromiumConfig.profileDir = settings.profile;

    if (!g_scriptForm)
        g_scriptForm = this;

    setEditorLines(TemplateLines());
    Modified = false;
    CompileScript();
}

TScriptForm::~TScriptForm()
{
    for (const QMetaObject::Connection& c : std::as_const(m_eventConnections))
        disconnect(c);
    CloseExternalBrowsers();
    JoinKeyboardWorkers();
    if (g_scriptForm == this)
        g_scriptForm = nullptr;
}

QStringList TScriptForm::outputLines() const
{
    const QString text = Memo2->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList TScriptForm::editorLines() const
{
    QStringList lines;
    for (QTextBlock b = SynEditor->document()->begin(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines;
}

void TScriptForm::setEditorLines(const QStringList& lines)
{
    SynEditor->setPlainText(lines.join(QLatin1Char('\n')));
}

void TScriptForm::trace(const QString& line)
{
    Memo2->appendPlainText(line);
    emit traced(line);
}

void TScriptForm::clearOutput()
{
    Memo2->clear();
}

void TScriptForm::placeCaret(int charPos)
{
    if (charPos < 0)
        return;
    // The engine counts bytes of the lines joined by "\n"; the editor counts characters.
    const QByteArray text = editorLines().join(QLatin1Char('\n')).toUtf8();
    const int chars = int(QString::fromUtf8(text.left(charPos)).size());
    QTextCursor cursor = SynEditor->textCursor();
    cursor.setPosition(std::min(chars, SynEditor->document()->characterCount() - 1));
    SynEditor->setTextCursor(cursor);
}

void TScriptForm::LoadSelectedScript(ScriptTreeView* tree, int index)
{
    const QStringList captions = tree->selectedNodeCaptions(index);
    QString path;
    if (captions.size() > 1) {
        path = NodeToPath(captions);
        setWindowTitle(QStringLiteral("Quillo Script Editor - ") + captions.first());
    } else {
        path = GenericDir + QStringLiteral("Template.nbs");
    }
    LoadScriptFile(path);
}

void TScriptForm::LoadScriptFile(const QString& path)
{
    CurrentScriptPath = path;
    ScriptFileName = path;
    const QStringList lines = readScriptFile(path);
    setEditorLines(lines);
    clearOutput();
    Modified = false;
}

// "file(row,col): what" for a message; the script's own file when the engine
// names none of its own.
QString TScriptForm::placeText(const std::string& file, int row, int col, const char* kind,
                               const std::string& text) const
{
    std::string name = file;
    if (name.empty() || name == "Unnamed")
        name = toScript(ScriptFileName.isEmpty() ? QStringLiteral("script") : QFileInfo(ScriptFileName).fileName());
    return fromScript(run::ErrorLine(name, row, col, kind, text));
}

bool TScriptForm::CompileScript()
{
    clearOutput();
    ScriptDebugger.SetScript({});
    std::vector<std::string> lines;
    for (const QString& line : editorLines())
        lines.push_back(toScript(line));
    PSScript.SetScript(std::move(lines));
    trace(TranslateText(QStringLiteral("SCRIPT_MSG_COMPILING")));
    const bool ok = PSScript.Compile();
    bool caretPlaced = false;
    for (const pascal::CompilerMessage& m : PSScript.CompilerMessages()) {
        trace(QStringLiteral("Compiler: ") + fromScript(m.text));
        if (m.isError()) {
            emit errorPlaced(placeText(m.file, m.row, m.col, "Error", m.text));
            if (!caretPlaced) {
                placeCaret(m.pos);
                caretPlaced = true;
            }
        }
    }
    trace(TranslateText(ok ? QStringLiteral("SCRIPT_MSG_COMPILED_SUCCESSFULLY")
                           : QStringLiteral("SCRIPT_MSG_COMPILATION_FAILED")));
    return ok;
}

bool TScriptForm::ExecuteScript()
{
    const bool ok = PSScript.Execute();
    if (ok) {
        trace(TranslateText(QStringLiteral("SCRIPT_MSG_SUCCESSFULLY_EXEC")));
        return true;
    }
    const pascal::RuntimeErrorInfo& e = PSScript.ExecError();
    if (e.row > 0)
        emit errorPlaced(placeText(e.file, e.row, e.col, "Runtime error", e.text));
    placeCaret(e.charPos);
    // A stopped run has no place to name.
    if (e.procNo < 0)
        trace(fromScript(e.text));
    else
        trace(fromScript(e.text) + QStringLiteral(" at ") + QString::number(e.procNo) + QLatin1Char('.') +
              QString::number(e.bytecodePos));
    return false;
}

bool TScriptForm::StopWaitingRun()
{
    if (!PSScript.Running())
        return false;
    PSScript.Stop();
    EndScriptWaits();
    return true;
}

void TScriptForm::RunSelectedScript(bool resetBrowser)
{
    if (!ScriptTree || ScriptTree->selectedCount() != 1)
        return;
    if (StopWaitingRun()) {
        QTimer::singleShot(50, this, [this, resetBrowser] { RunSelectedScript(resetBrowser); });
        return;
    }
    m_state.RunIndex = 0;
    try {
        LoadSelectedScript(ScriptTree, 0);
    } catch (...) {
        m_state.RunIndex = -1;
        throw;
    }
    m_state.RunIndex = -1;
    if (!CompileScript())
        return;
    if (resetBrowser)
        m_state.ExecuteBrowser = ebEmbedded;
    ExecuteScript();
}

bool TScriptForm::CompileAndRunLines(const QStringList& lines)
{
    setEditorLines(lines);
    clearOutput();
    if (CompileScript()) {
        ExecuteScript();
        return true;
    }
    prompts().showMessage(TranslateText(QStringLiteral("WEB_RECORDER_MSG_COMPILATION_ERROR")), MessageKind::Error);
    return false;
}

void TScriptForm::DocumentCompleted(const QString& address)
{
    bool normal = false;
    for (const std::string& line : PSScript.Script())
        if (line.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
            normal = true;
            break;
        }
    callOnDocumentComplete(normal ? PSScript : ScriptDebugger, address);
}

void TScriptForm::callOnDocumentComplete(pascal::Engine& engine, const QString& address)
{
    // A stopped run that has not unwound yet gets no more page loads.
    if (engine.Stopping())
        return;
    try {
        engine.ExecuteFunction({pascal::ScriptValue::string(toScript(address))}, "OnDocumentComplete");
    } catch (const pascal::ScriptError& e) {
        if (engine.Stopping())
            return; // stopped while it ran: the stop is no error of the page load
        if (e.info().row > 0)
            emit errorPlaced(placeText(e.info().file, e.info().row, e.info().col, "Runtime error", e.info().text));
        throw;
    } catch (...) {
        // The engine ends a stopped nested call with its own signal, meant for
        // the run it is nested in; that run stops when its wait returns, and
        // nothing may leave through the event loop that delivered this load.
        if (engine.Stopping())
            return;
        throw;
    }
}

bool TScriptForm::CheckFunctionLink(const QString& address, bool resetBrowser)
{
    if (FunctionAddresses.isEmpty())
        return false;
    const QString name = addressFileName(address);
    if (!FunctionAddresses.contains(name, Qt::CaseInsensitive))
        return false;
    m_state.SelectedFunction = name;
    RunSelectedScript(resetBrowser);
    return true;
}

void TScriptForm::onExternalDocumentComplete(const QString& address, bool top)
{
    try {
        callOnDocumentComplete(PSScript, address);
    } catch (const std::exception& e) {
        const QString text = fromScript(e.what());
        emit externalDocumentCompleted(address, top);
        prompts().showMessage(text, MessageKind::Error);
        emit pageLoadFailed(text);
        return;
    }
    emit externalDocumentCompleted(address, top);
    CheckFunctionLink(address, false);
}

browser::PageDriver* TScriptForm::documentPage()
{
    if (m_state.ExecuteBrowser == ebExternal)
        return ExternalDocument() ? m_externalBrowser.data() : nullptr;
    return m_scriptBrowser;
}

browser::PageDriver* TScriptForm::navigationPage()
{
    return m_state.ExecuteBrowser == ebExternal ? m_externalBrowser.data() : m_scriptBrowser.data();
}

pascal::Engine& TScriptForm::engine()
{
    return m_currentEngine ? *m_currentEngine : PSScript;
}

void TScriptForm::EndScript()
{
    m_state.ScriptEnded = true;
    quillo::ScriptEnded = true;
    DebugLine = 0;
    if (ScriptDebugger.Running()) {
        ScriptDebugger.Stop();
        EndScriptWaits();
    }
    emit scriptEnded();
}

QList<browser::DevToolsBrowser*> TScriptForm::externalBrowserInstances() const
{
    QList<browser::DevToolsBrowser*> out;
    for (const auto& b : m_instances)
        if (b)
            out.append(b.data());
    return out;
}

void TScriptForm::addExternalBrowserInstance(browser::DevToolsBrowser* instance)
{
    m_instances.append(instance);
}

static void keep(std::unique_ptr<browser::DevToolsBrowser> b, QList<QPointer<browser::DevToolsBrowser>>& all,
                 std::vector<std::unique_ptr<browser::DevToolsBrowser>>& owned)
{
    all.append(b.get());
    owned.push_back(std::move(b));
}

browser::DevToolsBrowser* TScriptForm::connectExternalBrowser()
{
    if (!m_instances.empty() && m_instances.back() && m_instances.back()->isConnected())
        return m_instances.back();
    QString error;
    auto b = browser::DevToolsBrowser::connectOrLaunch(m_chromiumConfig, &error);
    if (!b)
        return nullptr;
    keep(std::move(b), m_instances, m_ownedInstances);
    return m_instances.back();
}

void TScriptForm::CloseExternalBrowsers()
{
    m_externalBrowser = nullptr;
    m_instances.clear();
    m_ownedInstances.clear(); // each ends its browser before its profile goes
    m_instanceProfiles.clear();
}

bool TScriptForm::StartExternalBrowserInstance()
{
    auto profile = std::make_unique<QTemporaryDir>();
    if (!profile->isValid())
        return false;
    browser::ChromiumConfig config = m_chromiumConfig;
    config.port = 0;
    config.profileDir = profile->path();
    QString error;
    auto b = browser::DevToolsBrowser::launch(config, &error);
    if (!b) {
        m_lastBrowserError = error;
        return false;
    }
    keep(std::move(b), m_instances, m_ownedInstances);
    m_instanceProfiles.push_back(std::move(profile));
    return true;
}

void TScriptForm::OpenInExternalBrowser(const QString& address)
{
    if (browser::DevToolsBrowser* b = connectExternalBrowser()) {
        QString error;
        const QUrl url = ScriptAddress(address);
        const QString id = b->openPage(url, &error);
        // Until the new window shows the address's document (not its first blank page).
        if (browser::DevToolsDriver* page = id.isEmpty() ? nullptr : b->attach(id, &error)) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < browser::kDefaultWaitMs) {
                const browser::AgentReply ping = browser::callAgentAndWait(*page, {{"op", "ping"}}, 2000);
                if (ping.ok && (url == QUrl(QStringLiteral("about:blank")) ||
                                ping.result.value("url").toString() != QLatin1String("about:blank")))
                    break;
                browser::await<bool>([](auto done) { QTimer::singleShot(50, [done] { done(true); }); });
            }
        }
    }
    AttachExternalBrowser();
}

void TScriptForm::AttachExternalBrowser()
{
    m_externalBrowser = nullptr;
    if (m_instances.empty()) {
        // The stand-alone browser the user may have started on the configured profile.
        const QUrl endpoint = browser::ChromiumProcess::readActivePort(m_chromiumConfig.profileDir);
        QString error;
        if (endpoint.isValid())
            if (auto b = browser::DevToolsBrowser::connectTo(endpoint, &error))
                keep(std::move(b), m_instances, m_ownedInstances);
    }
    for (const auto& instance : std::as_const(m_instances)) {
        if (!instance || !instance->isConnected())
            continue;
        for (const browser::PageTarget& target : instance->pageTargets()) {
            QString error;
            browser::DevToolsDriver* page = instance->attach(target.id, &error);
            if (!page)
                continue;
            m_externalBrowser = page;
            m_externalDocument = false;
            m_state.ExecuteBrowser = ebExternal;
            // A web document: the agent answers and the window shows a web address
            // (not one of the browser's own pages).
            const browser::AgentReply ping = browser::callAgentAndWait(*page, {{"op", "ping"}}, 5000);
            static const QStringList webSchemes = {"http", "https", "file", "about", "data"};
            m_externalDocument = ping.ok && webSchemes.contains(QUrl(ping.result.value("url").toString()).scheme());
            if (!page->property("quilloDocumentWatch").toBool()) {
                // The captured document is gone once the window loads another one.
                page->setProperty("quilloDocumentWatch", true);
                connect(page, &browser::PageDriver::beforeNavigate, this, [this, page](const QUrl&, bool top) {
                    if (top && m_externalBrowser == page)
                        m_externalDocument = false;
                });
            }
            if (m_externalDocument)
                connectExternalEvents(page);
        }
    }
}

void TScriptForm::setScriptBrowser(browser::PageDriver* page)
{
    if (page == m_scriptBrowser)
        return;
    disconnect(m_scriptBrowserFailures);
    m_scriptBrowser = page;
    if (page)
        m_scriptBrowserFailures =
            connect(page, &browser::PageDriver::loadFailed, this,
                    [this](const QUrl& url, const QString& reason) { emit pageNotLoaded(url.toString(), reason); });
}

void TScriptForm::connectExternalEvents(browser::PageDriver* page)
{
    for (const QMetaObject::Connection& c : std::as_const(m_eventConnections))
        disconnect(c);
    m_eventConnections.clear();
    m_eventsSource = page;
    m_eventConnections.append(connect(
        page, &browser::PageDriver::documentComplete, this,
        [this](const QUrl& url, bool top) { onExternalDocumentComplete(url.toString(), top); }, Qt::QueuedConnection));
    m_eventConnections.append(
        connect(page, &browser::PageDriver::loadFailed, this,
                [this](const QUrl& url, const QString& reason) { emit pageNotLoaded(url.toString(), reason); }));
    m_eventConnections.append(connect(page, &browser::PageDriver::quit, this, [this] {
        if (m_externalBrowser)
            m_externalBrowser->hideBar(QLatin1String(kPluginBarId));
    }));
    m_eventConnections.append(connect(page, &browser::PageDriver::newWindow, this, [this](const QUrl&) {
        if (HostMode == 1 && m_externalBrowser)
            m_externalBrowser->hideBar(QLatin1String(kPluginBarId));
    }));
}

bool TScriptForm::event(QEvent* e)
{
    if (int(e->type()) == kDeferredKeysEvent && HandleKeyboardEvent(*this, e))
        return true;
    return QWidget::event(e);
}

TScriptForm* ScriptFormIfCreated()
{
    return g_scriptForm;
}

TScriptForm& ScriptForm()
{
    if (!g_scriptForm) {
        new TScriptForm;
        qAddPostRoutine([] { delete g_scriptForm; });
    }
    return *g_scriptForm;
}

} // namespace quillo::script
