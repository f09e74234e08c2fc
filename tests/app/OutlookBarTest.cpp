// The calendar panel in the main window: placed at the top right of the browser
// and kept there, its two menu items, the close button, and the settings dialog
// that creates or refreshes it.
#include "tests/app/WindowFixture.h"

#include "calendar/CalendarLists.h"
#include "calendar/Outlook.h"
#include "core/Settings.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"
#include "calendar/frOutlk.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineView>

using namespace quillo;
using namespace quillo::test;

namespace {

// Exercises the calendar panel through a fixture that fixes the calendar clock, writes a two-event
// iCalendar file into the config folder and stores its path plus a Maildir path that does not
// exist. Each test saves the panel settings and opens a logged-in window via startWith, then
// checks placement, menu state or the settings dialog. The dialog is driven by configure, which
// queues its changes on a zero-delay timer before triggering the menu item. The helper upcoming
// waits out any calendar read still running before reading the list.
QByteArray calendarWith(const QByteArray& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// DTSTART takes the start text unchanged, so tests pass local times without a zone, and every line
// ends in CRLF as iCalendar requires.
QByteArray event(const QByteArray& uid, const QByteArray& start, const QByteArray& summary)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start +
           "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// Copies item texts in row order; an empty list gives an empty QStringList.
QStringList lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// The Upcoming list once the panel's calendar read is shown.
QStringList upcoming(TfrOutlook* panel)
{
    // With no read running the list is read at once; otherwise this waits up to 60 seconds for
    // calendarRefreshed, and a timeout fails the check but still returns whatever the list holds.
    if (panel->calendarReading()) {
        QSignalSpy shown(panel, &TfrOutlook::calendarRefreshed);
        EXPECT_TRUE(shown.wait(60000));
    }
    return lines(panel->lstUpcoming);
}

class OutlookBarTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fixed clock keeps the expected lists stable; Standup starts before this time on the
        // same day yet is still expected in the list.
        calendar::SetCalendarClock([] { return QDateTime(QDate(2026, 3, 11), QTime(15, 30)); });
        ics = folder.config() + "/calendar.ics";
        writeFile(ics,
                  calendarWith(event("a", "20260311T090000", "Standup") + event("b", "20260312T140000", "Review")));
        SettingsStore().writeString("OUTLOOK", "CALENDAR", ics);
        SettingsStore().writeString("OUTLOOK", "MAILDIR", folder.config() + "/no-maildir");
    }

    void TearDown() override
    {
        // An empty function clears the fixed clock so later tests do not inherit it.
        calendar::SetCalendarClock({});
        WindowTest::TearDown();
    }

    // The settings are saved before the window is opened, and processEvents lets the queued
    // placement and layout work run before checks.
    void startWith(bool atStartup, int upcoming = 1)
    {
        ASSERT_TRUE(SaveOutlookSettings(upcoming, 0, atStartup));
        login("clerk", false);
        openWindow();
        QApplication::processEvents();
    }

    // Opens the settings dialog from the menu and confirms it after change().
    template <class Change> void configure(Change change)
    {
        bool seen = false;
        // trigger() blocks in the modal dialog's loop, so this zero-delay timer fires inside it;
        // an ASSERT here only leaves the lambda, which is why seen is checked afterwards.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TOutlookForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            seen = true;
            change(*form);
            form->bnOK->click();
        });
        window->action("mnuToolsOutlookConfig")->trigger();
        // Stays false if no TOutlookForm was the active modal widget when the timer fired.
        ASSERT_TRUE(seen);
    }

    int rightGap() const
    {
        const QWidget* browser = window->WebBrowser1View;
        // right() is x + width - 1, so a browser 1000 wide with the panel at x 510 and width 490
        // gives right 999 and a gap of 0, meaning flush with the right edge.
        return browser->width() - window->OutlookPanel->geometry().right() - 1;
    }

    QString ics;
};

TEST_F(OutlookBarTest, StartsAtTheTopRightOfTheBrowserAndStaysThere)
{
    startWith(true);
    TfrOutlook* panel = window->OutlookPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), window->WebBrowser1View);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(490, 88));
    EXPECT_EQ(panel->y(), 1);
    EXPECT_EQ(rightGap(), 0);
    EXPECT_EQ(upcoming(panel), QStringList({"03/11/26 - Standup", "03/12/26 - Review"}));
    EXPECT_EQ(panel->PageControl1->tabText(2), "Unread");
    EXPECT_TRUE(window->action("mnuViewOutlook")->isVisible());
    EXPECT_TRUE(window->action("mnuToolsOutlookConfig")->isEnabled());

    // Resizing the window and switching views must both move the panel back to the top right.
    window->resize(1300, 760);
    QApplication::processEvents();
    EXPECT_EQ(rightGap(), 0);
    window->action("mnuViewWebsites")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(rightGap(), 0);
    EXPECT_EQ(panel->y(), 1);
}

