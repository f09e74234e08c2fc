// The calendar panel on its own: the tab change that checks the inbox, the
// failed Send/Receive, the round trip through a real IMAP server and mbsync,
// and the reads that run beside the window: it keeps turning while a source is
// slow, a newer read replaces an older one, and a panel that goes ends its
// Send/Receive.
#include "tests/calendar/CalendarFixture.h"
#include "tests/calendar/ImapServer.h"

#include "tests/support/ScriptedPrompts.h"
#include "calendar/CalendarLists.h"
#include "core/Settings.h"
#include "calendar/frOutlk.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <QLabel>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace quillo;
using namespace quillo::test;

namespace {

QStringList lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// A cap on the waits for a read; they end with the read's signal.
constexpr int kReadCapMs = 60000;

// Waits for the panel's read of one kind to be shown (at once when none runs).
bool waitForRead(TfrOutlook& panel, bool inbox)
{
    if (!(inbox ? panel.inboxReading() : panel.calendarReading()))
        return true;
    QSignalSpy done(&panel, inbox ? &TfrOutlook::inboxChecked : &TfrOutlook::calendarRefreshed);
    return done.wait(kReadCapMs);
}

QByteArray message(const QByteArray& from, const QByteArray& subject)
{
    return "From: " + from + "\r\nSubject: " + subject + "\r\n\r\nx\r\n";
}

class OutlookPanelTest : public CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        maildir = makeMaildir("Maildir");
        SettingsStore().writeString("OUTLOOK", "MAILDIR", maildir);
    }

    QString makeMaildir(const QString& name)
    {
        const QString dir = path(name);
        for (const char* sub : {"cur", "new", "tmp"})
            QDir().mkpath(dir + "/" + sub);
        return dir;
    }

    // A FIFO as the sync command reads it: the command waits until the test
    // writes, so its check is under way for as long as the test wants.
    QString makeFifo()
    {
        const QString fifo = path("sync.fifo");
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        SettingsStore().writeString("OUTLOOK", "SYNC COMMAND", QString("cat '%1' >/dev/null").arg(fifo));
        SettingsStore().writeInteger("OUTLOOK", "SYNC TIMEOUT", 600);
        return fifo;
    }

    // The FIFO's writing end once the sync command has opened it for reading
    // (until then there is no reader and the open fails at once).
    int writerOnceRead(const QString& fifo, int& turns)
    {
        int fd = -1;
        QEventLoop loop;
        QTimer again;
        QObject::connect(&again, &QTimer::timeout, &loop, [&] {
            ++turns;
            fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                loop.quit();
        });
        QTimer cap;
        cap.setSingleShot(true);
        QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
        again.start(5);
        cap.start(kReadCapMs);
        loop.exec();
        return fd;
    }

    // The number of kOutlookClosedEvent the owner received.
    struct Owner : QObject {
        int closed = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::Type(kOutlookClosedEvent))
                ++closed;
            return QObject::event(e);
        }
    };

    QString maildir;
    ScriptedPrompts answers;
    PromptsScope scope {answers};
    Owner owner;
    QWidget browser;
    TfrOutlook panel {&owner, &browser};
};

TEST_F(OutlookPanelTest, TheUnreadTabChecksTheInboxAndTheOthersShowTheCalendarTitle)
{
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Calendar");
    panel.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook checking emails...");
    ASSERT_TRUE(waitForRead(panel, true));
    EXPECT_EQ(lines(panel.lstEmail), QStringList({"<No unread email>"}));
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Emails");
    panel.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Calendar");
    EXPECT_TRUE(answers.records().isEmpty());
}

TEST_F(OutlookPanelTest, AFailedSendReceiveIsReportedAndListsNothing)
{
    writeText(maildir + "/new/1.a.host", "From: Ann <a@example.org>\r\nSubject: Old\r\n\r\nx\r\n");
    SettingsStore().writeString("OUTLOOK", "SYNC COMMAND", "exit 1");
    panel.PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(waitForRead(panel, true));
    EXPECT_EQ(answers.texts(), QStringList({"Unable to check Email in Outlook."}));
    EXPECT_EQ(panel.lstEmail->count(), 0);
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Emails");
}

