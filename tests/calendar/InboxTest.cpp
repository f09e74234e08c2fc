// The inbox from a Maildir: unread by the seen flag, senders and subjects as
// mail programs show them, Send/Receive through the sync command, and the
// settings dialog's OK rules.
#include "tests/calendar/CalendarFixture.h"

#include "calendar/Inbox.h"
#include "calendar/OutlookConfig.h"
#include "calendar/SendReceive.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <climits>
#include <sys/resource.h>

using namespace quillo;
using namespace quillo::calendar;
using namespace quillo::test;

namespace {

// Builds a whole message with CRLF line ends and a fixed date; the Message-ID number is qHash of
// sender plus subject, so each sender and subject pair used here gets its own ID.
QByteArray message(const QByteArray& from, const QByteArray& subject)
{
    return "From: " + from + "\r\nTo: me@example.org\r\nSubject: " + subject +
           "\r\nDate: Wed, 11 Mar 2026 10:00:00 +0100\r\nMessage-ID: <" + QByteArray::number(qHash(from + subject)) +
           "@example.org>\r\n\r\nBody.\r\n";
}

class InboxTest : public CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        for (const char* sub : {"cur", "new", "tmp"})
            QDir().mkpath(path(QString("Maildir/") + sub));
    }
};

// Flags follow the ':2,' of a cur name, and S marks a message seen: the message in new has no
// flags and 1002 has F and R but no S, so both are unread, while 1001 and 1003 carry S. Only the
// display name is shown, not the address.
TEST_F(InboxTest, UnreadMessagesAreThoseWithoutTheSeenFlag)
{
    writeText(path("Maildir/new/1000.a.host"), message("Ann <ann@example.org>", "Fresh"));
    writeText(path("Maildir/cur/1001.b.host:2,S"), message("Bob <bob@example.org>", "Read already"));
    writeText(path("Maildir/cur/1002.c.host:2,FR"), message("Cid <cid@example.org>", "Flagged, not read"));
    writeText(path("Maildir/cur/1003.d.host:2,RS"), message("Dee <dee@example.org>", "Replied and read"));
    QStringList lines = UnreadMessages(path("Maildir")).lines;
    // Sorted first, so the test does not depend on the order in which files are listed.
    lines.sort();
    EXPECT_EQ(lines, QStringList({"From: Ann - Subject: Fresh", "From: Cid - Subject: Flagged, not read"}));
}

TEST_F(InboxTest, SendersAndSubjectsAreDecodedAsMailProgramsShowThem)
{
    // Each pair is a raw From header and the text expected: encoded words in B and Q form, a
    // quoted name holding a comma, a quoted name with escaped quotes, and a bare address shown as
    // it stands.
    const std::pair<QByteArray, QString> senders[] = {
        {"=?UTF-8?B?SsO8cmdlbiBNw7xsbGVy?= <jm@example.org>", QString::fromUtf8("Jürgen Müller")},
        {"=?ISO-8859-1?Q?Andr=E9_Faure?= <af@example.org>", QString::fromUtf8("André Faure")},
        {"\"Doe, John\" <jd@example.org>", "Doe, John"},
        {"\"Smith \\\"Smitty\\\" Jr\" <s@example.org>", "Smith \"Smitty\" Jr"},
        {"plain@example.org", "plain@example.org"},
    };
    int n = 0;
    for (const auto& [from, shown] : senders) {
        // Each pass writes its own file (1000, 1001, ...) and removes it at the end, so exactly
        // one unread message is present when asserted.
        const QString file = path(QString("Maildir/new/%1.x.host").arg(1000 + n++));
        // A Q-encoded subject, in which '_' stands for a space.
        writeText(file, message(from, "=?UTF-8?Q?Caf=C3=A9_at_10?="));
        const UnreadMail mail = UnreadMessages(path("Maildir"));
        ASSERT_EQ(mail.lines.size(), 1);
        EXPECT_EQ(mail.lines.first(), "From: " + shown + QString::fromUtf8(" - Subject: Café at 10"));
        QFile::remove(file);
    }
}

