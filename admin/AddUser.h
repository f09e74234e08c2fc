// The Add New User window: name, password twice, full name, home page and the
// administrator check box. OK checks the fields and closes with OK; the caller
// then adds the user (AddUserFromForm).
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillo {

class TAddUserForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddUserForm(QWidget* parent = nullptr);

    QLineEdit* UserNameEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* PaswordVerify;
    QLineEdit* FullNameEdit;
    QLineEdit* HomepageEdit;
    QCheckBox* AdminCheckBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// Adds the user the form holds to the users store (with its folder) and
// refreshes the user management list; false when nothing was added.
bool AddUserFromForm(const TAddUserForm& form);

} // namespace quillo
