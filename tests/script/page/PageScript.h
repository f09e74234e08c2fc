// Runs real scripts with the page functions against the test site, on the
// embedded browser and on the stand-alone Chromium.
#pragma once

#include "tests/browser/BrowserHarness.h"
#include "browser/PageDriver.h"
#include "script/ScriptLibrary.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

namespace quillo::script::test {

using browser::test::DriverKind;
using browser::test::Harness;

// The host as the page functions see it: one page, the output pane as a list.
class TestHost : public HostContext {
public:
    explicit TestHost(pascal::Engine& engine) : engine_(engine) { }

    QStringList lines;
    browser::PageDriver* page = nullptr; // null: no document, no browser
    HostState hostState;

    void trace(const QString& line) override { lines.append(line); }
    browser::PageDriver* documentPage() override { return page; }
    browser::PageDriver* navigationPage() override { return page; }
    browser::PageDriver* scriptBrowser() override { return page; }
    HostState& state() override { return hostState; }
    QObject* hostObject() override { return &object_; }
    pascal::Engine& engine() override { return engine_; }

private:
    pascal::Engine& engine_;
    QObject object_;
};

// Compiles scripts against the page functions' declarations and a few helpers
// (Writeln, Navigate, GoToURL, QuilloScriptEnd, IsPartOf), and delivers the
// page's document-complete events to OnDocumentComplete.
class ScriptRunner {
public:
    explicit ScriptRunner(browser::PageDriver* page);

    TestHost& host() { return host_; }
    // Compiles and runs the main block; false with *error set on a compile or
    // runtime error.
    bool run(const QString& script, QString* error = nullptr);
    // Runs the script and dispatches events until it calls QuilloScriptEnd.
    bool runUntilEnd(const QString& script, int timeoutMs = 30000);
    QStringList lines() const { return host_.lines; }

private:
    pascal::Engine engine_;
    TestHost host_;
};

class PageScriptTest : public ::testing::TestWithParam<DriverKind> {
protected:
    browser::PageDriver& driver() { return Harness::driver(GetParam()); }
    demosite::DemoSite& site() { return Harness::site(); }
    QUrl page(const QString& name) { return site().url("/pages/" + name); }
    QString pageText(const QString& name) { return page(name).toString(); }
    void open(const QString& name) { ASSERT_TRUE(browser::test::load(driver(), page(name))) << qPrintable(name); }
    void openUrl(const QUrl& url) { ASSERT_TRUE(browser::test::load(driver(), url)) << qPrintable(url.toString()); }
    QString eval(const QString& code);
    // Runs the main block of a script on the current page; its output lines.
    QStringList run(const QString& script);
    // Logs in to the test site (the downloads need its session cookie).
    void logIn();
};

// Waits until the top document of that address has completed.
bool waitForPage(browser::test::EventLog& log, const QUrl& url);

std::string driverName(const ::testing::TestParamInfo<DriverKind>& info);

} // namespace quillo::script::test
