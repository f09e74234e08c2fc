/*
 * Builds the modal form that collects a new user's name, password (typed twice), full name, home
 * page and administrator flag, and adds that user once the form has closed with OK. Each time the
 * form is shown it retranslates its captions, empties every field and unchecks the box, so a
 * reused form never carries an earlier entry. OK only checks the login fields through
 * ValidateNewUser and then accepts. The store write happens afterwards in AddUserFromForm, which
 * the caller runs on the accepted form and which refreshes the users grid only when a user was
 * added.
 */
#include "admin/AddUser.h"

#include "widgets/DialogButtons.h"
#include "locale/Lang.h"
#include "core/NewUser.h"
#include "platform/Prompts.h"
#include "core/QuilloDM.h"
#include "platform/ShowErrors.h"
#include "admin/Users.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

namespace {

// Creates a line edit owned by parent with the given object name; with hidden set, the typed text
// is masked as a password.
QLineEdit* makeEdit(QWidget* parent, const char* name, bool hidden = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (hidden) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }
    return edit;
}

} // namespace

TAddUserForm::TAddUserForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddUserForm"));
    // showEvent replaces this title and the button captions with translated text every time the
    // form is shown.
    setWindowTitle(QStringLiteral("Add New User"));
    setModal(true);
    UserNameEdit = makeEdit(this, "UserNameEdit");
    PasswordEdit = makeEdit(this, "PasswordEdit", true);
    PaswordVerify = makeEdit(this, "PaswordVerify", true);
    FullNameEdit = makeEdit(this, "FullNameEdit");
    HomepageEdit = makeEdit(this, "HomepageEdit");
    AdminCheckBox = new QCheckBox(TranslateText(QStringLiteral("USER_CHECK_ADMIN")), this);
    AdminCheckBox->setObjectName(QStringLiteral("AdminCheckBox"));
    auto* note = new QLabel(TranslateText(QStringLiteral("USER_LABEL_PASSWORD_CASE")), this);
    note->setStyleSheet(QStringLiteral("color: red;"));

    auto* fields = new QFormLayout;
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_NAME")), UserNameEdit);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_PASSWORD")), PasswordEdit);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_VERIFY_PASSWORD")), PaswordVerify);
    // The empty label puts the password-case note in the field column, directly under the two
    // password rows.
    fields->addRow(QString(), note);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_FULL_NAME")), FullNameEdit);
    fields->addRow(TranslateText(QStringLiteral("USER_LABEL_HOME_PAGE")), HomepageEdit);
    fields->addRow(QString(), AdminCheckBox);

    const DialogButtons buttons = MakeOkCancel(this, QStringLiteral("OKButton"), QStringLiteral("CancelButton"),
                                               QStringLiteral("OK"), QStringLiteral("Cancel"));
    OKButton = buttons.ok;
    CancelButton = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons.row);
    setMinimumWidth(380);

    connect(OKButton, &QPushButton::clicked, this, &TAddUserForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TAddUserForm::showEvent(QShowEvent* event)
{
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_ADD_USER")));
    OKButton->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    CancelButton->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    // Every field is emptied on each show, so a second use of the same form starts blank.
    for (QLineEdit* e : {UserNameEdit, PasswordEdit, PaswordVerify, FullNameEdit, HomepageEdit})
        e->clear();
    AdminCheckBox->setChecked(false);
    QDialog::showEvent(event);
    UserNameEdit->setFocus();
}

void TAddUserForm::OKButtonClick()
{
    // ValidateNewUser yields nothing when the three values pass; otherwise it yields a message and
    // the field that should get the focus.
    const auto problem = ValidateNewUser(UserNameEdit->text(), PasswordEdit->text(), PaswordVerify->text());
    if (problem) {
        prompts().showMessage(problem->message);
        (problem->focus == NewUserField::Verify ? PaswordVerify : UserNameEdit)->setFocus();
        return;
    }
    accept();
}

bool AddUserFromForm(const TAddUserForm& form)
{
    bool added = false;
    ShowingErrors([&] {
        // added stays false unless AddNewUser runs inside ShowingErrors and returns true, so the
        // caller can tell a failed add from a successful one.
        added = AddNewUser(GetDataModule(), form.UserNameEdit->text(), form.PasswordEdit->text(),
                           form.FullNameEdit->text(), form.HomepageEdit->text(), form.AdminCheckBox->isChecked());
    })();
    // The users grid is refilled only after a successful add.
    if (added)
        UsersForm().FillUsersGrid();
    return added;
}

} // namespace quillo
