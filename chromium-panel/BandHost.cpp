/*
 * Runs the plug-in host's side of the native-messaging channel. receive splits the incoming bytes
 * into messages with m_reader, checks the caller's origin and queues each message to handle, which
 * dispatches on its type. A login sets the user and session, builds the tree and asks the panel to
 * attach. The attached reply builds a DevToolsBrowser over a RelayTransport: its outgoing DevTools
 * messages go to the panel as cdp messages, and cdp messages from the panel are delivered back
 * into it. Tree commands act on m_tree or the process run host and then resend the tree and the
 * function links. Every reply goes through send.
 */
#include "chromium-panel/BandHost.h"

#include "platform/AtomicFile.h"
#include "browser/DevToolsBrowser.h"
#include "browser/DevToolsDriver.h"
#include "browser/DevToolsTransport.h"
#include "params/FieldText.h"
#include "chromium-panel/HostRegistration.h"
#include "locale/Lang.h"
#include "platform/Prompts.h"
#include "authoring/Script.h"
#include "runhost/RunHost.h"
#include "functions/ScriptSource.h"
#include "core/Session.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace quillo::band {

namespace {

// The commands that act on a node of the tree, given by its index.
const QStringList kTreeCommands = {"select",       "popup",        "execute", "view", "deleteScript",
                                   "createFolder", "deleteFolder", "refresh", "move", "function"};

// An output line goes to the panel cut to this many characters, so that its
// message stays within the browser's limit whatever it holds.
constexpr qsizetype kLongestOutputLine = 100000;

} // namespace

BandHost::BandHost(const QString& callerOrigin, Writer writer, QObject* parent)
    : QObject(parent), m_origin(callerOrigin), m_writer(std::move(writer))
{
}

// Clears the run host's ScriptTree only while it still points at this host's tree, so it cannot
// point at a destroyed model. The run host is only looked up, never created for this check.
BandHost::~BandHost()
{
    if (script::RunHost* host = script::ProcessRunHostIfCreated())
        if (host->runner().ScriptTree == &m_tree)
            host->runner().ScriptTree = nullptr;
}

// Attaches to the tab's first page target. Returns nullptr before an attachment or when the tab
// lists no page, and drops the attach error.
browser::PageDriver* BandHost::hostPage() const
{
    if (!m_tab || m_tab->pageTargets().isEmpty())
        return nullptr;
    QString error;
    return m_tab->attach(m_tab->pageTargets().first().id, &error);
}

// A reader error or a foreign origin refuses only that item, with an error reply, and the loop
// goes on with the rest. The origin is checked for every message, so a wrong caller gets one
// refusal per message.
void BandHost::receive(const QByteArray& bytes)
{
    for (const ChannelItem& item : m_reader.feed(bytes)) {
        if (!item.error.isEmpty()) {
            refuse(item.error);
            continue;
        }
        if (m_origin != ExtensionOrigin()) {
            refuse(QStringLiteral("the caller %1 may not use this host").arg(m_origin));
            continue;
        }
        // From the event loop: a command may wait (a window, a page), and the
        // messages behind it, the relayed replies among them, must still come in.
        QMetaObject::invokeMethod(
            this, [this, message = item.message] { handle(message); }, Qt::QueuedConnection);
    }
}

// Acts only once; later calls return at once. The queued step refuses each item the reader still
// holds with its error, closes the relay and then emits finished.
void BandHost::endOfInput()
{
    if (m_ended)
        return;
    m_ended = true;
    // Behind the commands that came before the end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const ChannelItem& item : m_reader.finish())
                refuse(item.error);
            if (m_relay)
                m_relay->close();
            emit finished();
        },
        Qt::QueuedConnection);
}

// An empty frame means the message was too large for the channel. A short error is then sent
// through send in its place. sent is emitted only for messages that were written.
void BandHost::send(const QJsonObject& message)
{
    const QByteArray framed = frameMessage(message);
    if (framed.isEmpty()) {
        send({{"type", "error"}, {"error", QStringLiteral("a reply was over the channel's limit")}});
        return;
    }
    m_writer(framed);
    emit sent(message);
}

