#pragma once

#include "browser/ChromiumProcess.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace quillo::browser {

class DevToolsConnection;
class DevToolsDriver;
class DevToolsTransport;

// A page window of the stand-alone browser.
struct PageTarget {
    QString id;
    QUrl url;
    QString title;
    QString openerId;
};

// The stand-alone browser over the DevTools protocol: its page windows in creation
// order, and drivers attached to them.
class DevToolsBrowser : public QObject {
    Q_OBJECT
public:
    ~DevToolsBrowser() override;

    // Starts a browser of its own and connects to it (over a pipe unless the
    // configuration asks for a port).
    static std::unique_ptr<DevToolsBrowser> launch(const ChromiumConfig& config, QString* error);
    // Connects to the browser that already runs on the profile's DevTools endpoint.
    static std::unique_ptr<DevToolsBrowser> connectTo(const QUrl& webSocketUrl, QString* error);
    // Connects to a running browser's DevTools endpoint given as http://host:port
    // (its /json/version names the WebSocket) or as ws://host:port/devtools/browser/id.
    static std::unique_ptr<DevToolsBrowser> connectToEndpoint(const QUrl& endpoint, QString* error);
    // The running browser of the profile when there is one, else a new one.
    static std::unique_ptr<DevToolsBrowser> connectOrLaunch(const ChromiumConfig& config, QString* error);
    // One tab reached through a transport whose messages already belong to it
    // (a debugger relay): its only page window is the tab, commands without a
    // session go to the tab, and no window can be opened.
    static std::unique_ptr<DevToolsBrowser> overTab(std::unique_ptr<DevToolsTransport> transport,
                                                    const PageTarget& tab);

    // Page windows open from now on in a browser context of this connection's
    // own (cookies, storage, cache), which the browser removes with its windows
    // when the connection closes; the windows of other contexts are not listed.
    // A context made before by this call goes first (endContext). A context
    // made ready (prepareContext) is taken when there is one.
    bool useNewContext(QString* error);
    // The context of useNewContext goes with its windows, and their drivers with
    // them; the connection and the browser stay.
    void endContext();
    // Makes the next context of useNewContext ready in the background, with a
    // blank window in it that is not listed until takeSpareWindow takes it, so
    // that the browser has its page process running by then.
    void prepareContext();
    // The blank window of the context in use, once, listed from now on; an
    // empty id when there is none. dropSpareWindow closes it unused.
    QString takeSpareWindow();
    void dropSpareWindow();

    QList<PageTarget> pageTargets() const;
    // Opens a new page window and returns its id, or an empty id on failure.
    QString openPage(const QUrl& url, QString* error);
    // A driver for the page window; owned by the browser object, kept while it lives.
    DevToolsDriver* attach(const QString& targetId, QString* error);

    bool isConnected() const;
    // Ends the browser when this object started it, and disconnects.
    void close();

    DevToolsConnection* connection() const { return m_connection; }
    ChromiumProcess* process() const { return m_process.get(); }

signals:
    void targetCreated(const quillo::browser::PageTarget& target);
    void targetChanged(const quillo::browser::PageTarget& target);
    void targetDestroyed(const QString& targetId);
    void disconnected();
    // prepareContext has its answer.
    void contextPrepared();

private:
    friend class DevToolsDriver;
    DevToolsBrowser();
    bool connectEndpoint(const QUrl& webSocketUrl, QString* error);
    // Over an open connection: the page windows there, in their saved order.
    bool discoverTargets(QString* error);
    void restoreOrder(const QStringList& known);
    void saveOrder() const;
    void onEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void routeSession(const QString& sessionId, DevToolsDriver* driver);
    void dropSession(const QString& sessionId);

    DevToolsConnection* m_connection;
    std::unique_ptr<ChromiumProcess> m_process;
    QList<PageTarget> m_targets; // creation order
    // The browser lists its windows in no fixed order; the order seen by any connection
    // is kept in the profile so that a later connection can restore it.
    QString m_orderFile;
    bool m_discovering = false;
    bool m_tabOnly = false; // overTab
    QString m_context;      // useNewContext
    QString m_spare;        // its blank window, not listed yet
    struct Prepared {
        bool done = false;
        QString context, window, error;
    };
    std::shared_ptr<Prepared> m_prepared; // prepareContext
    QHash<QString, QPointer<DevToolsDriver>> m_sessions;
    QHash<QString, QPointer<DevToolsDriver>> m_drivers; // by target id
};

} // namespace quillo::browser
