// A picture of the main window with the calendar panel for a look at it:
// calendar_shots OUTPUT_FOLDER, run under a display (xvfb-run). A copy of the
// shipped data folder, a calendar of the coming days and an inbox.
#include "tests/calendar/CalendarFixture.h"
#include "app/Main.h"
#include "core/NewUser.h"
#include "core/QuilloDM.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "tests/support/TestDataFolder.h"
#include "calendar/frOutlk.h"

#include <QApplication>
#include <QTest>

using namespace quillo;

int main(int argc, char** argv)
{
    // Qt requires this attribute before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Exit code 2 means a wrong argument count. Code 1 means a failed login or picture.
    if (argc != 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    test::DataFolder folder;
    // Set before any data or settings code runs, so everything reads from the copied folder.
    qputenv("QUILLO_DATA_DIR", folder.data().toUtf8());
    qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
    DataDir = folder.data();
    GenericDir = DataDir + "_Generic/";

    const QString home = folder.config() + "/home.html";
    test::writeText(home, "<html><body style='font-family:sans-serif'><h1>Intranet</h1>"
                          "<p>Welcome to the team pages.</p></body></html>");
    const QDate today = QDate::currentDate();
    // Dates count from today, so the pictures always show days around the run. The weekly stand-up
    // starts two weeks back and recurs into the shown days.
    const auto at = [&](int days, const char* time) {
        return ";TZID=Europe/Berlin:" + today.addDays(days).toString("yyyyMMdd").toLatin1() + "T" + time;
    };
    test::writeText(
        folder.config() + "/calendars/work/default/meetings.ics",
        test::calendarText(test::eventText("standup", at(-14, "091500"), "Team stand-up", "RRULE:FREQ=WEEKLY\n") +
                           test::eventText("review", at(1, "140000"), "Design review") +
                           test::eventText("budget", at(3, "103000"), "Budget planning") +
                           test::eventText("retro", at(-2, "160000"), "Sprint retrospective")));
    test::writeText(folder.config() + "/Maildir/new/1.a.host",
                    "From: Ann <ann@example.org>\r\nSubject: Figures\r\n\r\nx\r\n");
    // Points the panel at the calendar tree and the Maildir written above.
    SettingsStore().writeString("OUTLOOK", "CALENDAR", folder.config() + "/calendars");
    SettingsStore().writeString("OUTLOOK", "MAILDIR", folder.config() + "/Maildir");
    SaveOutlookSettings(7, 3, true);

    GetDataModule();
    AddNewUser(*dmQuillo, "alice", "secret1", "Alice Smith", QUrl::fromLocalFile(home).toString(), true);
    // Login takes the user from these arguments, as if given on the command line.
    CommandLineArguments = {"/LOGIN", "alice", "/PASSWORD", "secret1"};
    if (!dmQuillo->LoginUser())
        return 1;
    TMainForm window;
    window.resize(1100, 640);
    window.show();
    // Gives the window time to load the panel before the first picture.
    QTest::qWait(2500);
    bool ok = window.grab().save(out + "main-upcoming.png");
    // Switches the panel to its second page, saved as main-recent.png.
    window.OutlookPanel->PageControl1->setCurrentIndex(1);
    QTest::qWait(300);
    // The save runs before `&& ok`, so the second picture is written even if the first failed.
    ok = window.grab().save(out + "main-recent.png") && ok;
    return ok ? 0 : 1;
}
