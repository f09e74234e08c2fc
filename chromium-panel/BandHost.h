// The plug-in host: what the side panel asks for over the native-messaging
// channel and what the host answers. It logs the user in (the login window is
// passed in), keeps the script tree, runs scripts against the tab that hosts the
// panel (DevTools commands relayed by the extension's debugger access; the tab
// is the script's browser), sends the panel the runs' output and the selected
// script's function links, and opens the editor (passed in). No widgets here.
#pragma once

#include "runhost/ScriptTreeModel.h"
#include "chromium-panel/NativeMessaging.h"
#include "core/QuilloDM.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quillo::browser {
class DevToolsBrowser;
class RelayTransport;
class PageDriver;
} // namespace quillo::browser

namespace quillo::band {

inline const QString kLoginRefused = QStringLiteral("The User Name and Password you entered is not valid!");
inline const QString kStatusHint = QStringLiteral("Right-click an item to see menu");

class BandHost : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray& framed)>;
    // callerOrigin: the origin the browser named when it started the host; any
    // other than the extension's own is refused.
    BandHost(const QString& callerOrigin, Writer writer, QObject* parent = nullptr);
    ~BandHost() override;

    // The login window (modal; nothing when cancelled) and the script editor
    // (shown modally on the script host's selected script).
    LoginWindow loginWindow;
    std::function<void()> showEditor;

    // Bytes from the channel, and its end.
    void receive(const QByteArray& bytes);
    void endOfInput();

    script::ScriptTreeModel& tree() { return m_tree; }
    bool loggedIn() const { return m_loggedIn; }
    // The hosting tab's page, once attached.
    browser::PageDriver* hostPage() const;

    // One command as the panel sends it (also what receive() dispatches).
    void handle(const QJsonObject& message);

signals:
    // A message went to the panel (its type, for those who wait on it).
    void sent(const QJsonObject& message);
    // The channel ended.
    void finished();

private:
    void send(const QJsonObject& message);
    void refuse(const QString& why);
    void sendTree();
    void login();
    void attached(const QJsonObject& message);
    void execute();
    // The selected script's function links, which the panel lists (none for
    // anything but a script); they become the links the runs look for.
    void sendFunctionLinks();
    // A function link the panel followed: the selected script runs again with it.
    void followFunctionLink(const QString& address);
    void viewScript();
    // The runs' output goes to the panel from the first login on.
    void forwardOutput();
    void relayFromPanel(const QJsonObject& cdp);

    QString m_origin;
    Writer m_writer;
    MessageReader m_reader;
    script::ScriptTreeModel m_tree;
    bool m_loggedIn = false;
    bool m_ended = false;
    bool m_forwardingOutput = false;
    browser::RelayTransport* m_relay = nullptr; // owned by m_tab's connection
    std::unique_ptr<browser::DevToolsBrowser> m_tab;
};

} // namespace quillo::band
