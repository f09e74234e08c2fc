// Runs real scripts with the page functions against the test site, on the
// embedded browser and on the stand-alone Chromium, in the script harness.
#pragma once

#include "tests/browser/BrowserHarness.h"
#include "browser/PageDriver.h"
#include "tests/support/ScriptHarness.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace quillo::script::test {

using browser::test::DriverKind;
using browser::test::Harness;

class PageScriptTest : public ::testing::TestWithParam<DriverKind> {
protected:
    // One harness per test on the driver's page, made before the test's own prompts.
    void SetUp() override { m_script = std::make_unique<ScriptHarness>(driver()); }
    void TearDown() override { m_script.reset(); }
    ScriptHarness& script() { return *m_script; }
    browser::PageDriver& driver() { return Harness::driver(GetParam()); }
    demosite::DemoSite& site() { return Harness::site(); }
    QUrl page(const QString& name) { return site().url("/pages/" + name); }
    QString pageText(const QString& name) { return page(name).toString(); }
    void open(const QString& name) { ASSERT_TRUE(browser::test::load(driver(), page(name))) << qPrintable(name); }
    void openUrl(const QUrl& url) { ASSERT_TRUE(browser::test::load(driver(), url)) << qPrintable(url.toString()); }
    QString eval(const QString& code);
    // Runs the main block of a script on the current page; the lines it wrote.
    QStringList run(const QString& scriptText);
    // Runs the script, then hands it the page's loads until it calls
    // QuilloScriptEnd; false when it failed or a load's OnDocumentComplete did.
    bool runUntilEnd(const QString& scriptText, int timeoutMs = 30000);
    // Logs in to the test site (the downloads need its session cookie).
    void logIn();

private:
    std::unique_ptr<ScriptHarness> m_script;
};

// Waits until the top document of that address has completed.
bool waitForPage(browser::test::EventLog& log, const QUrl& url);

std::string driverName(const ::testing::TestParamInfo<DriverKind>& info);

} // namespace quillo::script::test
