#pragma once

#include "browser/PageDriver.h"

#include <QJsonObject>

class QNetworkAccessManager;
class QTimer;

namespace quillo::browser {

class DevToolsBrowser;
struct PageTarget;

// One page window of the stand-alone browser, driven over a flat DevTools session.
// The page agent is installed in an isolated world named "quillo" in every frame
// (frames of other sites through auto-attached sessions) and reports through a
// binding that exists only in that world.
class DevToolsDriver : public PageDriver {
    Q_OBJECT
public:
    ~DevToolsDriver() override;

    QString targetId() const { return m_targetId; }
    QString sessionId() const { return m_session; }
    // The browser this window belongs to (its connection carries the session).
    DevToolsBrowser* owner() const { return m_browser; }

    QUrl url() const override;
    QString title() const override;
    bool isBusy() const override;
    void stop() override;
    void refresh() override;
    void back() override;
    void forward() override;
    void print(PrintCommand command, PromptOption prompt, DoneCallback done) override;
    void clearCache(DoneCallback done) override;
    void capture(CaptureCallback done) override;
    void download(const QUrl& url, const QString& filePath, DoneCallback done) override;
    void callAgent(const QJsonObject& request, AgentCallback done) override;

protected:
    void startNavigation(const QUrl& url, DoneCallback accepted) override;
    void runPageScript(const QString& code, ScriptCallback done) override;
    void applyClickReports(bool on) override;

private:
    friend class DevToolsBrowser;
    DevToolsDriver(DevToolsBrowser* browser, const QString& targetId, const QString& sessionId);

    bool initialize(QString* error);
    void setUpChildSession(const QString& sessionId);
    void handleEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void onTargetInfo(const PageTarget& target);
    void onGone();
    void onAgentMessage(const QString& json);
    void emitTopComplete(const QUrl& url);
    // The address a document reports: the one asked for while the browser shows
    // its error page in its place.
    QUrl reported(const QUrl& url) const;
    void onDialog(const QJsonObject& params, const QString& sessionId);
    void send(const QString& method, const QJsonObject& params,
              std::function<void(const QJsonObject&, const QString&)> reply = {});
    void callAgentIn(const QString& expression, bool mayRetry, AgentCallback done);
    void evaluateAgent(int contextId, const QString& expression, bool mayRetry, AgentCallback done,
                       bool install = false);
    void goHistory(int delta);

    DevToolsBrowser* m_browser;
    QString m_targetId;
    QString m_session;
    QUrl m_url;
    QUrl m_requestedUrl; // the top document's address last asked for
    QString m_title;
    bool m_busy = false;
    bool m_gone = false;
    bool m_topReported = false;
    bool m_committed = false;
    // The address the top document now has or is about to have: a load report
    // from another document is from one the page is leaving.
    QUrl m_expectedTop;
    int m_agentContext = 0;
    QTimer* m_topFallback;
    QNetworkAccessManager* m_network;
    QUrl m_failedNavigation; // reported by the navigation request, not again by the error page
    QString m_clickScript; // the browser's identifier of the script that turns click reports on
};

} // namespace quillo::browser