TEST_F(OutlookBarTest, MenuItemsFollowTheSourcesAndThePanel)
{
    struct Case {
        bool sources;
        bool atStartup;
        bool configItem;
        bool barItem;
    };
    // Calendar gone but startup on: only the settings item; calendar present but startup off:
    // still no panel; both: panel and its view item.
    for (const Case& c :
         {Case {false, true, true, false}, Case {true, false, true, false}, Case {true, true, true, true}}) {
        // Destroys the previous case's window so each case builds a fresh one from the new file
        // and settings.
        window.reset();
        if (c.sources)
            writeFile(ics, calendarWith(event("a", "20260311T090000", "Standup")));
        else
            QFile::remove(ics);
        startWith(c.atStartup);
        EXPECT_EQ(window->OutlookPanel != nullptr, c.barItem);
        EXPECT_EQ(window->action("mnuToolsOutlookConfig")->isVisible(), c.configItem);
        EXPECT_EQ(window->action("mnuToolsOutlookConfig")->isEnabled(), c.configItem);
        EXPECT_EQ(window->action("mnuViewOutlook")->isVisible(), c.barItem);
        EXPECT_EQ(window->action("mnuViewOutlook")->isEnabled(), c.barItem);
    }
}

TEST_F(OutlookBarTest, ClosingWithXUnchecksTheMenuItem)
{
    startWith(true);
    QAction* bar = window->action("mnuViewOutlook");
    ASSERT_TRUE(bar->isChecked());
    QTest::mouseClick(window->OutlookPanel->bnClose, Qt::LeftButton);
    EXPECT_FALSE(window->OutlookPanel->isVisible());
    QApplication::processEvents(); // the posted event reaches the window
    EXPECT_FALSE(bar->isChecked());
    // Triggering the unchecked item must show the hidden panel again and check the item.
    bar->trigger();
    EXPECT_TRUE(bar->isChecked());
    EXPECT_TRUE(window->OutlookPanel->isVisible());
}

TEST_F(OutlookBarTest, UncheckingStartUpKeepsThePanelAndRefreshesIt)
{
    startWith(true);
    TfrOutlook* panel = window->OutlookPanel;
    // The file changes before the dialog opens, so the refreshed list must show only the new event
    // while the panel object stays the same.
    writeFile(ics, calendarWith(event("c", "20260313T100000", "Planning")));
    configure([](TOutlookForm& form) {
        EXPECT_EQ(form.edUpcoming->text().trimmed(), "1");
        EXPECT_TRUE(form.cbStartup->isChecked());
        form.edUpcoming->setText("3");
        form.cbStartup->setChecked(false);
    });
    EXPECT_EQ(window->OutlookPanel, panel);
    EXPECT_EQ(upcoming(panel), QStringList({"03/13/26 - Planning"}));
    // Reloads from the store to prove OK saved both the unchecked startup flag and the new day
    // count.
    LoadOutlookSettings();
    EXPECT_FALSE(OutlookAtStartup);
    EXPECT_EQ(OutlookUpcomingDays, 3);
}

TEST_F(OutlookBarTest, CheckingStartUpCreatesThePanel)
{
    startWith(false);
    ASSERT_EQ(window->OutlookPanel, nullptr);
    configure([](TOutlookForm& form) { form.cbStartup->setChecked(true); });
    ASSERT_NE(window->OutlookPanel, nullptr);
    EXPECT_TRUE(window->OutlookPanel->isVisible());
    EXPECT_EQ(upcoming(window->OutlookPanel), QStringList({"03/11/26 - Standup", "03/12/26 - Review"}));
    EXPECT_TRUE(window->action("mnuViewOutlook")->isVisible());
}

// Without a calendar or inbox where they are looked for, the settings are
// still offered: their pickers name the calendar and the Maildir, a source
// that is not there is refused, and the panel comes with the calendar.
TEST_F(OutlookBarTest, TheSettingsNameTheSourcesWithPickers)
{
    const QString moved = folder.config() + "/moved.ics"; // the calendar set once, gone since
    SettingsStore().writeString("OUTLOOK", "CALENDAR", moved);
    startWith(false);
    ASSERT_EQ(window->OutlookPanel, nullptr);
    QAction* settings = window->action("mnuToolsOutlookConfig");
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(settings->isEnabled());

    const QString maildir = folder.config() + "/Mail";
    ASSERT_TRUE(QDir().mkpath(maildir + "/new"));
    // Answers are consumed in the order the pickers open: first a missing file, then the real
    // calendar, then the Maildir.
    answers.answer(folder.config() + "/missing.ics"); // the file picker
    answers.answer(ics);                              // the file picker again
    answers.answer(maildir);                          // the Maildir picker
    configure([&](TOutlookForm& form) {
        EXPECT_EQ(form.edCalendar->text(), moved);
        EXPECT_EQ(form.edMaildir->text(), folder.config() + "/no-maildir");
        form.bnCalendarFile->click();
        form.cbStartup->setChecked(true);
        form.bnOK->click(); // refused: the calendar is not there
        EXPECT_TRUE(form.isVisible());
        form.bnCalendarFile->click();
        form.bnMaildir->click();
    });
    // The first answered prompts are the file picker's title and the refusal naming the missing
    // calendar.
    EXPECT_EQ(answers.texts().mid(0, 2),
              QStringList({"Calendar File", "The calendar " + folder.config() + "/missing.ics does not exist."}));
    const MailSources sources = LoadMailSources();
    EXPECT_EQ(sources.calendar, ics);
    EXPECT_EQ(sources.maildir, maildir);
    ASSERT_NE(window->OutlookPanel, nullptr);
    EXPECT_EQ(upcoming(window->OutlookPanel), QStringList({"03/11/26 - Standup", "03/12/26 - Review"}));
}

} // namespace
