/*
 * Provides one reusable dialog for both adding and editing a parameter. The caller sets DialogMode
 * before each showing. showEvent then translates the captions and, in add mode, clears both fields
 * and unmasks the value; in edit mode it keeps what the caller put in the fields. OK accepts only
 * when the name is not blank, while Cancel rejects.
 */
#include "app/AddParam.h"

#include "widgets/DialogButtons.h"
#include "locale/Lang.h"
#include "platform/Prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillo {

TAddParamForm::TAddParamForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddParamForm"));
    setModal(true);

    nameLabel_ = new QLabel(this);
    valueLabel_ = new QLabel(this);
    ParamNameEdit = new QLineEdit(this);
    ParamNameEdit->setObjectName(QStringLiteral("ParamNameEdit"));
    ParamValueEdit = new QLineEdit(this);
    ParamValueEdit->setObjectName(QStringLiteral("ParamValueEdit"));
    // The asterisk applies only while the echo mode is Password, which setValueMasked switches.
    ParamValueEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    // Buddies let a mnemonic in a translated label move focus to its edit.
    nameLabel_->setBuddy(ParamNameEdit);
    valueLabel_->setBuddy(ParamValueEdit);
    MaskCheckBox = new QCheckBox(this);
    MaskCheckBox->setObjectName(QStringLiteral("MaskCheckBox"));
    const DialogButtons buttons = MakeOkCancel(this, QStringLiteral("OKButton"), QStringLiteral("CancelButton"));
    OKButton = buttons.ok;
    CancelButton = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel_, 0, 0);
    grid->addWidget(ParamNameEdit, 0, 1);
    grid->addWidget(valueLabel_, 1, 0);
    grid->addWidget(ParamValueEdit, 1, 1);
    grid->addWidget(MaskCheckBox, 2, 1);
    grid->addLayout(buttons.row, 3, 0, 1, 2);
    ParamNameEdit->setMinimumWidth(240);

    connect(OKButton, &QPushButton::clicked, this, &TAddParamForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // clicked fires only on user action, so the setChecked call in showEvent does not change the
    // masking.
    connect(MaskCheckBox, &QCheckBox::clicked, this, &TAddParamForm::MaskCheckBoxClick);
}

void TAddParamForm::setValueMasked(bool on)
{
    ParamValueEdit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void TAddParamForm::showEvent(QShowEvent* event)
{
    OKButton->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    CancelButton->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    nameLabel_->setText(TranslateText(QStringLiteral("PARAM_COLUMN_TITLE_NAME")));
    valueLabel_->setText(TranslateText(QStringLiteral("PARAM_COLUMN_TITLE_VALUE")));
    MaskCheckBox->setText(TranslateText(QStringLiteral("PARAM_CAPTION_CHK_HIDE")));
    // Add mode starts from empty, unmasked fields; edit mode keeps the caller's name, value and
    // echo mode.
    if (DialogMode == 0) {
        setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_ADD_PARAM")));
        ParamNameEdit->clear();
        ParamValueEdit->clear();
        setValueMasked(false);
        MaskCheckBox->setEnabled(true);
    } else {
        setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_EDIT_PARAM")));
    }
    // The box is unchecked on every showing, whatever echo mode the value has.
    MaskCheckBox->setChecked(false);
    ParamNameEdit->setFocus();
    QDialog::showEvent(event);
}

void TAddParamForm::MaskCheckBoxClick()
{
    setValueMasked(MaskCheckBox->isChecked());
}

void TAddParamForm::OKButtonClick()
{
    // A name of spaces only, such as "   ", counts as missing; the dialog stays open with focus on
    // the name.
    if (ParamNameEdit->text().trimmed().isEmpty()) {
        prompts().showMessage(QStringLiteral("Please specify the Parameter Name."));
        ParamNameEdit->setFocus();
        return;
    }
    accept();
}

} // namespace quillo