// Only a seen message exists and no sync command is given, so the check shows the placeholder line
// instead of an empty list.
TEST_F(InboxTest, AnEmptyInboxShowsNoUnreadEmail)
{
    writeText(path("Maildir/cur/1.a.host:2,S"), message("Ann <ann@example.org>", "Read"));
    MailSources sources;
    sources.maildir = path("Maildir");
    EXPECT_EQ(CheckInbox(sources).lines, QStringList({"<No unread email>"}));
}

// A Maildir that was never made throws std::runtime_error rather than giving an empty list.
TEST_F(InboxTest, AMissingMaildirIsAnError)
{
    EXPECT_THROW(UnreadMessages(path("nothing")), std::runtime_error);
}

// An empty file gives one error that names it, the readable message is still listed, and the bad
// file is left where it was.
TEST_F(InboxTest, AnUnreadableMessageIsNamedAndTheOthersListed)
{
    writeText(path("Maildir/new/1.a.host"), message("Ann <ann@example.org>", "Fine"));
    writeText(path("Maildir/new/2.b.host"), "");
    const UnreadMail mail = UnreadMessages(path("Maildir"));
    EXPECT_EQ(mail.lines, QStringList({"From: Ann - Subject: Fine"}));
    ASSERT_EQ(mail.errors.size(), 1);
    EXPECT_TRUE(mail.errors.first().contains("2.b.host"));
    EXPECT_TRUE(QFile::exists(path("Maildir/new/2.b.host")));
}

// The cp puts the message into new, so it can only be listed if the sync finishes before the
// Maildir is read; the detail is printed when the check fails.
TEST_F(InboxTest, SendReceiveRunsTheSyncCommandFirst)
{
    // The command delivers a message: it is listed by the same check.
    MailSources sources;
    sources.maildir = path("Maildir");
    const QString source = path("incoming.eml");
    writeText(source, message("Sync <s@example.org>", "Delivered by the sync"));
    sources.syncCommand = QString("cp '%1' '%2'").arg(source, path("Maildir/new/9.z.host"));
    const InboxCheck check = CheckInbox(sources);
    EXPECT_TRUE(check.failure.isEmpty()) << check.detail.toStdString();
    EXPECT_EQ(check.lines, QStringList({"From: Sync - Subject: Delivered by the sync"}));
}

// Three failures share one message and an empty list: a non-zero exit with text on stderr, 'sleep
// 30' against a one-second time-out, and a missing program. Staying under 20000 ms shows the
// time-out stopped the sleep.
TEST_F(InboxTest, AFailedOrHangingSyncIsUnableToCheck)
{
    writeText(path("Maildir/new/1.a.host"), message("Ann <ann@example.org>", "Waiting"));
    MailSources sources;
    sources.maildir = path("Maildir");
    sources.syncTimeout = 1;
    for (const QString& command :
         {QString("echo 'no route to host' >&2; exit 3"), QString("sleep 30"), QString("no-such-sync-program-here")}) {
        sources.syncCommand = command;
        QElapsedTimer clock;
        clock.start();
        const InboxCheck check = CheckInbox(sources);
        EXPECT_EQ(check.failure, "Unable to check Email in Outlook.") << command.toStdString();
        EXPECT_TRUE(check.lines.isEmpty());
        EXPECT_LT(clock.elapsed(), 20000) << "the time-out ends the command";
    }
    sources.syncCommand = "echo 'no route to host' >&2; exit 3";
    EXPECT_TRUE(CheckInbox(sources).detail.contains("no route to host"));
}

