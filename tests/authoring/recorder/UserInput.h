// A user's mouse and keyboard on a page of either browser: real input events, sent
// to the embedded view's focus proxy or through the stand-alone browser's DevTools.
#pragma once

#include "browser/PageDriver.h"

#include <QPoint>
#include <QString>

namespace quillo::recorder::test {

class UserInput {
public:
    explicit UserInput(browser::PageDriver& page);

    // The centre of the first element the CSS selector finds, in view coordinates;
    // (-1, -1) when there is none.
    QPoint centreOf(const QString& selector);
    bool click(const QString& selector);
    void type(const QString& text);
    void tab();
    void arrowDown();

private:
    void key(const QString& key, int virtualKey, Qt::Key qtKey);

    browser::PageDriver& m_page;
};

} // namespace quillo::recorder::test
