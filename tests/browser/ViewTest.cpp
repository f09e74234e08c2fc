// The embedded page and the view that shows it: the page works without a view,
// and either may go first.
#include "tests/browser/BrowserHarness.h"

#include "browser/Waiter.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace quillo::browser::test {

namespace {

QUrl tables()
{
    return Harness::site().url("/pages/tables.html");
}

} // namespace

// Without a view, capture fails with a fixed message and printing on paper is unavailable.
// Printing to a file still works and must start with %PDF.
TEST(EmbeddedViewTest, PageNobodyShowsPrintsOnlyToAFile)
{
    WebEngineDriver driver;
    ASSERT_TRUE(load(driver, tables()));
    EXPECT_EQ(captureAndWait(driver).second, "the browser view is not shown");
    EXPECT_FALSE(driver.printsOnPaper());

    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    driver.setPrintOutputFile(pdf);
    const Outcome printed = printAndWait(driver, PrintCommand::Print, PromptOption::DontPromptUser);
    ASSERT_TRUE(printed.ok) << qPrintable(printed.error);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");

    driver.setPrintOutputFile({});
    const Outcome paper = printAndWait(driver, PrintCommand::Print, PromptOption::DontPromptUser);
    EXPECT_FALSE(paper.ok);
    // With the output file cleared, printing fails with a message saying why instead of trying a
    // printer.
    EXPECT_EQ(paper.error, "the page is not shown, so it prints only to a file");
}

TEST(EmbeddedViewTest, ViewTakesThePicturesWhileItIsThere)
{
    WebEngineDriver driver;
    auto view = std::make_unique<BrowserView>(driver);
    // Creating the view registers it with the driver, and both share the driver's page.
    EXPECT_EQ(BrowserView::of(driver), view.get());
    EXPECT_EQ(view->page(), driver.page());
    view->resize(640, 480);
    view->show();
    ASSERT_TRUE(load(driver, tables()));
    const auto [picture, error] = captureAndWait(driver);
    ASSERT_FALSE(picture.isNull()) << qPrintable(error);
    // The picture is in device pixels, so for example 640x480 at ratio 2 must be 1280x960.
    EXPECT_EQ(picture.size(), view->size() * view->devicePixelRatio());

    view->hide();
    // Hiding the view makes captures fail again, just as with no view.
    EXPECT_EQ(captureAndWait(driver).second, "the browser view is not shown");
    view.reset();
    // Destroying the view must clear the driver's pointer to it.
    EXPECT_EQ(driver.view(), nullptr);
    EXPECT_EQ(captureAndWait(driver).second, "the browser view is not shown");
}

// A window may end the page before the view that shows it; the view lets go of
// the page and shows another.
TEST(EmbeddedViewTest, ViewOutlivesItsPage)
{
    // The driver is held in a unique_ptr so it can be destroyed while the view still exists.
    auto driver = std::make_unique<WebEngineDriver>();
    BrowserView view(*driver);
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(load(*driver, tables()));
    // The page ends here, while the view is still shown.
    driver.reset();

    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    // The view must load on its own after losing the driver's page.
    view.load(tables());
    ASSERT_TRUE(loaded.wait(15000));
    // The first argument of the first loadFinished signal is its success flag.
    EXPECT_TRUE(loaded.first().first().toBool());
}

} // namespace quillo::browser::test
