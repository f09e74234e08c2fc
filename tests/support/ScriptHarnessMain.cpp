// main() of the test binaries that run scripts: one Qt application for every
// test, the shared browsers ended before it.
#include "tests/support/ScriptHarness.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery, without the display settings) needs no application.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    quillo::script::test::ScriptHarness::shutdown();
    return result;
}