// A command that prints without end costs no more than the end of its output,
// which is all a failure names.
TEST_F(InboxTest, ASyncKeepsOnlyTheEndOfItsOutput)
{
    // getrusage gives the peak resident size, in kilobytes on Linux, before and after the run.
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    // The command writes 400,000,000 'y' bytes, a newline and 'last words', then exits 3; the 100
    // * 1024 kilobyte limit below is about a quarter of that, so the whole output cannot have been
    // kept.
    const SyncOutcome sync = SendReceive("head -c 400000000 /dev/zero | tr '\\0' y; echo; echo last words; exit 3", 600);
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_FALSE(sync.ok);
    EXPECT_TRUE(sync.detail.endsWith("yyyy\nlast words")) << sync.detail.right(100).toStdString();
    // The status comes first, then '...' before the kept tail, which marks the output as cut.
    EXPECT_TRUE(sync.detail.contains("ended with status 3: ...yyy"));
    EXPECT_LE(sync.detail.size(), kSyncOutputTail + 200);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kilobytes more at the most";
}

// The time-out ends what the command started in a session or group of its
// own, and a limit too large for milliseconds is a day.
TEST_F(InboxTest, ATimedOutSyncEndsEverythingItStarted)
{
    // One sleep starts in a new session through setsid and one in its own process group through a
    // job-control subshell; both pids go to the file, the script waits for two lines, then sleeps
    // until the one-second limit ends it.
    const QString pids = path("pids");
    const SyncOutcome sync = SendReceive(
        QString("setsid sleep 600 & echo $! >'%1'; (set -m; sleep 600 & echo $! >>'%1'; wait) & "
                "while [ $(wc -l <'%1') -lt 2 ]; do sleep 0.05; done; sleep 600")
            .arg(pids),
        1);
    EXPECT_FALSE(sync.ok);
    EXPECT_TRUE(sync.detail.contains("did not finish within 1 seconds")) << sync.detail.toStdString();
    QFile file(pids);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> started = file.readAll().trimmed().split('\n');
    ASSERT_EQ(started.size(), 2);
    for (const QByteArray& pid : started) {
        QFile stat("/proc/" + pid + "/stat");
        const QByteArray state = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        // The state letter follows ') ' after the command name, found from the last ')' because
        // the name sits in parentheses; a missing stat file or state Z both mean the process has
        // ended.
        EXPECT_TRUE(state.isEmpty() || state.mid(state.lastIndexOf(')') + 2, 1) == "Z")
            << "still running: " << state.toStdString();
    }
    // 2147484 seconds is 2,147,484,000 ms, above INT_MAX's 2,147,483,647, so it and INT_MAX become
    // 86400; zero and negatives become 1; 90 stays.
    for (const auto& [configured, limit] :
         std::initializer_list<std::pair<int, int>> {{2147484, 86400}, {INT_MAX, 86400}, {0, 1}, {-5, 1}, {90, 90}})
        EXPECT_EQ(SyncTimeLimit(configured), limit) << configured;
}

TEST_F(InboxTest, TheDialogReadsWholeNumbersAndStoresOnlyCountsOfZeroOrMore)
{
    // Spaces are trimmed, empty or partly numeric text reads as 0, and '030' is decimal 30.
    const std::pair<QString, int> counts[] = {{" 7 ", 7}, {"", 0}, {"abc", 0}, {"12x", 0}, {"030", 30}};
    for (const auto& [text, value] : counts)
        EXPECT_EQ(ReadDayCount(text), value) << text.toStdString();
    // LoadOutlookSettings reads back from the settings store, so 3, 2 and true after it prove the
    // values were stored.
    ASSERT_TRUE(ApplyOutlookConfig(" 3", "2 ", true));
    LoadOutlookSettings();
    EXPECT_EQ(OutlookUpcomingDays, 3);
    EXPECT_EQ(OutlookRecentDays, 2);
    EXPECT_TRUE(OutlookAtStartup);
    // A negative count is refused: the global still takes -1, but reloading brings back 3 and
    // true, so nothing was stored.
    EXPECT_FALSE(ApplyOutlookConfig("-1", "4", false));
    EXPECT_EQ(OutlookUpcomingDays, -1);
    LoadOutlookSettings();
    EXPECT_EQ(OutlookUpcomingDays, 3);
    EXPECT_TRUE(OutlookAtStartup);
}

} // namespace
