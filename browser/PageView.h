#pragma once

#include "browser/PageDriver.h"

#include <QImage>
#include <QPageLayout>

#include <functional>
#include <optional>

namespace quillo::browser {

// The window side of an embedded page: what shows it on screen, takes its
// pictures and prints it on paper. The page works without one; it then gives no
// picture and prints only to a file.
class PageView {
public:
    virtual ~PageView() = default;

    // On screen, with a size.
    virtual bool isShown() const = 0;
    // done runs once the view has shown the frame the page drew last, or after a
    // short bound when the view cannot tell; at most once, and not at all when
    // the view goes away first.
    virtual void afterFrameShown(std::function<void()> done) = 0;
    // What the view shows now, at its own size.
    virtual QImage picture() = 0;

    // A printer takes pages printed without a prompt.
    virtual bool hasPrinter() const = 0;
    // Prints the page on the printer, after the print dialog when prompt is set.
    virtual void printToPrinter(const QPageLayout& layout, bool prompt, PageDriver::DoneCallback done) = 0;
    virtual void printPreview(const QPageLayout& layout, PageDriver::DoneCallback done) = 0;
    // The layout chosen in the page setup dialog; none when it was cancelled.
    virtual std::optional<QPageLayout> pageSetup(const QPageLayout& layout) = 0;
};

} // namespace quillo::browser
