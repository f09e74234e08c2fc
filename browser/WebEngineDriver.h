#pragma once

#include "browser/PageDriver.h"

#include <QHash>
#include <QPageLayout>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace quillo::browser {

// The embedded browser: a Qt WebEngine view and its page. The page agent lives in the
// application world of every frame and reports frame loads and clicks as console
// messages marked with a key that only that world knows.
class WebEngineDriver : public PageDriver {
    Q_OBJECT
public:
    // A null profile means Qt's default profile, or the one of a SeparateProfile
    // that lives. The view is created without a parent; the window that shows it
    // takes it over.
    explicit WebEngineDriver(QWebEngineProfile* profile = nullptr, QObject* parent = nullptr);
    ~WebEngineDriver() override;

    QWebEngineView* view() const { return m_view; }
    QWebEnginePage* page() const;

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

private:
    class Page;
    friend class Page;

    QString agentPrelude() const;
    void onAgentMessage(const QString& json);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void emitTopComplete(const QUrl& url);
    // The address asked for in place of the error page a failed load shows.
    QUrl reported(const QUrl& url) const;
    void printToPrinter(bool prompt, DoneCallback done);
    void printPreview(DoneCallback done);
    // Takes the picture capture() asked for as id, once.
    void finishCapture(int id);

    QWebEngineView* m_view = nullptr;
    Page* m_page = nullptr;
    QTimer* m_topFallback = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkCookieJar* m_cookies = nullptr; // the page's cookies, for downloads
    QPageLayout m_pageLayout;
    bool m_topReported = false;
    bool m_loading = false;
    QUrl m_requestedUrl; // the top document's address last asked for
    // The address the top document now has or is about to have: a load report
    // from another document is from one the page is leaving.
    QUrl m_expectedTop;
    QString m_consoleKey;
    int m_lastCapture = 0;
    QHash<int, CaptureCallback> m_captures; // pictures waiting for the page's next frame
};

// While it lives, pages made without a profile share a new off-the-record
// profile (cookies, storage, cache, visited links) rather than Qt's default one.
// It goes when this does, after the pages made meanwhile have gone.
class SeparateProfile {
public:
    SeparateProfile();
    ~SeparateProfile();
    SeparateProfile(const SeparateProfile&) = delete;
    SeparateProfile& operator=(const SeparateProfile&) = delete;

private:
    QWebEngineProfile* m_profile;
    QWebEngineProfile* m_before;
};

} // namespace quillo::browser
