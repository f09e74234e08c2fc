// The find dialog (FindDialog.h).
#include "FindDialog.h"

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
    setObjectName(QStringLiteral("ScriptFindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    label->setBuddy(edFind);
    chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    rbUp = new QRadioButton(QStringLiteral("&Up"), direction);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("&Down"), direction);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    rbDown->setChecked(true);
    auto* directions = new QHBoxLayout(direction);
    directions->addWidget(rbUp);
    directions->addWidget(rbDown);
    bnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    bnFindNext->setObjectName(QStringLiteral("bnFindNext"));
    bnFindNext->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edFind, 0, 1, 1, 2);
    grid->addWidget(bnFindNext, 0, 3);
    grid->addWidget(chkMatchCase, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(bnCancel, 1, 3);

    connect(bnFindNext, &QPushButton::clicked, this, &TFindDialog::find);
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
    return rbDown->isChecked();
}

} // namespace quillo::authoring
