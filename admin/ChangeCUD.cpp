/*
 * Edits the logged-in user's record: full name, home page, password and inactivity time-out.
 * ChangeCurrentUserInfo builds the form, fills it through LoadCurrentUser and runs it only when a
 * record came back. LoadCurrentUser also keeps the stored password, and OKButtonClick compares it
 * with the password field to decide whether the verify field matters. On OK the values are
 * validated and written with SaveUserInfo, and only then are the session values updated: home
 * page, full name, and for a new password also CurrentPassword and the lock window's expected
 * password.
 */
#include "admin/ChangeCUD.h"

#include "widgets/DialogButtons.h"
#include "locale/Lang.h"
#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "core/Session.h"
#include "platform/ShowErrors.h"
#include "core/UserAdmin.h"
#include "admin/LockWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

namespace {

QLineEdit* makeEdit(QWidget* parent, const char* name, bool hidden = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (hidden) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
        // Hidden fields here also carry the password-case note as a tooltip, since this form has
        // no separate note label.
        edit->setToolTip(TranslateText(QStringLiteral("USER_LABEL_PASSWORD_CASE")));
    }
    return edit;
}

} // namespace

TChangeUserInfo::TChangeUserInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangeUserInfo"));
    setWindowTitle(QStringLiteral("Change Current User Information"));
    setModal(true);
    FullNameEdit = makeEdit(this, "FullNameEdit");
    HomepageEdit = makeEdit(this, "HomepageEdit");
    PasswordEdit = makeEdit(this, "PasswordEdit", true);
    PasswordVerify = makeEdit(this, "PasswordVerify", true);
    PasswordVerify->setPlaceholderText(TranslateText(QStringLiteral("USER_HINT_VERIFY_ONLY_TO_CHANGE")));
    TimeoutEdit = makeEdit(this, "TimeoutEdit");
    // The time-out field takes at most six characters.
    TimeoutEdit->setMaxLength(6);
    auto* note =
        new QLabel(TranslateText(QStringLiteral("USER_LABEL_TIMEOUT_NOTE")), this);
    note->setWordWrap(true);

    auto* fields = new QFormLayout;
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_FULL_NAME")), FullNameEdit);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_HOME_PAGE")), HomepageEdit);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_PASSWORD")), PasswordEdit);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_VERIFY_PASSWORD")), PasswordVerify);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_TIMEOUT")), TimeoutEdit);
    fields->addRow(QString(), note);
    const DialogButtons buttons = MakeOkCancel(this, QStringLiteral("OKButton"), QStringLiteral("CancelButton"),
                                               QStringLiteral("OK"), QStringLiteral("Cancel"));
    OKButton = buttons.ok;
    CancelButton = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons.row);
    setMinimumWidth(380);

    // The OK handler runs inside ShowingErrors; Cancel rejects directly.
    connect(OKButton, &QPushButton::clicked, this, ShowingErrors([this] { OKButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TChangeUserInfo::LoadCurrentUser()
{
    // Returns false with no field touched when there is no record for CurrentUser; a missing full
    // name becomes an empty field.
    const std::optional<UserInfo> info = LoadUserInfo(GetDataModule(), CurrentUser);
    if (!info)
        return false;
    // The password field starts with the stored password, so an untouched field compares equal to
    // m_storedPassword at OK.
    m_storedPassword = info->password;
    PasswordEdit->setText(info->password);
    FullNameEdit->setText(info->fullName.value_or(QString()));
    HomepageEdit->setText(info->homePage);
    TimeoutEdit->setText(info->timeout);
    return true;
}

void TChangeUserInfo::showEvent(QShowEvent* event)
{
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_CHANGE_USER_INFO")));
    OKButton->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    CancelButton->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    // Only the verify field is cleared on show; the other fields keep what LoadCurrentUser put in
    // them.
    PasswordVerify->clear();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TChangeUserInfo::OKButtonClick()
{
    // The password is typed a second time only when it changes.
    const bool newPassword = PasswordEdit->text() != m_storedPassword;
    // For an unchanged password, the stored password is passed as the verification, so the verify
    // field's content is ignored. Example: stored "abc", field "abc", verify empty; "abc" is
    // checked against "abc".
    const auto problem = ValidateUserInfo(PasswordEdit->text(), newPassword ? PasswordVerify->text() : m_storedPassword,
                                          TimeoutEdit->text());
    if (problem) {
        prompts().showMessage(problem->message);
        // problem->focus is used as an index here, so the order password, verify, time-out has to
        // match its numeric values.
        QLineEdit* focus[] = {PasswordEdit, PasswordVerify, TimeoutEdit};
        focus[int(problem->focus)]->setFocus();
        return;
    }
    // Written before the window closes: a failed write keeps what was typed.
    if (!SaveUserInfo(GetDataModule(), CurrentUser,
                      {PasswordEdit->text(), HomepageEdit->text(), TimeoutEdit->text(), FullNameEdit->text()}))
        return;
    // The session values change only after SaveUserInfo has succeeded.
    CurrentHomePage = HomepageEdit->text();
    CurrentFullName = FullNameEdit->text().trimmed();
    if (newPassword) {
        // The inactivity lock asks for the password the user has now.
        CurrentPassword = PasswordEdit->text().trimmed();
        // The lock window's expected password is updated only if that window already exists.
        if (TimeoutFormExists())
            GetTimeoutForm().lock().ExpectedPassword = CurrentPassword;
    }
    accept();
}

void ChangeCurrentUserInfo(QWidget* parent)
{
    // The form lives on the stack for this single modal run.
    TChangeUserInfo form(parent);
    bool loaded = false;
    // loaded stays true only when LoadCurrentUser returns true inside ShowingErrors; otherwise the
    // window is never shown.
    ShowingErrors([&] { loaded = form.LoadCurrentUser(); })();
    if (!loaded)
        return;
    form.exec();
}

} // namespace quillo
