// The find dialog (FindDialog.h).
#include "authoring/FindDialog.h"
#include "locale/Lang.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quillo::authoring {

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent)
{
    // Every control gets an object name, so each can be found by name through findChild.
    setObjectName(QStringLiteral("ScriptFindDialog"));
    setWindowTitle(TranslateText(QStringLiteral("FIND_CAPTION")));
    auto* label = new QLabel(TranslateText(QStringLiteral("FIND_LABEL_WHAT")), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    // The buddy lets the label's mnemonic move the focus to the text field.
    label->setBuddy(edFind);
    chkMatchCase = new QCheckBox(TranslateText(QStringLiteral("FIND_CHECK_CASE")), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    auto* direction = new QGroupBox(TranslateText(QStringLiteral("FIND_GROUP_DIRECTION")), this);
    rbUp = new QRadioButton(TranslateText(QStringLiteral("FIND_RADIO_UP")), direction);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(TranslateText(QStringLiteral("FIND_RADIO_DOWN")), direction);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    // Down is checked from the start. The two radio buttons exclude each other because they share
    // the group box as parent.
    rbDown->setChecked(true);
    auto* directions = new QHBoxLayout(direction);
    directions->addWidget(rbUp);
    directions->addWidget(rbDown);
    bnFindNext = new QPushButton(TranslateText(QStringLiteral("FIND_BTN_NEXT")), this);
    bnFindNext->setObjectName(QStringLiteral("bnFindNext"));
    // As the default button, Find Next is triggered by Enter in the text field.
    bnFindNext->setDefault(true);
    bnCancel = new QPushButton(TranslateText(QStringLiteral("FIND_BTN_CANCEL")), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edFind, 0, 1, 1, 2);
    grid->addWidget(bnFindNext, 0, 3);
    grid->addWidget(chkMatchCase, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(bnCancel, 1, 3);

    // Find Next does no searching itself: it emits find, and the connected receiver reads
    // findText, matchCase and searchDown.
    connect(bnFindNext, &QPushButton::clicked, this, &TFindDialog::find);
    // Cancel only hides the dialog, so it and its entries are still there for the next search.
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString TFindDialog::findText() const
{
    return edFind->text();
}

bool TFindDialog::matchCase() const
{
    return chkMatchCase->isChecked();
}

bool TFindDialog::searchDown() const
{
    // Only the Down button is read: unchecked means search up.
    return rbDown->isChecked();
}

} // namespace quillo::authoring