void BandHost::refuse(const QString& why)
{
    send({{"type", "error"}, {"error", why}});
}

void BandHost::sendTree()
{
    QJsonObject message = m_tree.toJson();
    message.insert("type", "tree");
    send(message);
}

// Checks run in this order. attached and cdp need a login. detached, login and attachFailed are
// handled without one. Any other type must be a tree command, needs a login, and has its node
// selected first when it carries index. popup replies with the menu and returns without resending
// the tree.
void BandHost::handle(const QJsonObject& message)
{
    const QString type = message.value("type").toString();
    // Only a logged-in session drives a tab.
    if ((type == QLatin1String("attached") || type == QLatin1String("cdp")) && !m_loggedIn) {
        refuse(QStringLiteral("%1 needs a login first").arg(type));
        return;
    }
    if (type == QLatin1String("cdp")) {
        relayFromPanel(message.value("message").toObject());
        return;
    }
    if (type == QLatin1String("detached")) {
        // The tab closed or the user ended the debugging: the page is gone.
        relayFromPanel(
            {{"method", "Inspector.detached"}, {"params", QJsonObject {{"reason", message.value("reason")}}}});
        return;
    }
    if (type == QLatin1String("login")) {
        login();
        return;
    }
    if (type == QLatin1String("attached")) {
        attached(message);
        return;
    }
    if (type == QLatin1String("attachFailed")) {
        send({{"type", "status"}, {"text", message.value("error").toString()}});
        return;
    }
    if (!kTreeCommands.contains(type)) {
        refuse(QStringLiteral("unknown command: %1").arg(type.isEmpty() ? QStringLiteral("(none)") : type));
        return;
    }
    if (!m_loggedIn) {
        refuse(QStringLiteral("%1 needs a login first").arg(type));
        return;
    }
    // An index that is missing or not a number becomes -1, which select refuses. For example,
    // {type: execute, index: 3} selects node 3 and runs it, while a command without index keeps
    // the selection as it was.
    if (message.contains("index") && !m_tree.select(message.value("index").toInt(-1))) {
        refuse(QStringLiteral("%1: no node %2").arg(type).arg(message.value("index").toInt(-1)));
        return;
    }
    // A thrown std::exception goes to the user as a message, not to the panel, and the tree and
    // links are still resent below.
    try {
        if (type == QLatin1String("popup")) {
            const script::TreeMenuState menu = m_tree.popup();
            send({{"type", "menu"},
                  {"menu", QJsonObject {{"execute", menu.execute},
                                        {"view", menu.view},
                                        {"deleteScript", menu.deleteScript},
                                        {"deleteFolder", menu.deleteFolder}}}});
            return;
        }
        if (type == QLatin1String("select"))
            sendFunctionLinks();
        else if (type == QLatin1String("function"))
            followFunctionLink(message.value("address").toString());
        else if (type == QLatin1String("execute"))
            execute();
        else if (type == QLatin1String("view"))
            viewScript();
        else if (type == QLatin1String("deleteScript"))
            m_tree.deleteScript();
        else if (type == QLatin1String("createFolder"))
            m_tree.createFolder();
        else if (type == QLatin1String("deleteFolder"))
            m_tree.deleteFolder();
        else if (type == QLatin1String("refresh"))
            m_tree.refresh();
        else if (type == QLatin1String("move"))
            m_tree.moveSelectedTo(message.value("target").toInt(-1));
    } catch (const std::exception& e) {
        prompts().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    // A command that changed the tree may have changed the selection with it.
    if (type != QLatin1String("select") && type != QLatin1String("execute") && type != QLatin1String("function")) {
        sendTree();
        sendFunctionLinks();
    }
}

// FindUser is given EncryptText("*", user name) and EncryptText(user name, password). The fields
// it finds are decrypted with the user name. An empty full name or home page keeps the earlier
// value, while an empty role clears CurrentRole.
void BandHost::login()
{
    // The login window is always shown; until it succeeds nothing is logged in.
    m_loggedIn = false;
    CurrentUser.clear();
    CurrentPassword.clear();
    // Set before the login window opens, so the run host uses this host's tree even when the login
    // is cancelled or refused.
    script::ProcessRunHost().runner().ScriptTree = &m_tree;
    // When no loginWindow is set, the login counts as cancelled.
    const std::optional<LoginCredentials> typed = loginWindow ? loginWindow() : std::nullopt;
    if (!typed) {
        send({{"type", "loginCancelled"}});
        return;
    }
    // The name is upper-cased before the lookup and before it is used as the key, so the case the
    // user typed makes no difference.
    CurrentUser = typed->userName.toUpper();
    CurrentPassword = typed->password;
    QString fullName, homePage, role;
    if (!GetDataModule().FindUser(EncryptText(QStringLiteral("*"), CurrentUser),
                                  EncryptText(CurrentUser, CurrentPassword), &fullName, &homePage, &role)) {
        prompts().showMessage(kLoginRefused, MessageKind::Error);
        send({{"type", "loginFailed"}});
        return;
    }
    if (!fullName.isEmpty())
        CurrentFullName = DecryptText(CurrentUser, fullName);
    if (!homePage.isEmpty())
        CurrentHomePage = DecryptText(CurrentUser, homePage);
    CurrentRole = role.isEmpty() ? QString() : DecryptText(CurrentUser, role);
    EnterUserSession();
    m_loggedIn = true;
    // Connects the output only on the first login; later logins return from forwardOutput at once.
    forwardOutput();
    m_tree.build(CurrentUser);
    sendTree();
    send({{"type", "status"}, {"text", kStatusHint}});
    // The panel attaches to its tab and answers "attached".
    send({{"type", "attach"}});
}

// A second attached message is ignored while m_tab exists. m_relay keeps a raw pointer to the
// transport once m_tab owns it. The runner is switched to the external browser before the page is
// looked up, and without a page only a status is sent.
void BandHost::attached(const QJsonObject& message)
{
    if (m_tab)
        return; // one attachment per panel
    auto relay = std::make_unique<browser::RelayTransport>([this](const QByteArray& json) {
        // Each DevTools message the transport sends reaches the panel as a cdp message. JSON that
        // does not parse to an object becomes an empty object.
        send({{"type", "cdp"}, {"message", QJsonDocument::fromJson(json).object()}});
    });
    m_relay = relay.get();
    const browser::PageTarget tab {message.value("targetId").toString(),
                                   QUrl(message.value("url").toString()),
                                   message.value("title").toString(),
                                   {}};
    m_tab = browser::DevToolsBrowser::overTab(std::move(relay), tab);
    script::ScriptRunner& runner = script::ProcessRunHost().runner();
    runner.addExternalBrowserInstance(m_tab.get());
    runner.state().ExecuteBrowser = script::ebExternal;
    runner.AttachExternalBrowser();
    browser::PageDriver* page = hostPage();
    if (!page) {
        send({{"type", "status"}, {"text", QStringLiteral("The tab could not be attached")}});
        return;
    }
    connect(page, &browser::PageDriver::barHideRequested, this, [this] { send({{"type", "hideBar"}}); });
    // The plug-in has no browser of its own: every page function acts on the
    // tab, and GoHome takes it to the user's home page.
    page->setHomePage(script::ScriptAddress(CurrentHomePage));
    runner.setScriptBrowser(page);
    // The clicked links and the ended flag are reset so that a run on the new tab starts from a
    // fresh state before the tab goes home.
    runner.state().ClickedLinks.clear();
    runner.state().ScriptEnded = false;
    page->navigate(script::ScriptAddress(CurrentHomePage));
    send({{"type", "attachedTab"}, {"url", tab.url.toString()}});
}

// Passes the message to the transport as compact JSON; before any attachment it is dropped.
void BandHost::relayFromPanel(const QJsonObject& cdp)
{
    if (m_relay)
        m_relay->deliver(QJsonDocument(cdp).toJson(QJsonDocument::Compact));
}

// Clears the panel's status first. When the selection has no executable path, nothing runs.
void BandHost::execute()
{
    send({{"type", "status"}, {"text", QString()}});
    if (m_tree.executablePath().isEmpty())
        return;
    // The panel's tab is the script's browser, as attaching left it.
    script::ProcessRunHost().runSelected(&m_tree, script::RunBrowser::AsIs);
}

// A failure to read or parse the script leaves the list empty. The runner's FunctionAddresses is
// rebuilt in the same order as the links sent. title is the file's completeBaseName, so
// /s/report.v2.qs gives report.v2, and it is empty when there are no links.
void BandHost::sendFunctionLinks()
{
    QList<script::FunctionLink> links;
    const QString path = m_tree.executablePath();
    if (!path.isEmpty()) {
        try {
            links = script::FindFunctionLinks(script::ReadScriptFile(path));
        } catch (const std::exception&) {
            // A script that cannot be read offers no links; running it says why.
        }
    }
    QStringList& addresses = script::ProcessRunHost().runner().FunctionAddresses;
    addresses.clear();
    QJsonArray list;
    for (const script::FunctionLink& link : std::as_const(links)) {
        addresses.append(link.address);
        list.append(QJsonObject {{"name", link.name}, {"address", link.address}});
    }
    send({{"type", "functions"},
          {"index", m_tree.selected()},
          {"title", list.isEmpty() ? QString() : QFileInfo(path).completeBaseName()},
          {"links", list}});
}

// The links are refreshed first, so the address is checked against the current selection's script.
// The match ignores case, and the runner gets the spelling stored in the list. An empty address is
// always refused.
void BandHost::followFunctionLink(const QString& address)
{
    sendFunctionLinks();
    script::ScriptRunner& runner = script::ProcessRunHost().runner();
    const auto offered =
        std::find_if(runner.FunctionAddresses.cbegin(), runner.FunctionAddresses.cend(),
                     [&address](const QString& a) { return a.compare(address, Qt::CaseInsensitive) == 0; });
    if (address.isEmpty() || offered == runner.FunctionAddresses.cend()) {
        refuse(QStringLiteral("the selected script has no function link %1").arg(address));
        return;
    }
    // The address as the script wrote it.
    runner.state().SelectedFunction = *offered;
    execute();
}

// A line over kLongestOutputLine characters is cut to that length and gets "...", so a line of
// 100005 characters becomes 100000 characters plus three dots.
void BandHost::forwardOutput()
{
    if (m_forwardingOutput)
        return;
    m_forwardingOutput = true;
    script::ScriptRunner& runner = script::ProcessRunHost().runner();
    connect(&runner, &script::ScriptRunner::outputCleared, this, [this] { send({{"type", "outputCleared"}}); });
    connect(&runner, &script::ScriptRunner::traced, this, [this](const QString& line) {
        send({{"type", "output"},
              {"line",
               line.size() > kLongestOutputLine ? line.left(kLongestOutputLine) + QStringLiteral("...") : line}});
    });
}

// After showEditor, Modified decides what happens. A yes writes the editor's lines to
// ScriptFileName, joined with CRLF and ending in a CRLF, with mode 0644, and clears Modified. A no
// reloads the selected script and drops the edits.
void BandHost::viewScript()
{
    // The editor's view: what it shows, and whether it was changed.
    authoring::TScriptForm& form = authoring::ScriptForm();
    form.ScriptTree = &m_tree;
    if (showEditor)
        showEditor();
    if (!form.Modified)
        return;
    if (prompts().confirm(TranslateText(QStringLiteral("SCRIPT_MSG_SAVE_CHANGE_SCRIPT")))) {
        const QStringList lines = form.editorLines();
        writeSharedFileAtomically(form.ScriptFileName,
                                  (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), 0644);
        form.runner().trace(QStringLiteral("Script saved to ") + form.ScriptFileName);
        form.Modified = false;
    } else {
        form.LoadSelectedScript(&m_tree, 0);
    }
}

} // namespace quillo::band
