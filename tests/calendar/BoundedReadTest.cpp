// The calendar and mail readers on input made to cost them: rules that repeat
// every second for decades, zone names that are paths, files that never end,
// FIFOs, huge lines and messages, names that are not text.
#include "tests/calendar/CalendarFixture.h"

#include "calendar/Appointments.h"
#include "calendar/Inbox.h"

#include <QElapsedTimer>

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillo::calendar;
using namespace quillo::test;

namespace {

// The peak resident set size of this process, in kilobytes on Linux. Because it is a peak, the
// difference of two readings counts only growth past the highest mark before. Each check below
// therefore bounds new peak memory, not current use.
long maxRssKb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file of `size` bytes that takes no room: the text, then a hole.
void writeSparse(const QString& path, const QByteArray& text, qint64 size)
{
    writeText(path, text);
    // Extending the file with truncate past its text leaves a hole. The file then reports `size`
    // bytes but takes only the blocks of the text, while a reader that loads it whole still pays
    // for all of it. A failed ASSERT here returns from this helper only.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
}

QString errorsOf(const QStringList& errors)
{
    return errors.join('\n');
}

// The first shown day of every read in this file. The reads pass UTC, so day bounds are UTC
// midnights.
const QDate kDay(2026, 3, 11);
const QTimeZone kUtc = QTimeZone::utc();

TEST_F(CalendarTest, ExpansionCostsWhatTheShownDaysHold)
{
    // A recurrence rule, the last shown day (the first is kDay), and the text the single error
    // must contain.
    struct Case {
        const char* rule;
        QDate last;
        QString error;
    };
    // Each rule starts at 1970-01-01T00:00:00Z, decades before kDay. A reader that stepped through
    // every occurrence from the start would walk over decades of seconds or hours. Each case
    // expects exactly one error quoting the subject, under 100 MB of new peak memory and at most
    // kMostOccurrencesShown appointments.
    const Case cases[] = {
        {"RRULE:FREQ=SECONDLY;COUNT=2000000000\n", kDay, "occurs more than 1000 times"},
        {"RRULE:FREQ=SECONDLY\n", kDay.addDays(29), "occurs more than 1000 times"},
        {"RRULE:FREQ=MINUTELY;BYSECOND=0,30;COUNT=2000000000\n", kDay, "repeats too often"},
        // Few occurrences (or none), each many hours of walking apart.
        {"RRULE:FREQ=HOURLY;INTERVAL=7;BYMONTH=3;BYDAY=2SU;COUNT=200\n", kDay, "only on some days or months"},
        {"RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=31\n", kDay, "only on some days or months"},
        {"RRULE:FREQ=SECONDLY;BYMONTH=2\n", kDay.addDays(29), "only on some days or months"},
        {"RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=31;COUNT=3\n", kDay, "repeats too often"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        writeText(path("cal.ics"), calendarText(eventText("s", ":19700101T000000Z", "Tick", c.rule)));
        const long before = maxRssKb();
        const CalendarRead read = ReadAppointments(path("cal.ics"), kDay, c.last, kUtc);
        // 100 * 1024 kilobytes is 100 MB of growth in the peak.
        EXPECT_LT(maxRssKb() - before, 100 * 1024);
        // A rejected rule may still return some occurrences, but never more than the cap.
        EXPECT_LE(read.appointments.size(), size_t(kMostOccurrencesShown));
        // The rule is reported once, not once per day or per occurrence.
        ASSERT_EQ(read.errors.size(), 1) << errorsOf(read.errors).toStdString();
        EXPECT_TRUE(read.errors.first().contains(c.error)) << read.errors.first().toStdString();
        EXPECT_TRUE(read.errors.first().contains("\"Tick\"")) << read.errors.first().toStdString();
    }
    // The first of the counted rule's occurrences in the day is its midnight.
    writeText(path("cal.ics"), calendarText(eventText("s", ":19700101T000000Z", "Tick", cases[0].rule)));
    // This reread covers kDay alone. From 1970 to 11 March 2026 is about 1.77 billion seconds,
    // below the count of 2000000000, so the rule still runs through the day. With the list capped,
    // the earliest kept start must be 00:00:00 UTC, which checks that the cap keeps the day's
    // first occurrences.
    const CalendarRead read = ReadAppointments(path("cal.ics"), kDay, kDay, kUtc);
    ASSERT_FALSE(read.appointments.empty());
    // min_element, because no order of read.appointments is relied on.
    const auto first = std::min_element(read.appointments.begin(), read.appointments.end(),
                                        [](const Appointment& a, const Appointment& b) { return a.start < b.start; });
    EXPECT_EQ(first->start, QDateTime(kDay, QTime(0, 0), kUtc));
}

// A counted rule that starts long before the shown days still ends at its count.
TEST_F(CalendarTest, ACountedRuleFromLongAgoEndsAtItsCount)
{
    const QDateTime start(QDate(2000, 1, 1), QTime(0, 0), kUtc);
    // Seven hours in seconds, matching FREQ=HOURLY;INTERVAL=7.
    const qint64 step = 7 * 3600;
    // Rounds up: the whole steps from start to `at`, plus one when `at` falls between two
    // occurrences.
    const auto index = [&](const QDateTime& at) { // of the first occurrence at or after `at`
        return (start.secsTo(at) + step - 1) / step;
    };
    // From 2000-01-01 to 2026-03-11 is 9566 days, or 229584 hours. Noon is hour 229596, giving
    // index 32800 at 16:00; midnight gives 32798 at 02:00. So COUNT=32801 ends at 16:00 and leaves
    // out the occurrence that would fall at 23:00 the same day.
    const qint64 last = index(QDateTime(kDay, QTime(12, 0), kUtc));
    const qint64 firstOfDay = index(QDateTime(kDay, QTime(0, 0), kUtc));
    writeText(path("cal.ics"), calendarText(eventText("c", ":20000101T000000Z", "Counted",
                                                      "RRULE:FREQ=HOURLY;INTERVAL=7;COUNT=" +
                                                          QByteArray::number(last + 1) + "\n")));
    // The window spans two days, so any occurrence past the count on 11 or 12 March would break
    // the size check.
    const CalendarRead read = ReadAppointments(path("cal.ics"), kDay, kDay.addDays(1), kUtc);
    EXPECT_TRUE(read.errors.isEmpty()) << errorsOf(read.errors).toStdString();
    std::vector<QDateTime> starts;
    for (const Appointment& a : read.appointments)
        starts.push_back(a.start);
    std::sort(starts.begin(), starts.end());
    // With the numbers above, three starts: 02:00, 09:00 and 16:00 UTC.
    ASSERT_EQ(qint64(starts.size()), last - firstOfDay + 1);
    EXPECT_EQ(starts.front(), start.addSecs(firstOfDay * step));
    EXPECT_EQ(starts.back(), start.addSecs(last * step));
}

TEST_F(CalendarTest, ATimeZoneIdIsANameNeverAPath)
{
    // Each id with the answer IsZoneName must give. Ids with "." or ".." parts, a doubled slash,
    // spaces or no text are refused.
    const std::pair<QByteArray, bool> ids[] = {
        {"Europe/Berlin", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Etc/GMT+5", true},
        {"/freeassociation.sourceforge.net/Europe/Berlin", true},
        {"../../../../proc/self/fd/0", false},
        {"Europe/../../../etc/passwd", false},
        {"Europe/./Berlin", false},
        {"Europe//Berlin", false},
        {"W. Europe Standard Time", false}, // looked up in Qt's table of Windows names instead
        {"", false},
    };
    for (const auto& [id, name] : ids)
        EXPECT_EQ(IsZoneName(id), name) << id.toStdString();

    // A FIFO named as a zone: never opened (that would wait for a writer).
    const QString fifo = path("zone-fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Twenty "../" climb to the filesystem root from any folder up to twenty levels deep. With the
    // FIFO's absolute path appended minus its leading slash, the TZID points at the FIFO. A reader
    // that opened zone ids as files would block here.
    const QByteArray up = QByteArray("../").repeated(20);
    writeText(path("cal.ics"),
              calendarText(eventText("z", ";TZID=" + up + QFile::encodeName(fifo).mid(1) + ":20260311T100000", "Zoned") +
                           eventText("w", ";TZID=W. Europe Standard Time:20260311T100000", "Windows zone")));
    const CalendarRead read = ReadAppointments(path("cal.ics"), kDay, kDay, kUtc);
    // Both events are still listed, so a refused zone id does not drop its event.
    ASSERT_EQ(read.appointments.size(), 2u) << errorsOf(read.errors).toStdString();
    for (const Appointment& a : read.appointments) {
        if (a.subject == "Windows zone") {
            // Berlin is at UTC+1 on 11 March 2026, before summer time starts, so 10:00 in that
            // zone is 09:00 UTC.
            EXPECT_EQ(a.start, QDateTime(kDay, QTime(9, 0), kUtc));
        }
    }
}

TEST_F(CalendarTest, FilesThatAreNotCalendarsOfBoundedSizeAreSkippedByName)
{
    writeText(path("tree/good.ics"), calendarText(eventText("g", ":20260311T120000Z", "Kept")));
    // Reading /dev/zero never ends, so it must be refused by file type, not read.
    ASSERT_TRUE(QFile::link("/dev/zero", path("tree/zero.ics")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("tree/fifo.ics")).constData(), 0600), 0);
    // One byte past kLargestCalendarFile, kept sparse so the test writes almost nothing.
    writeSparse(path("tree/huge.ics"), calendarText(eventText("h", ":20260311T120000Z", "Huge")),
                kLargestCalendarFile + 1);
    // With the "DESCRIPTION:" prefix, the line is longer than kLongestCalendarLine.
    writeText(path("tree/long.ics"),
              calendarText(eventText("l", ":20260311T120000Z", "Long",
                                     "DESCRIPTION:" + QByteArray(kLongestCalendarLine, 'x') + "\n")));
    const CalendarRead read = ReadAppointments(path("tree"), kDay, kDay, kUtc);
    // Only good.ics is kept. Each of the four others gives exactly one error naming the file and
    // its reason.
    ASSERT_EQ(read.appointments.size(), 1u);
    EXPECT_EQ(read.appointments.front().subject, "Kept");
    const QString errors = errorsOf(read.errors);
    EXPECT_EQ(read.errors.size(), 4) << errors.toStdString();
    EXPECT_EQ(read.errors.filter("zero.ics: not a regular file").size(), 1) << errors.toStdString();
    EXPECT_EQ(read.errors.filter("fifo.ics: not a regular file").size(), 1) << errors.toStdString();
    EXPECT_EQ(read.errors.filter(QString("huge.ics: larger than %1 bytes").arg(kLargestCalendarFile)).size(), 1)
        << errors.toStdString();
    EXPECT_EQ(read.errors.filter("long.ics: a line").size(), 1) << errors.toStdString();
}

class MailBounds : public CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        // The cur, new and tmp folders a Maildir is made of.
        for (const char* sub : {"cur", "new", "tmp"})
            QDir().mkpath(path(QString("Maildir/") + sub));
    }
    QByteArray message(const QByteArray& subject)
    {
        return "From: Ann <ann@example.org>\r\nSubject: " + subject + "\r\n\r\nBody.\r\n";
    }
};

TEST_F(MailBounds, OnlyHeadersOfRegularFilesAreReadAndTheSkippedAreNamed)
{
    writeText(path("Maildir/new/1.a.host"), message("Plain"));
    // A name that is not UTF-8.
    writeText(QFile::decodeName(QFile::encodeName(path("Maildir/new")) + "/2.\xff\xfe.host"), message("Odd name"));
    ASSERT_TRUE(QFile::link("/dev/zero", path("Maildir/new/3.zero.host")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("Maildir/new/4.fifo.host")).constData(), 0600), 0);
    // A 400 MB sparse message that is still listed, since only the headers ahead of the body are
    // read.
    writeSparse(path("Maildir/new/5.big.host"), message("Large body"), 400 * 1024 * 1024);
    // The X-Long field alone is kLargestMessageHeader bytes, so the header goes past the limit.
    writeText(path("Maildir/new/6.header.host"),
              "From: Ann <ann@example.org>\r\nX-Long: " + QByteArray(kLargestMessageHeader, 'x') + "\r\n\r\nBody\r\n");

    const long before = maxRssKb();
    const UnreadMail mail = UnreadMessages(path("Maildir"));
    // 50 MB of peak growth. Reading the big message or /dev/zero whole would exceed it.
    EXPECT_LT(maxRssKb() - before, 50 * 1024);
    QStringList lines = mail.lines;
    lines.sort();
    // Only the sender's display name follows "From:", not the address. The odd-named and the large
    // messages are read like any other.
    EXPECT_EQ(lines, QStringList({"From: Ann - Subject: Large body", "From: Ann - Subject: Odd name",
                                  "From: Ann - Subject: Plain"}));
    const QString errors = errorsOf(mail.errors);
    // Three errors, for the two files that are not regular and the oversized header.
    EXPECT_EQ(mail.errors.size(), 3) << errors.toStdString();
    EXPECT_EQ(mail.errors.filter("3.zero.host: not a regular file").size(), 1) << errors.toStdString();
    EXPECT_EQ(mail.errors.filter("4.fifo.host: not a regular file").size(), 1) << errors.toStdString();
    EXPECT_EQ(mail.errors.filter("6.header.host: a header larger than").size(), 1) << errors.toStdString();
}

} // namespace
