// The page-function tests share one Qt application and one browser of each kind.
#include "tests/browser/BrowserHarness.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    quillo::browser::test::Harness::shutdown();
    return result;
}
