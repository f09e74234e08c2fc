// The dialog "Outlook Bar Configuration": the upcoming and recent day counts
// and whether the calendar panel opens with the program. OK applies them
// (OutlookConfig.h); the main window then sets up or refreshes the panel.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace quillo {

class TOutlookForm : public QDialog {
    Q_OBJECT
public:
    explicit TOutlookForm(QWidget* parent = nullptr);

    QGroupBox* gbAppointments;
    QLineEdit* edUpcoming;
    QLineEdit* edRecent;
    QCheckBox* cbStartup;
    // Where the calendar (an .ics file or a folder of them) and the inbox are.
    QLineEdit* edCalendar;
    QLineEdit* edMaildir;
    QPushButton* bnCalendarFile;
    QPushButton* bnCalendarFolder;
    QPushButton* bnMaildir;
    QPushButton* bnOK;
    QPushButton* bnCancel;

    // Saves the settings; false (saying why) when a newly named source is not there.
    bool bnOKClick();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace quillo
