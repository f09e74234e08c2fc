// The Change User Info window: the logged-in user's full name, home page,
// password (typed twice only to change it) and inactivity time-out.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quillo {

class TChangeUserInfo : public QDialog {
    Q_OBJECT
public:
    explicit TChangeUserInfo(QWidget* parent = nullptr);

    QLineEdit* FullNameEdit;
    QLineEdit* HomepageEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* PasswordVerify;
    QLineEdit* TimeoutEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    // Fills the fields from the logged-in user's record; false when there is
    // none (then the window is not to be shown).
    bool LoadCurrentUser();
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_storedPassword;
};

// Shows the window modally over parent for the logged-in user and saves on OK.
void ChangeCurrentUserInfo(QWidget* parent);

} // namespace quillo
