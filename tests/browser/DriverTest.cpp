/*
 * Runs every DriverTest case once for each driver kind, naming the instances Embedded or DevTools.
 * It also gives the fixture a script evaluator that flags a failed run.
 */
#include "tests/browser/DriverTest.h"

#include "browser/Waiter.h"

namespace quillo::browser::test {

QString DriverTest::eval(const QString& code)
{
    auto [outcome, value] = execScriptAndWait(driver(), code);
    // EXPECT rather than ASSERT, so a failing script is reported with its source while the caller
    // still receives whatever value came back.
    EXPECT_TRUE(outcome.ok) << qPrintable(outcome.error) << " in " << qPrintable(code);
    return value;
}

std::string driverName(const ::testing::TestParamInfo<DriverKind>& info)
{
    return info.param == DriverKind::Embedded ? "Embedded" : "DevTools";
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest, ::testing::Values(DriverKind::Embedded, DriverKind::DevTools),
                         driverName);

} // namespace quillo::browser::test