TEST_F(OutlookPanelTest, AMissingMaildirIsShownAsAnError)
{
    SettingsStore().writeString("OUTLOOK", "MAILDIR", path("gone"));
    panel.CheckInbox();
    ASSERT_TRUE(waitForRead(panel, true));
    ASSERT_EQ(answers.records().size(), 1);
    EXPECT_EQ(answers.records().first().messageKind, MessageKind::Error);
    EXPECT_TRUE(answers.records().first().text.contains("gone"));
}

TEST_F(OutlookPanelTest, TheCloseButtonHidesThePanelAndTellsItsOwner)
{
    browser.show();
    panel.show();
    panel.bnClose->click();
    EXPECT_FALSE(panel.isVisible());
    QApplication::processEvents();
    EXPECT_EQ(owner.closed, 1);
}

TEST_F(OutlookPanelTest, AMessageDeliveredToTheServerIsUnreadAfterSendReceive)
{
    ImapServer server;
    ASSERT_TRUE(server.start()) << server.log().toStdString();
    const QString local = path("local");
    QDir().mkpath(local);
    const QString inbox = local + "/Inbox";
    const QString config = WriteMbsyncConfig(local, server, inbox);
    ASSERT_FALSE(config.isEmpty());
    SettingsStore().writeString("OUTLOOK", "MAILDIR", inbox);
    SettingsStore().writeString("OUTLOOK", "SYNC COMMAND", QString("mbsync -q -c '%1' inbox").arg(config));
    SettingsStore().writeInteger("OUTLOOK", "SYNC TIMEOUT", 30);

    panel.CheckInbox();
    ASSERT_TRUE(waitForRead(panel, true));
    ASSERT_TRUE(answers.records().isEmpty()) << answers.texts().join("\n").toStdString() << server.log().toStdString()
                                             << panel.pnlFrameTitle->toolTip().toStdString();
    EXPECT_EQ(lines(panel.lstEmail), QStringList({"<No unread email>"}));

    const QString error = server.append("From: =?UTF-8?Q?Ren=C3=A9e_Dupont?= <renee@example.org>\r\n"
                                        "To: panel@example.org\r\nSubject: Quarterly figures\r\n"
                                        "Date: Wed, 11 Mar 2026 10:00:00 +0100\r\n"
                                        "Message-ID: <figures@example.org>\r\n\r\nSee attached.\r\n");
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    panel.PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(waitForRead(panel, true));
    ASSERT_TRUE(answers.records().isEmpty())
        << answers.texts().join("\n").toStdString() << panel.pnlFrameTitle->toolTip().toStdString();
    EXPECT_EQ(lines(panel.lstEmail),
              QStringList({QString::fromUtf8("From: Renée Dupont - Subject: Quarterly figures")}));
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Emails");
}

TEST_F(OutlookPanelTest, TheWindowKeepsTurningWhileTheSyncCommandWaitsOnAFifo)
{
    writeText(maildir + "/new/1.a.host", message("Ann <a@example.org>", "Figures"));
    const QString fifo = makeFifo();
    panel.PageControl1->setCurrentIndex(2);
    EXPECT_TRUE(panel.inboxReading());
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook checking emails...");
    // The command reads the FIFO, and this thread goes on handling events.
    int turns = 0;
    const int fd = writerOnceRead(fifo, turns);
    ASSERT_GE(fd, 0) << "the sync command never opened the FIFO";
    EXPECT_GE(turns, 1);
    // The command now waits for the FIFO's data: events still come through.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(panel.inboxReading());
    EXPECT_EQ(panel.lstEmail->count(), 0);

    QSignalSpy checked(&panel, &TfrOutlook::inboxChecked);
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
    ASSERT_TRUE(checked.wait(kReadCapMs));
    EXPECT_EQ(lines(panel.lstEmail), QStringList({"From: Ann - Subject: Figures"}));
    EXPECT_EQ(panel.pnlFrameTitle->text(), "Outlook Emails");
    EXPECT_TRUE(answers.records().isEmpty()) << answers.texts().join("\n").toStdString();
}

