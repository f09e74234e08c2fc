/*
 * Builds the modal settings dialog of the calendar panel: two day-count boxes, a start-up check
 * box, and the calendar and Maildir paths, each with buttons that open a chooser. Each time the
 * dialog is shown, showEvent retranslates the captions and refills every field from the
 * process-wide day counts and the stored mail sources. OK runs bnOKClick inside ShowingErrors.
 * bnOKClick checks only the paths that were changed, saves them if either differs, and passes the
 * day counts and start-up choice to ApplyOutlookConfig. A false return keeps the dialog open.
 */
#include "calendar/Outlook.h"

#include "widgets/DialogButtons.h"
#include "locale/Lang.h"
#include "calendar/OutlookConfig.h"
#include "platform/Prompts.h"
#include "core/Settings.h"
#include "platform/ShowErrors.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {

namespace {

// The input mask "999" allows up to three digits, and each one is optional, so a box can be left
// empty; ReadDayCount then reads it as 0.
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
    // Every caption comes from TranslateText by key; showEvent later replaces the window title and
    // the OK and Cancel captions the same way.
    gbAppointments = new QGroupBox(TranslateText(QStringLiteral("OUTLOOK_CONFIG_GROUP_APPOINTMENTS")), this);
    gbAppointments->setObjectName(QStringLiteral("gbAppointments"));
    edUpcoming = dayBox(gbAppointments, QStringLiteral("edUpcoming"));
    edRecent = dayBox(gbAppointments, QStringLiteral("edRecent"));
    auto* grid = new QGridLayout(gbAppointments);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("OUTLOOK_CONFIG_LABEL_UPCOMING")), gbAppointments), 0, 0);
    grid->addWidget(edUpcoming, 0, 1);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("OUTLOOK_CONFIG_LABEL_DAYS_AHEAD")), gbAppointments), 0, 2);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("OUTLOOK_CONFIG_LABEL_RECENT")), gbAppointments), 1, 0);
    grid->addWidget(edRecent, 1, 1);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("OUTLOOK_CONFIG_LABEL_DAYS_AGO")), gbAppointments), 1, 2);
    cbStartup = new QCheckBox(TranslateText(QStringLiteral("OUTLOOK_CONFIG_CHECK_STARTUP")), this);
    cbStartup->setObjectName(QStringLiteral("cbStartup"));

    auto* gbSources = new QGroupBox(TranslateText(QStringLiteral("OUTLOOK_CONFIG_GROUP_SOURCES")), this);
    gbSources->setObjectName(QStringLiteral("gbSources"));
    edCalendar = new QLineEdit(gbSources);
    edCalendar->setObjectName(QStringLiteral("edCalendar"));
    edMaildir = new QLineEdit(gbSources);
    edMaildir->setObjectName(QStringLiteral("edMaildir"));
    // Auto-default is turned off so that pressing Enter in a path box does not press a browse
    // button and open a chooser.
    const auto button = [gbSources](const char* name, const QString& text) {
        auto* b = new QPushButton(text, gbSources);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    bnCalendarFile = button("bnCalendarFile", TranslateText(QStringLiteral("OUTLOOK_CONFIG_BTN_FILE")));
    bnCalendarFolder = button("bnCalendarFolder", TranslateText(QStringLiteral("OUTLOOK_CONFIG_BTN_CALENDAR_FOLDER")));
    bnMaildir = button("bnMaildir", TranslateText(QStringLiteral("OUTLOOK_CONFIG_BTN_MAILDIR")));
    const MailSources defaults = DefaultMailSources();
    // The translated note takes the default calendar and Maildir paths as its %1 and %2, so the
    // user sees what an empty box stands for.
    auto* note = new QLabel(
        TranslateText(QStringLiteral("OUTLOOK_CONFIG_LABEL_DEFAULTS")).arg(defaults.calendar, defaults.maildir),
        gbSources);
    note->setWordWrap(true);
    auto* sources = new QGridLayout(gbSources);
    sources->addWidget(new QLabel(TranslateText(QStringLiteral("OUTLOOK_CONFIG_LABEL_CALENDAR")), gbSources), 0, 0, 1, 3);
    sources->addWidget(edCalendar, 1, 0);
    sources->addWidget(bnCalendarFile, 1, 1);
    sources->addWidget(bnCalendarFolder, 1, 2);
    sources->addWidget(new QLabel(TranslateText(QStringLiteral("OUTLOOK_CONFIG_LABEL_MAILDIR")), gbSources), 2, 0, 1, 3);
    sources->addWidget(edMaildir, 3, 0);
    sources->addWidget(bnMaildir, 3, 1, 1, 2);
    sources->addWidget(note, 4, 0, 1, 3);
    sources->setColumnStretch(0, 1);
    edCalendar->setMinimumWidth(320);
    connect(bnCalendarFile, &QPushButton::clicked, this, [this] {
        // An empty result means the chooser was cancelled, and the box keeps its text.
        const QString file = prompts().chooseOpenFile(QStringLiteral("Calendar File"), edCalendar->text(),
                                                      QStringLiteral("Calendars (*.ics);;All files (*)"));
        if (!file.isEmpty())
            edCalendar->setText(file);
    });
    connect(bnCalendarFolder, &QPushButton::clicked, this, [this] {
        const QString folder = prompts().chooseDirectory(QStringLiteral("Calendar Folder"), edCalendar->text());
        if (!folder.isEmpty())
            edCalendar->setText(folder);
    });
    connect(bnMaildir, &QPushButton::clicked, this, [this] {
        const QString folder = prompts().chooseDirectory(QStringLiteral("Maildir Folder"), edMaildir->text());
        if (!folder.isEmpty())
            edMaildir->setText(folder);
    });
    const DialogButtons buttons = MakeOkCancel(this, QStringLiteral("bnOK"), QStringLiteral("bnCancel"),
                                               QStringLiteral("&OK"), QStringLiteral("&Cancel"));
    bnOK = buttons.ok;
    bnCancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbSources);
    layout->addWidget(gbAppointments);
    layout->addWidget(cbStartup);
    layout->addLayout(buttons.row);

    // If bnOKClick returns false, it has already shown a message and moved the focus to the path
    // box at fault, and the dialog stays open.
    connect(bnOK, &QPushButton::clicked, this, [this] {
        bool saved = true;
        ShowingErrors([this, &saved] { saved = bnOKClick(); })();
        if (saved)
            accept();
    });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TOutlookForm::showEvent(QShowEvent* event)
{
    // These are set again on every show, so the captions follow the current language rather than
    // the constructor's fixed text.
    setWindowTitle(TranslateText(QStringLiteral("FORM_CAPTION_OUTLOOK_CONFIG")));
    bnOK->setText(TranslateText(QStringLiteral("CAPTION_BTN_OK")));
    bnCancel->setText(TranslateText(QStringLiteral("CAPTION_BTN_CANCEL")));
    // Every field is reloaded on each show, so edits from a cancelled earlier visit do not carry
    // over.
    edUpcoming->setText(QString::number(OutlookUpcomingDays));
    edRecent->setText(QString::number(OutlookRecentDays));
    cbStartup->setChecked(OutlookAtStartup);
    const MailSources sources = LoadMailSources();
    edCalendar->setText(sources.calendar);
    edMaildir->setText(sources.maildir);
    QDialog::showEvent(event);
    // Activated: the upcoming count has the focus.
    QTimer::singleShot(0, edUpcoming, [this] { edUpcoming->setFocus(); });
}

