#pragma once

#include "browser/PageView.h"

#include <QPointer>
#include <QWebEngineView>

#include <memory>

namespace quillo::browser {
class WebEngineDriver;
}

namespace quillo {

// The widget that shows an embedded browser's page. The window that shows the
// page owns it; it takes the page's pictures and prints the page on paper, with
// Qt's print dialogs where the user is asked.
class BrowserView : public QWebEngineView, public browser::PageView {
public:
    explicit BrowserView(browser::WebEngineDriver& driver, QWidget* parent = nullptr);
    ~BrowserView() override;

    // The view that shows the driver's page, or none.
    static BrowserView* of(const browser::WebEngineDriver& driver);

    bool isShown() const override;
    void afterFrameShown(std::function<void()> done) override;
    QImage picture() override;
    bool hasPrinter() const override;
    void printToPrinter(const QPageLayout& layout, bool prompt, browser::PageDriver::DoneCallback done) override;
    void printPreview(const QPageLayout& layout, browser::PageDriver::DoneCallback done) override;
    std::optional<QPageLayout> pageSetup(const QPageLayout& layout) override;

private:
    QPointer<browser::WebEngineDriver> m_driver;
};

// A view of page at the size of report pictures, shown outside any window, for
// a run nobody watches; none when the application can hold no widget.
std::unique_ptr<QObject> ShowPageForPictures(browser::WebEngineDriver& page);

} // namespace quillo
