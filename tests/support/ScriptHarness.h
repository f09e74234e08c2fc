// Runs real scripts in a script host against the local test site, on the
// embedded browser (offscreen), an attached stand-alone Chromium (headless), a
// page the test owns, or without any page.
//
//   ScriptHarness h(BrowserKind::Embedded);
//   ASSERT_TRUE(h.load("form.html"));
//   ASSERT_TRUE(h.run("program P; begin Fill('name', 'Bob'); end."));
//   EXPECT_EQ(h.output().last(), "Successfully executed");
//
// Link quillo_script_harness and no other main: the library's main() creates the
// application, runs the tests and ends the shared browsers. The stand-alone
// browser and the site are shared by every harness of one test binary; each
// harness has a run host (shown in a script window) and, on the embedded browser,
// a page of its own, and installs ScriptedPrompts for its life (a test that
// scripts the prompts itself opens its PromptsScope after making the harness).
#pragma once

#include "authoring/Script.h"
#include "tests/support/ScriptedPrompts.h"
#include "demo-site/DemoSite.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace quillo::script::test {

enum class BrowserKind {
    Embedded,
    External,
    None, // no page: page functions find no document
};

struct PageLoad {
    QString address;
    bool top = false;
};

class ScriptHarness {
public:
    explicit ScriptHarness(BrowserKind kind = BrowserKind::Embedded);
    // Scripts run on a page the test owns (it outlives the harness), whichever
    // driver it is; its completions reach the script as the main window delivers them.
    explicit ScriptHarness(browser::PageDriver& page);
    ~ScriptHarness();
    ScriptHarness(const ScriptHarness&) = delete;
    ScriptHarness& operator=(const ScriptHarness&) = delete;

    static demosite::DemoSite& site();
    static QUrl page(const QString& name) { return site().url(QStringLiteral("/pages/") + name); }
    // Ends the shared browsers and the site (the harness main does this at exit).
    static void shutdown();

    BrowserKind kind() const { return m_kind; }
    authoring::TScriptForm& host() { return *m_host; }
    ScriptRunner& runner() { return m_runner; }
    ScriptedPrompts& prompts() { return m_prompts; }
    // The page the script drives: ScriptBrowser, the test's page, or the
    // attached stand-alone window (none without a page).
    browser::PageDriver& browser();

    // Puts the text into the editor and compiles it (the output pane lists the messages).
    bool compile(const QString& scriptText);
    bool compile(const QStringList& lines);
    // Compiles, then runs the main block; false when either fails (error() says why).
    bool run(const QString& scriptText);
    bool run(const QStringList& lines);
    // Why the last compile or main block failed: the compiler's placed errors,
    // or the runtime error's text ("Script stopped"); empty when both went through.
    QString error() const { return m_error; }

    // Loads a page of the test site (or any address) and waits until its top
    // document completed; every completion is delivered to the script as the
    // main window delivers it. With the stand-alone browser the window is then
    // attached again so that page functions see the new document.
    bool load(const QString& pageName);
    bool loadUrl(const QUrl& url);

    // Dispatches events until the predicate holds or the timeout passes.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000);
    // Until the script calls QuilloScriptEnd.
    bool waitForEnd(int timeoutMs = 30000);
    // Until a top document completes after the call (counted from loads()).
    bool waitForTopComplete(int timeoutMs = 15000);

    // The output pane's lines.
    QStringList output() const { return m_host->outputLines(); }
    // What the scripts wrote: the output lines from each main block on, page
    // loads' and later lines included, without the compiler's lines and the
    // line that reports how a main block ended. Kept across runs until cleared.
    const QStringList& written() const { return m_written; }
    void clearWritten() { m_written.clear(); }
    // Deferred typing requests that reached the run host (handled as usual).
    int deferredKeyRequests() const { return m_deferredKeys; }
    // Every document completion delivered to the script, in order.
    const QList<PageLoad>& loads() const { return m_loads; }
    // What the run host's boxes said of failed runs and page loads.
    const QStringList& errors() const { return m_errors; }

private:
    void watchRunner();
    void deliverLoadsOf(browser::PageDriver& page);

    BrowserKind m_kind;
    browser::PageDriver* m_given = nullptr;
    ScriptedPrompts m_prompts;
    std::unique_ptr<PromptsScope> m_promptsScope;
    ScriptRunner m_runner;
    RunHost m_runHost {m_runner};
    std::unique_ptr<authoring::TScriptForm> m_host;
    std::unique_ptr<browser::WebEngineDriver> m_embedded;
    std::unique_ptr<BrowserView> m_embeddedView;
    QList<PageLoad> m_loads;
    QStringList m_errors;
    QString m_error;
    QStringList m_written;
    bool m_compiling = false;
    int m_deferredKeys = 0;
    std::unique_ptr<QObject> m_keyWatch;
    QList<QMetaObject::Connection> m_connections;
    QStringList m_initialTargets;
};

} // namespace quillo::script::test