// A read asked for while another runs waits for it; the older one's result is
// never shown, and each panel list shows the newest source once.
TEST_F(OutlookPanelTest, ANewerReadReplacesAnOlderOne)
{
    writeText(maildir + "/new/1.a.host", message("Ann <a@example.org>", "Old box"));
    const QString other = makeMaildir("Other");
    writeText(other + "/new/1.b.host", message("Bob <b@example.org>", "New box"));
    const QString first = path("first.ics");
    const QString second = path("second.ics");
    writeText(first, calendarText(eventText("a", ":20260312T090000", "From the first")));
    writeText(second, calendarText(eventText("b", ":20260312T100000", "From the second")));
    calendar::SetCalendarClock([this] { return now; });
    const int upcomingDays = std::exchange(OutlookUpcomingDays, 7);
    const int recentDays = std::exchange(OutlookRecentDays, 0);

    QSignalSpy refreshed(&panel, &TfrOutlook::calendarRefreshed);
    QSignalSpy checked(&panel, &TfrOutlook::inboxChecked);
    SettingsStore().writeString("OUTLOOK", "CALENDAR", first);
    panel.RefreshCalendar();
    panel.CheckInbox();
    SettingsStore().writeString("OUTLOOK", "CALENDAR", second);
    SettingsStore().writeString("OUTLOOK", "MAILDIR", other);
    panel.RefreshCalendar();
    panel.CheckInbox();
    ASSERT_TRUE(waitForRead(panel, false));
    ASSERT_TRUE(waitForRead(panel, true));
    calendar::SetCalendarClock({});
    OutlookUpcomingDays = upcomingDays;
    OutlookRecentDays = recentDays;
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(checked.count(), 1);
    EXPECT_EQ(lines(panel.lstUpcoming), QStringList({"03/12/26 - From the second"}));
    EXPECT_EQ(lines(panel.lstEmail), QStringList({"From: Bob - Subject: New box"}));
}

// Errors of a calendar read reach the user once its lists are shown, as a box;
// a FIFO among the files is named, never waited on.
TEST_F(OutlookPanelTest, ACalendarFileThatCannotBeReadIsShownAsAnError)
{
    writeText(path("cal/work.ics"), calendarText(eventText("a", ":20260312T090000", "Standup")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("cal/pipe.ics")).constData(), 0600), 0);
    SettingsStore().writeString("OUTLOOK", "CALENDAR", path("cal"));
    calendar::SetCalendarClock([this] { return now; });
    const int upcomingDays = std::exchange(OutlookUpcomingDays, 7);
    panel.RefreshCalendar();
    EXPECT_TRUE(answers.records().isEmpty());
    const bool shown = waitForRead(panel, false);
    calendar::SetCalendarClock({});
    OutlookUpcomingDays = upcomingDays;
    ASSERT_TRUE(shown);
    EXPECT_EQ(lines(panel.lstUpcoming), QStringList({"03/12/26 - Standup"}));
    ASSERT_EQ(answers.records().size(), 1);
    EXPECT_EQ(answers.records().first().messageKind, MessageKind::Error);
    EXPECT_TRUE(answers.records().first().text.contains("pipe.ics")) << answers.texts().join("\n").toStdString();
}

// A panel that goes while its Send/Receive waits ends the command: nothing is
// left running in the thread pool, where the program's end would wait for it.
TEST_F(OutlookPanelTest, APanelThatGoesEndsItsSendReceive)
{
    const QString fifo = makeFifo();
    auto* going = new TfrOutlook(&owner, &browser);
    going->CheckInbox();
    int turns = 0;
    const int fd = writerOnceRead(fifo, turns);
    ASSERT_GE(fd, 0) << "the sync command never opened the FIFO";
    delete going;
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(kReadCapMs));
    ::close(fd);
    EXPECT_TRUE(answers.records().isEmpty()) << answers.texts().join("\n").toStdString();
}

} // namespace
