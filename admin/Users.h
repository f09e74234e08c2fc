// The User Management window: the users of the users store in a grid, with
// Delete, New Password, Refresh and Close. Not modal; one for the process.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace quillo {

class TUsersForm : public QDialog {
    Q_OBJECT
public:
    explicit TUsersForm(QWidget* parent = nullptr);

    QTableWidget* StringGrid1;
    QPushButton* bnDelete;
    QPushButton* bnNewPassword;
    QPushButton* bnRefresh;
    QPushButton* bnClose;

    // Refills the grid from the users store, one row per user in store order.
    void FillUsersGrid();
    void bnDeleteClick();
    void bnNewPasswordClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The login of the first selected row, or "" when none is selected.
    QString selectedLogin() const;
};

// The single window, created hidden on first use.
TUsersForm& UsersForm();
void FreeUsersForm();

inline const QString kUserDeletedText = QStringLiteral("User deleted.");

} // namespace quillo
