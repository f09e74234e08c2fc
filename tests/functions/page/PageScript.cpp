/*
 * Implements the fixture's helpers on top of the script harness and the page driver. eval runs
 * page JavaScript and returns its value. run and runUntilEnd clear the harness's written lines
 * first, so their results hold only the lines from this script. runUntilEnd then waits on the
 * runner's ScriptEnded flag. logIn and waitForPage use an EventLog made before the action, so the
 * load that the action causes is seen.
 */
#include "tests/functions/page/PageScript.h"

#include "browser/Waiter.h"

#include <QUrl>

namespace quillo::script::test {

QString PageScriptTest::eval(const QString& code)
{
    auto [outcome, value] = browser::execScriptAndWait(driver(), code);
    EXPECT_TRUE(outcome.ok) << qPrintable(outcome.error) << " in " << qPrintable(code);
    return value;
}

QStringList PageScriptTest::run(const QString& scriptText)
{
    script().clearWritten();
    EXPECT_TRUE(script().run(scriptText)) << qPrintable(script().error());
    return script().written();
}

bool PageScriptTest::runUntilEnd(const QString& scriptText, int timeoutMs)
{
    ScriptHarness& h = script();
    h.clearWritten();
    // Errors already recorded are counted first, so only errors added by this run fail it.
    const qsizetype failures = h.errors().size();
    if (!h.run(scriptText)) {
        ADD_FAILURE() << qPrintable(h.error());
        return false;
    }
    // Returns when the script ends, when any new error arrives, or after timeoutMs, whichever
    // comes first.
    ScriptHarness::waitUntil([&] { return h.runner().state().ScriptEnded || h.errors().size() > failures; },
                             timeoutMs);
    const QStringList pageErrors = h.errors().mid(failures);
    EXPECT_TRUE(pageErrors.isEmpty()) << qPrintable(pageErrors.join("; "));
    // A timeout also gives false, because ScriptEnded is still unset.
    return h.runner().state().ScriptEnded && pageErrors.isEmpty();
}

void PageScriptTest::logIn()
{
    open("login.html");
    browser::test::EventLog log(driver());
    EXPECT_EQ(run("begin FillLogin('alice', 'secret'); ClickButton('signin'); end."),
              QStringList {"ClickButton (INPUT): \"signin\""});
    ASSERT_TRUE(waitForPage(log, page("welcome.html")));
}

bool waitForPage(browser::test::EventLog& log, const QUrl& url)
{
    // Only a completion of the top document counts, so a frame that loads the same address does
    // not end the wait.
    return log.waitFor([&](const browser::test::Event& e) { return e.kind == "complete" && e.top && e.url == url; });
}

std::string driverName(const ::testing::TestParamInfo<DriverKind>& info)
{
    return info.param == DriverKind::Embedded ? "Embedded" : "DevTools";
}

} // namespace quillo::script::test
