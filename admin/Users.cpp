/*
 * Manages the users store through a non-modal, always-on-top dialog with one process-wide
 * instance. The grid is filled from ListUsers(GetDataModule()), one read-only row per user with
 * login, full name, home page and role. Delete and New Password act on the login in column 0 of
 * the first selected row and go to the store through the same data module. Each button action
 * except Close runs wrapped in ShowingErrors, and so does the first fill in the constructor.
 */
#include "admin/Users.h"

#include "locale/Lang.h"
#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "platform/ShowErrors.h"
#include "core/UserAdmin.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace quillo {

namespace {

// The single window, created by UsersForm on first use and destroyed by FreeUsersForm.
std::unique_ptr<TUsersForm> instance;

// Buttons are not auto-default, so Enter does not press whichever button has focus.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The window stays on top of other windows, and the constructor makes it non-modal.
TUsersForm::TUsersForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("UsersForm"));
    setWindowTitle(QStringLiteral("User Management"));
    setModal(false);
    StringGrid1 = new QTableWidget(0, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // Headers are translated once, when the window is built; showEvent does not refresh them.
    StringGrid1->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("USERS_COLUMN_LOGIN")), TranslateText(QStringLiteral("USER_LABEL_FULL_NAME")), TranslateText(QStringLiteral("USER_LABEL_HOME_PAGE")), TranslateText(QStringLiteral("USERS_COLUMN_SECURITY"))});
    StringGrid1->verticalHeader()->hide();
    // Whole rows are selected and cells cannot be edited in place, so the grid only displays the
    // store.
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Widths in pixels for login, full name, home page and security.
    const int widths[] = {116, 118, 168, 85};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);

    bnDelete = makeButton(this, "bnDelete", QStringLiteral("&Delete"));
    bnNewPassword = makeButton(this, "bnNewPassword", QStringLiteral("&New Password"));
    bnRefresh = makeButton(this, "bnRefresh", QStringLiteral("&Refresh"));
    bnClose = makeButton(this, "bnClose", QStringLiteral("&Close"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bnDelete, bnNewPassword, bnRefresh})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(bnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addLayout(buttons);
    resize(530, 300);

    connect(bnDelete, &QPushButton::clicked, this, ShowingErrors([this] { bnDeleteClick(); }));
    connect(bnNewPassword, &QPushButton::clicked, this, ShowingErrors([this] { bnNewPasswordClick(); }));
    connect(bnRefresh, &QPushButton::clicked, this, ShowingErrors([this] { FillUsersGrid(); }));
    connect(bnClose, &QPushButton::clicked, this, &QWidget::hide); // Escape too (reject hides)
    // The wrapped lambda is called at once, so the grid is filled before the first showing.
    ShowingErrors([this] { FillUsersGrid(); })();
}

void TUsersForm::showEvent(QShowEvent* event)
{
    // Window title and button captions are translated again on each showing.
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_USERS_MANAGE")));
    bnDelete->setText(TranslateText(QStringLiteral("USERS_CAPTION_BTN_DELETE")));
    bnNewPassword->setText(TranslateText(QStringLiteral("USERS_CAPTION_BTN_NEW_PASSWORD")));
    bnRefresh->setText(TranslateText(QStringLiteral("USERS_CAPTION_BTN_REFRESH")));
    bnClose->setText(TranslateText(QStringLiteral("USERS_CAPTION_BTN_CLOSE")));
    QDialog::showEvent(event);
}

void TUsersForm::FillUsersGrid()
{
    const QList<UserRow> users = ListUsers(GetDataModule());
    // The row count follows the store, and each cell gets a new item, which the table owns.
    StringGrid1->setRowCount(int(users.size()));
    for (int row = 0; row < users.size(); ++row) {
        const UserRow& u = users[row];
        const QString cells[] = {u.login, u.fullName, u.homePage, u.role};
        for (int c = 0; c < 4; ++c)
            StringGrid1->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // An existing selection is kept; otherwise the first row is chosen, and an empty store leaves
    // no selection.
    if (!users.isEmpty() && StringGrid1->selectedItems().isEmpty())
        StringGrid1->selectRow(0);
}

QString TUsersForm::selectedLogin() const
{
    const QList<QTableWidgetSelectionRange> ranges = StringGrid1->selectedRanges();
    if (ranges.isEmpty())
        return {};
    // Column 0 holds the login; with rows 2 to 4 selected as the first range, row 2's login is
    // used.
    const QTableWidgetItem* item = StringGrid1->item(ranges.first().topRow(), 0);
    return item ? item->text() : QString();
}

void TUsersForm::bnDeleteClick()
{
    const QString login = selectedLogin();
    // With no row selected, nothing is asked or deleted.
    if (login.isEmpty())
        return;
    // The login is shown upper-cased in the question; "no" leaves the store untouched.
    if (!prompts().confirm(QStringLiteral("Are you sure you want to delete user \"%1\"?").arg(login.toUpper())))
        return;
    // After deleting, the confirmation message is shown and the grid refilled, which drops the
    // deleted row.
    DeleteUser(GetDataModule(), login);
    prompts().showMessage(kUserDeletedText);
    FillUsersGrid();
}

void TUsersForm::bnNewPasswordClick()
{
    const QString login = selectedLogin();
    // A login that LoadUserInfo does not find is skipped silently.
    if (login.isEmpty() || LoadUserInfo(GetDataModule(), login) == std::nullopt)
        return;
    // Hidden as it is typed, so typed twice.
    const QString title = QStringLiteral("New Password for %1").arg(login.toUpper());
    const std::optional<QString> password =
        prompts().askText(title, QStringLiteral("New password (5 to 10 characters):"), QString(), true);
    // Without an answer to either prompt, nothing changes.
    if (!password)
        return;
    const std::optional<QString> again =
        prompts().askText(title, QStringLiteral("Type the new password again:"), QString(), true);
    if (!again)
        return;
    // Entries are compared trimmed, so "abcde " matches "abcde", but the first entry is stored as
    // typed.
    if (password->trimmed() != again->trimmed()) {
        prompts().showMessage(kPasswordMismatchText);
        return;
    }
    // The confirmation appears only when SetUserPassword returns true.
    if (SetUserPassword(GetDataModule(), login, *password))
        prompts().showMessage(QStringLiteral("The password of %1 is changed.").arg(login.toUpper()),
                              MessageKind::Information, title);
}

TUsersForm& UsersForm()
{
    // Built on first request and reused after that.
    if (!instance)
        instance = std::make_unique<TUsersForm>();
    return *instance;
}

void FreeUsersForm()
{
    // Destroys the window; UsersForm builds a new one when next called.
    instance.reset();
}

} // namespace quillo
