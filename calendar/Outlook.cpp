#include "Outlook.h"

#include "DialogButtons.h"
#include "Lang.h"
#include "OutlookConfig.h"
#include "Settings.h"
#include "ShowErrors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {

namespace {

QLineEdit* dayBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setInputMask(QStringLiteral("999"));
    box->setFixedWidth(48);
    return box;
}

} // namespace

TOutlookForm::TOutlookForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OutlookForm"));
    setWindowTitle(QStringLiteral("Outlook Bar Configuration"));
    setModal(true);
    gbAppointments = new QGroupBox(QStringLiteral("Calendar Appointments"), this);
    gbAppointments->setObjectName(QStringLiteral("gbAppointments"));
    edUpcoming = dayBox(gbAppointments, QStringLiteral("edUpcoming"));
    edRecent = dayBox(gbAppointments, QStringLiteral("edRecent"));
    auto* grid = new QGridLayout(gbAppointments);
    grid->addWidget(new QLabel(QStringLiteral("Show upcoming appointments"), gbAppointments), 0, 0);
    grid->addWidget(edUpcoming, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Days from now"), gbAppointments), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Show recent appointments from"), gbAppointments), 1, 0);
    grid->addWidget(edRecent, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Days ago"), gbAppointments), 1, 2);
    cbStartup = new QCheckBox(QStringLiteral("Show Outlook Bar on Startup"), this);
    cbStartup->setObjectName(QStringLiteral("cbStartup"));
    const DialogButtons buttons = MakeOkCancel(this, QStringLiteral("bnOK"), QStringLiteral("bnCancel"),
                                               QStringLiteral("&OK"), QStringLiteral("&Cancel"));
    bnOK = buttons.ok;
    bnCancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbAppointments);
    layout->addWidget(cbStartup);
    layout->addLayout(buttons.row);

    connect(bnOK, &QPushButton::clicked, this, [this] {
        ShowingErrors([this] { bnOKClick(); })();
        accept();
    });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOutlookForm::showEvent(QShowEvent* event)
{
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_OUTLOOK_CONFIG")));
    bnOK->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    bnCancel->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    edUpcoming->setText(QString::number(OutlookUpcomingDays));
    edRecent->setText(QString::number(OutlookRecentDays));
    cbStartup->setChecked(OutlookAtStartup);
    QDialog::showEvent(event);
    // Activated: the upcoming count has the focus.
    QTimer::singleShot(0, edUpcoming, [this] { edUpcoming->setFocus(); });
}

void TOutlookForm::bnOKClick()
{
    calendar::ApplyOutlookConfig(edUpcoming->text(), edRecent->text(), cbStartup->isChecked());
}

} // namespace quillo
