#pragma once

#include "browser/PageDriver.h"
#include "browser/PageView.h"

#include <QHash>
#include <QPageLayout>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace quillo::browser {

// The embedded browser's page, driven through Qt WebEngine. The page agent lives in
// the application world of every frame and reports frame loads and clicks as
// console messages marked with a key that only that world knows. A window shows
// the page with a view of its own (setView); pictures and paper printing go
// through that view.
class WebEngineDriver : public PageDriver {
    Q_OBJECT
public:
    // A null profile means Qt's default profile, or the one of a SeparateProfile
    // that lives.
    explicit WebEngineDriver(QWebEngineProfile* profile = nullptr, QObject* parent = nullptr);
    ~WebEngineDriver() override;

    QWebEnginePage* page() const;
    // The view that shows the page, or none; the view sets itself and clears
    // itself before it goes.
    PageView* view() const { return m_view; }
    void setView(PageView* view) { m_view = view; }

    QUrl url() const override;
    QString title() const override;
    bool isBusy() const override;
    void stop() override;
    void refresh() override;
    void back() override;
    void forward() override;
    void print(PrintCommand command, PromptOption prompt, DoneCallback done) override;
    bool printsOnPaper() const override { return m_view && m_view->hasPrinter(); }
    void clearCache(DoneCallback done) override;
    void capture(CaptureCallback done) override;
    void download(const QUrl& url, const QString& filePath, DoneCallback done) override;
    void callAgent(const QJsonObject& request, AgentCallback done) override;

protected:
    void startNavigation(const QUrl& url, DoneCallback accepted) override;
    void runPageScript(const QString& code, ScriptCallback done) override;
    void applyClickReports(bool on) override;

private:
    class Page;
    friend class Page;

    // The agent goes into every document the page shows from now on.
    void installAgent();
    QString agentPrelude() const;
    void onAgentMessage(const QString& json);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void emitTopComplete(const QUrl& url);
    // The address asked for in place of the error page a failed load shows.
    QUrl reported(const QUrl& url) const;
    void printToPdf(const QString& path, DoneCallback done);
    // Takes the picture capture() asked for as id, once.
    void finishCapture(int id);

    PageView* m_view = nullptr;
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
