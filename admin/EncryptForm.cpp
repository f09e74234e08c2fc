/*
 * Lets the user pick one of three encryption modes from a radio group and applies the choice on
 * OK. Each button's id in the group is its mode, 0 to 2, so showEvent can check the button for the
 * current EncryptionMode and bnOKClick can pass checkedId straight to ApplyEncryptionMode. The OK
 * handler runs bnOKClick inside ShowingErrors and accepts the dialog afterwards either way.
 */
#include "admin/EncryptForm.h"

#include "widgets/DialogButtons.h"
#include "core/EncConf.h"
#include "params/EncDLL.h"
#include "locale/Lang.h"
#include "platform/ShowErrors.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillo {

TEncryptForm::TEncryptForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EncryptForm"));
    setWindowTitle(QStringLiteral("Parameter Encryption Configuration"));
    setModal(true);
    rgEncryptType = new QGroupBox(TranslateText(QStringLiteral("ENCRYPT_GROUP_OPTION")), this);
    rgEncryptType->setObjectName(QStringLiteral("rgEncryptType"));
    rgEncryptTypeItems = new QButtonGroup(this);
    auto* items = new QVBoxLayout(rgEncryptType);
    const char* captions[] = {"ENCRYPT_RADIO_STANDARD", "ENCRYPT_RADIO_CUSTOM", "ENCRYPT_RADIO_DOUBLE"};
    // The caption order fixes the mode numbers: the first caption is mode 0 and the third is mode
    // 2.
    for (int mode = 0; mode < 3; ++mode) {
        auto* item = new QRadioButton(TranslateText(QLatin1String(captions[mode])), rgEncryptType);
        item->setObjectName(QStringLiteral("rgEncryptType%1").arg(mode));
        rgEncryptTypeItems->addButton(item, mode);
        items->addWidget(item);
    }
    const DialogButtons buttons = MakeOkCancel(this, QStringLiteral("bnOK"), QStringLiteral("bnCancel"),
                                               QStringLiteral("&OK"), QStringLiteral("&Cancel"));
    bnOK = buttons.ok;
    bnCancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgEncryptType);
    layout->addLayout(buttons.row);
    setMinimumWidth(360);

    // OK closes the dialog whatever applying did.
    connect(bnOK, &QPushButton::clicked, this, [this] {
        ShowingErrors([this] { bnOKClick(); })();
        accept();
    });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEncryptForm::showEvent(QShowEvent* event)
{
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_ENCRYPT_FORM")));
    bnOK->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    bnCancel->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    // button() returns null for an EncryptionMode outside 0 to 2, and then no button is checked
    // here.
    if (QAbstractButton* current = rgEncryptTypeItems->button(EncryptionMode))
        current->setChecked(true);
    QDialog::showEvent(event);
    // Focus goes to the checked button only if there is one.
    if (QAbstractButton* checked = rgEncryptTypeItems->checkedButton())
        checked->setFocus();
}

void TEncryptForm::bnOKClick()
{
    // checkedId is -1 when no button is checked.
    ApplyEncryptionMode(rgEncryptTypeItems->checkedId());
}

} // namespace quillo
