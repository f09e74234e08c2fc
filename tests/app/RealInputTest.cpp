// The main window on a real X server (its own Xvfb) with real pointer and key
// events: the first click into a page's text field after the address box had the
// focus gives the field the caret, and typed text lands there.
#include "platform/KeyboardSynth.h"
#include "demo-site/DemoSite.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"
#include "tests/app/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace quillo;
using namespace quillo::test;

namespace {

// A value the page computes, waited for in the event loop.
QVariant evaluate(QWebEnginePage* page, const QString& code)
{
    // runJavaScript answers through a callback, so the result and a done flag are captured by
    // reference and qWaitFor runs the event loop until the flag is set. If 10 s pass first, the
    // EXPECT fails and the QVariant is returned still empty, which no caller's comparison accepts.
    QVariant result;
    bool done = false;
    page->runJavaScript(code, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return result;
}

// Adds a direct connection to the X server on top of WindowTest, so clicks go through the server's
// own input path with XTest rather than Qt's synthetic events.
class RealInputTest : public WindowTest {
protected:
    // The order matters: the demo site must serve before the window loads a page, and the window
    // must be exposed before XTest events can land on it.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(site.start());
        login("alice");
        openWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // A null name opens the display named by DISPLAY, which main points at its own Xvfb before
        // any test runs.
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
    }
    void TearDown() override
    {
        // An ASSERT in SetUp can return before the display is opened, which leaves it null, so it
        // is closed only if it was opened.
        if (display)
            XCloseDisplay(display);
        WindowTest::TearDown();
    }
    void click(const QPoint& global)
    {
        // Screen -1 means the current screen. The pointer is moved to the global point, then
        // button 1 is pressed and released there. XFlush sends the queued requests at once rather
        // than when the buffer next fills.
        XTestFakeMotionEvent(display, -1, global.x(), global.y(), 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
    }
    demosite::DemoSite site;
    Display* display = nullptr;
};

TEST_F(RealInputTest, FirstClickIntoAPageFieldAfterTheAddressBoxTakesTheTypedText)
{
    const QString form = site.url("/pages/form.html").toString();
    window->URLs->setEditText(form);
    // Return in the address box starts loading the page, as a user's Enter does.
    QTest::keyClick(window->URLs->lineEdit(), Qt::Key_Return);
    // A page only counts as loaded when the browser reports that exact URL and is no longer busy.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->WebBrowser1->url().toString() == form && !window->WebBrowser1->isBusy(); }, 15000));
    QWebEnginePage* page = window->WebBrowser1->page();
    // The field is looked up with querySelector next, so the document must have finished parsing
    // first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, "document.readyState").toString() == "complete"; }, 10000));
    // The address box has the focus, clicked as a user does.
    click(window->URLs->lineEdit()->mapToGlobal(window->URLs->lineEdit()->rect().center()));
    // The address box must hold the focus before the page is clicked. This is the case under test:
    // the first click after the focus was outside the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->URLs->lineEdit()->hasFocus(); }, 5000));

    // Returns a point 6 px inside the field's left edge at half its height, in the page's viewport
    // coordinates. A field at left 100, top 40 and height 20 gives [106, 50], which lies inside
    // the field and clear of its border.
    const QVariantList at = evaluate(page, "(function () { var r = document.querySelector('input[name=user]')"
                                           ".getBoundingClientRect(); return [r.left + 6, r.top + r.height / 2]; })()")
                                .toList();
    ASSERT_EQ(at.size(), 2);
    // The coordinates are truncated to whole pixels and then mapped to the screen through
    // WebBrowser1View, the widget the page is drawn in.
    const QPoint inView(int(at[0].toDouble()), int(at[1].toDouble()));
    click(window->WebBrowser1View->mapToGlobal(inView));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, "document.activeElement && document.activeElement.name").toString() == "user"; },
        5000));

    std::string why;
    // open returns null on failure and writes the reason into why, which the ASSERT then prints.
    const std::unique_ptr<KeyboardSynth> keys = KeyboardSynth::open(&why);
    ASSERT_TRUE(keys) << why;
    ASSERT_TRUE(keys->SendString("typed"));
    // On failure the field's current value is printed, which shows whether the text went elsewhere
    // or came out partly.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, "document.querySelector('input[name=user]').value").toString() == "typed"; },
        10000))
        << evaluate(page, "document.querySelector('input[name=user]').value").toString().toStdString();
    // The address box must still show the form's URL, so none of the typed keys reached it.
    EXPECT_EQ(window->URLs->currentText(), form);
}

} // namespace

// Its own X server, so that the pointer and keys go to this window only.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QProcess xvfb;
    // The tests cannot run without their own X server, so a missing Xvfb ends the program with
    // status 1 before any test starts.
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        std::fprintf(stderr, "Xvfb is not installed\n");
        return 1;
    }
    // -displayfd 1 makes Xvfb choose a free display number and write it to its standard output,
    // which QProcess reads. -nolisten tcp keeps it local, and -noreset stops a reset when the last
    // client leaves between tests.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
    // waitForReadyRead returns once the display number has been written, which is when the server
    // takes clients.
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(10000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // Must be set before the QApplication is built, so that Qt and XOpenDisplay both connect to
    // this server.
    qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // QtWebEngine needs this attribute set before the QApplication exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int status;
    {
        // The block destroys the QApplication before Xvfb is terminated, so the application's
        // windows close while their server is still running.
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return status;
}
