/*
 * Fixture for the parameterised behaviour tests. Each helper resolves the driver for the current
 * parameter through the shared Harness, so one test body exercises both drivers. Pages are
 * addressed by name under /pages/ on the demo site.
 */
#pragma once

#include "tests/browser/BrowserHarness.h"
#include "browser/PageAgent.h"

#include <gtest/gtest.h>

namespace quillo::browser::test {

// Every behaviour test runs once over each driver.
class DriverTest : public ::testing::TestWithParam<DriverKind> {
protected:
    PageDriver& driver() { return Harness::driver(GetParam()); }
    quillo::demosite::DemoSite& site() { return Harness::site(); }
    QUrl page(const QString& name) { return site().url("/pages/" + name); }
    // ASSERT_TRUE inside this void helper returns only from the helper on failure; the fatal
    // failure is recorded, but the calling test keeps running after open.
    void open(const QString& name) { ASSERT_TRUE(load(driver(), page(name))) << qPrintable(name); }
    // Builds a new PageAgent around the current driver on each call.
    PageAgent agent() { return PageAgent(driver()); }
    QString eval(const QString& code);
};

std::string driverName(const ::testing::TestParamInfo<DriverKind>& info);

} // namespace quillo::browser::test
