// The page-function tests share one Qt application and one browser of each kind
// (the browser tests' own: the script harness runs on their pages).
#include "tests/browser/BrowserHarness.h"
#include "tests/support/ScriptHarness.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    quillo::script::test::ScriptHarness::shutdown();
    quillo::browser::test::Harness::shutdown();
    return result;
}
