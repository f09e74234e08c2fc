/*
 * A web-engine widget that shows a driver's page and answers the driver's view requests: whether
 * it is visible, when a drawn frame has reached the screen, a picture of itself, and printing or
 * page setup through Qt's dialogs. The constructor binds the view to the driver and the destructor
 * unbinds it, so the driver always reaches a live view or none. The printing methods report
 * through the done callback, which the printer path calls after the asynchronous print finishes.
 */
#include "widgets/BrowserView.h"

#include "browser/WebEngineDriver.h"
#include "platform/NestedLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace quillo {

namespace {

// At most, for the view to show the frame the page drew.
constexpr int kFrameShownMs = 200;

} // namespace

BrowserView::BrowserView(browser::WebEngineDriver& driver, QWidget* parent)
    : QWebEngineView(parent), m_driver(&driver)
{
    setPage(driver.page());
    // Registering here is what lets BrowserView::of find this view from the driver.
    driver.setView(this);
}

BrowserView::~BrowserView()
{
    // m_driver is a QPointer, so it is null once the driver is gone; the driver is cleared only if
    // it still points at this view and not at a later one.
    if (m_driver && m_driver->view() == this)
        m_driver->setView(nullptr);
}

BrowserView* BrowserView::of(const browser::WebEngineDriver& driver)
{
    return dynamic_cast<BrowserView*>(driver.view());
}

bool BrowserView::isShown() const
{
    // A hidden view, or one with zero width or height, has no frame to show.
    return isVisible() && !size().isEmpty();
}

// The page is drawn into a scene of its own; the frame is on screen once that
// scene has rendered after it, unless it did so already (then the bound takes it).
void BrowserView::afterFrameShown(std::function<void()> done)
{
    // once is the context of both the render connection and the timers, so deleting it after the
    // first firing cancels the other path; fired guards a second call that is already queued.
    auto* once = new QObject(this);
    auto fired = std::make_shared<bool>(false);
    auto fire = [once, fired, done] {
        if (*fired)
            return;
        *fired = true;
        once->deleteLater();
        done();
    };
    if (auto* scene = findChild<QQuickWidget*>(); scene && scene->quickWindow())
        connect(scene->quickWindow(), &QQuickWindow::afterRendering, once,
                [once, fire] { QTimer::singleShot(0, once, fire); });
    // The bound: done runs after at most 200 ms even if the scene never renders again.
    QTimer::singleShot(kFrameShownMs, once, fire);
}

QImage BrowserView::picture()
{
    return grab().toImage();
}

bool BrowserView::hasPrinter() const
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

void BrowserView::printToPrinter(const QPageLayout& layout, bool prompt, browser::PageDriver::DoneCallback done)
{
    // Shared so the printer stays alive after this returns, until the printFinished handler that
    // holds it has run.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(layout);
    if (prompt) {
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted) {
            // Cancelling the dialog counts as success, not as a failure.
            done(browser::Outcome::success());
            return;
        }
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        done(browser::Outcome::failure(QStringLiteral("no printer available")));
        return;
    }
    // The handler disconnects itself through the shared connection, so each print reports once.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &QWebEngineView::printFinished, this, [connection, printer, done](bool ok) {
        disconnect(*connection);
        done(ok ? browser::Outcome::success() : browser::Outcome::failure(QStringLiteral("printing failed")));
    });
    print(printer.get());
}

void BrowserView::printPreview(const QPageLayout& layout, browser::PageDriver::DoneCallback done)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    QPrintPreviewDialog dialog(&printer, this);
    // The nested loop keeps the dialog's paint request open until the asynchronous print has
    // filled the target.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        // The preview paints synchronously; the view prints asynchronously.
        QEventLoop loop;
        connect(this, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
        print(target);
        ExecNested(loop);
    });
    dialog.exec();
    // Done always reports success, however the preview dialog was closed.
    done(browser::Outcome::success());
}

std::optional<QPageLayout> BrowserView::pageSetup(const QPageLayout& layout)
{
    QPrinter printer;
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printer.pageLayout();
}

std::unique_ptr<QObject> ShowPageForPictures(browser::WebEngineDriver& page)
{
    // Widgets need a QApplication; a plain core application gets no view.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto view = std::make_unique<BrowserView>(page);
    // The size the report pictures are taken at.
    view->resize(1024, 768);
    view->show();
    return view;
}

} // namespace quillo
