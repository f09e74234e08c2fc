// The application of a windowed program: an error that no handler expected is
// shown as an error box, and the program goes on.
#pragma once

#include "platform/ShowErrors.h"

#include <QApplication>

namespace quillo {

class ErrorShowingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowError(e);
            return false;
        }
    }
};

} // namespace quillo