bool TOutlookForm::bnOKClick()
{
    // A source named here must be there; one kept as it was shown may be
    // missing (the default, or a calendar moved away).
    const QString calendarPath = edCalendar->text().trimmed(), maildir = edMaildir->text().trimmed();
    // The stored sources are what showEvent put in the boxes, so a path counts as newly named only
    // when it differs from these.
    const MailSources shown = LoadMailSources();
    // An empty path is accepted. The calendar may be a file or a folder, since only existence is
    // tested, while the Maildir must be a directory.
    if (!calendarPath.isEmpty() && calendarPath != shown.calendar && !QFileInfo::exists(calendarPath)) {
        prompts().showMessage(QStringLiteral("The calendar %1 does not exist.").arg(calendarPath));
        edCalendar->setFocus();
        return false;
    }
    if (!maildir.isEmpty() && maildir != shown.maildir && !QFileInfo(maildir).isDir()) {
        prompts().showMessage(QStringLiteral("The Maildir folder %1 does not exist.").arg(maildir));
        edMaildir->setFocus();
        return false;
    }
    // Both paths are written together, but only when at least one of them changed.
    if (calendarPath != shown.calendar || maildir != shown.maildir)
        SaveMailSourcePaths(calendarPath, maildir);
    // The day counts and start-up choice are applied and the dialog closes, whatever this call
    // returns; only a source path can keep the dialog open.
    calendar::ApplyOutlookConfig(edUpcoming->text(), edRecent->text(), cbStartup->isChecked());
    return true;
}

} // namespace quillo
