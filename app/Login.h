// The login window: a borderless picture with the user name and password boxes
// and the OK and Cancel buttons on it.
#pragma once

#include "core/QuilloDM.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quillo {

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);

    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QPushButton* bnOK;
    QPushButton* BitBtn1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// Shows a new TLoginForm modally and discards it: the typed name and password
// on OK, nothing otherwise.
std::optional<LoginCredentials> ShowLoginForm();

} // namespace quillo
