// The OK and Cancel buttons of a dialog, right-aligned in one row.
#pragma once

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace quillo {

struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};

// OK is the default button, so Enter in any field clicks it; Cancel never is.
DialogButtons MakeOkCancel(QWidget* parent, const QString& okName, const QString& cancelName,
                           const QString& okText = {}, const QString& cancelText = {});

} // namespace quillo
