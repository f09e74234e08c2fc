// The panel's calendar lists from real iCalendar files: day windows, recurring
// meetings with exceptions and overrides, time zones, all-day events, source
// trees and broken files.
#include "tests/calendar/CalendarFixture.h"

#include "calendar/CalendarLists.h"

using namespace quillo::calendar;
using namespace quillo::test;

namespace {

// One event a day from 5 March (Thursday) to 17 March, at 09:00, the one of
// today at 09:00 already past.
QByteArray dailyEvents()
{
    // Events for days 05 to 17, each at 09:00 Berlin time. At the fixture's 15:30, today's event
    // has already passed but still counts as today.
    QByteArray body;
    for (int d = 5; d <= 17; ++d) {
        const QByteArray day = QByteArray::number(d).rightJustified(2, '0');
        body += eventText("day" + day, ";TZID=Europe/Berlin:202603" + day + "T090000", "Day " + day);
    }
    return calendarText(body);
}

// One RefreshCalendar run: the upcoming and recent day counts and the lines each list must hold.
struct WindowCase {
    int upcoming;
    int recent;
    QStringList expectUpcoming;
    QStringList expectRecent;
};

TEST_F(CalendarTest, DayWindowsFollowTheDayCounts)
{
    writeText(path("cal.ics"), dailyEvents());
    // Lines read month/day/year, then the subject. Upcoming runs from today through `upcoming`
    // more days. Recent covers the `recent` days before today, most recent first. For example, {1,
    // 3} gives 11 and 12 March upcoming, and 10, 9 and 8 March recent.
    const WindowCase cases[] = {
        // Both 0: today only, also the appointment earlier today; nothing recent.
        {0, 0, {"03/11/26 - Day 11"}, {}},
        {2, 0, {"03/11/26 - Day 11", "03/12/26 - Day 12", "03/13/26 - Day 13"}, {}},
        // The recent window: the days before today, most recent first.
        {0, 1, {"03/11/26 - Day 11"}, {"03/10/26 - Day 10"}},
        {1,
         3,
         {"03/11/26 - Day 11", "03/12/26 - Day 12"},
         {"03/10/26 - Day 10", "03/09/26 - Day 09", "03/08/26 - Day 08"}},
    };
    for (const WindowCase& c : cases) {
        const CalendarLists lists = RefreshCalendar(path("cal.ics"), now, c.upcoming, c.recent);
        EXPECT_EQ(lists.upcoming, c.expectUpcoming) << c.upcoming << "/" << c.recent;
        EXPECT_EQ(lists.recent, c.expectRecent) << c.upcoming << "/" << c.recent;
        EXPECT_TRUE(lists.errors.isEmpty());
    }
}

TEST_F(CalendarTest, UpcomingLinesAreSortedAsText)
{
    writeText(path("cal.ics"), calendarText(eventText("b", ":20260311T170000Z", "Budget") +
                                            eventText("a", ":20260311T060000Z", "Standup") +
                                            eventText("c", ":20260311T080000Z", "Audit")));
    // Sorted by the line text (Audit, Budget, Standup), although Standup is the earliest by time.
    EXPECT_EQ(RefreshCalendar(path("cal.ics"), now, 0, 0).upcoming,
              QStringList({"03/11/26 - Audit", "03/11/26 - Budget", "03/11/26 - Standup"}));
}

TEST_F(CalendarTest, WeeklyMeetingOnEachDayOfTheWindowWithExceptionsAndOverrides)
{
    // Every Wednesday at 10:00 since January; 18 March is cancelled, 25 March
    // moved to Thursday 26 with a new subject.
    const QByteArray master = eventText("weekly", ";TZID=Europe/Berlin:20260107T100000", "Team meeting",
                                        "RRULE:FREQ=WEEKLY;BYDAY=WE\nEXDATE;TZID=Europe/Berlin:20260318T100000\n");
    // The override shares the master's UID, and its RECURRENCE-ID names the 25 March occurrence it
    // replaces.
    const QByteArray moved = eventText("weekly", ";TZID=Europe/Berlin:20260326T110000", "Team meeting (moved)",
                                       "RECURRENCE-ID;TZID=Europe/Berlin:20260325T100000\n");
    writeText(path("cal.ics"), calendarText(master + moved));
    // 28 days ahead reaches 8 April, and 15 days back reaches 24 February, so 18 February is out.
    // EXDATE removes 18 March, and 25 March appears as the moved entry on the 26th.
    const CalendarLists lists = RefreshCalendar(path("cal.ics"), now, 28, 15);
    EXPECT_EQ(lists.upcoming, QStringList({"03/11/26 - Team meeting", "03/26/26 - Team meeting (moved)",
                                           "04/01/26 - Team meeting", "04/08/26 - Team meeting"}));
    EXPECT_EQ(lists.recent, QStringList({"03/04/26 - Team meeting", "02/25/26 - Team meeting"}));
}

TEST_F(CalendarTest, RecurrenceEndsAtItsCountOrUntil)
{
    writeText(path("cal.ics"),
              calendarText(eventText("count", ":20260309T080000Z", "Course", "RRULE:FREQ=DAILY;COUNT=4\n") +
                           eventText("until", ";VALUE=DATE:20260301", "Holiday", "RRULE:FREQ=DAILY;UNTIL=20260312\n")));
    // Course runs on four days, 9 to 12 March, and Holiday runs until 12 March. Upcoming starts
    // today, so each shows only 11 and 12. Same-date lines sort by subject, which interleaves the
    // two series.
    EXPECT_EQ(RefreshCalendar(path("cal.ics"), now, 5, 0).upcoming,
              QStringList({"03/11/26 - Course", "03/11/26 - Holiday", "03/12/26 - Course", "03/12/26 - Holiday"}));
}

TEST_F(CalendarTest, EventsInOtherZonesFallOnTheirDayHere)
{
    // 21:00 in New York on 11 March (EDT) is 02:00 on 12 March in Berlin; 08:00
    // in Tokyo on 12 March is 00:00 in Berlin; 23:30 UTC on 10 March is 00:30
    // on 11 March in Berlin.
    writeText(path("cal.ics"),
              calendarText(kNewYork + eventText("ny", ";TZID=America/New_York:20260311T210000", "New York call") +
                           eventText("tokyo", ";TZID=Asia/Tokyo:20260312T080000", "Tokyo call") +
                           eventText("utc", ":20260310T233000Z", "Late call")));
    // Seen from Berlin, all three calls land on 11 or 12 March, so the two recent days before stay
    // empty.
    CalendarLists lists = RefreshCalendar(path("cal.ics"), now, 1, 2);
    EXPECT_EQ(lists.upcoming,
              QStringList({"03/11/26 - Late call", "03/12/26 - New York call", "03/12/26 - Tokyo call"}));
    EXPECT_TRUE(lists.recent.isEmpty());
    // Seen from New York the same events stand a day earlier.
    const QDateTime newYorkNow(QDate(2026, 3, 11), QTime(9, 0), QTimeZone("America/New_York"));
    // From 09:00 EDT on 11 March: the New York call stays on the 11th. The Tokyo call is 23:00
    // UTC, which is 19:00 EDT on the 11th. The late call is 19:30 EDT on the 10th, inside the one
    // recent day.
    lists = RefreshCalendar(path("cal.ics"), newYorkNow, 0, 1);
    EXPECT_EQ(lists.upcoming, QStringList({"03/11/26 - New York call", "03/11/26 - Tokyo call"}));
    EXPECT_EQ(lists.recent, QStringList({"03/10/26 - Late call"}));
}

TEST_F(CalendarTest, AllDayEventsCountByTheirDayInAnyZone)
{
    writeText(path("cal.ics"),
              calendarText(eventText("birthday", ";VALUE=DATE:20260310", "Birthday", "DTEND;VALUE=DATE:20260311\n")));
    // At noon on 11 March in zones from UTC+13 to UTC-7, the birthday is always yesterday, never
    // moved to the 9th or the 11th.
    for (const char* zone : {"Pacific/Auckland", "Europe/Berlin", "America/Los_Angeles"}) {
        const QDateTime at(QDate(2026, 3, 11), QTime(12, 0), QTimeZone(zone));
        const CalendarLists lists = RefreshCalendar(path("cal.ics"), at, 3, 2);
        EXPECT_TRUE(lists.upcoming.isEmpty()) << zone;
        EXPECT_EQ(lists.recent, QStringList({"03/10/26 - Birthday"})) << zone;
    }
}

TEST_F(CalendarTest, AFolderTreeIsReadDownToItsNestedCalendars)
{
    writeText(path("tree/work/calendar-1/a.ics"), calendarText(eventText("a", ":20260311T120000Z", "Review")));
    writeText(path("tree/home/deep/er/b.ics"), calendarText(eventText("b", ":20260312T120000Z", "Dentist")));
    writeText(path("tree/home/notes.txt"), "not a calendar");
    // Only .ics files count, at any depth, so notes.txt is left out.
    EXPECT_EQ(CalendarFiles(path("tree")).size(), 2);
    EXPECT_EQ(RefreshCalendar(path("tree"), now, 1, 0).upcoming,
              QStringList({"03/11/26 - Review", "03/12/26 - Dentist"}));
}

TEST_F(CalendarTest, BrokenFilesAndEventsAreNamedAndTheRestIsListed)
{
    writeText(path("tree/good.ics"), calendarText(eventText("g", ":20260311T120000Z", "Kept")));
    writeText(path("tree/junk.ics"), "this is not iCalendar\n");
    // The first event lacks DTSTART. The event after it in the same file must still be listed.
    writeText(path("tree/nostart.ics"), calendarText("BEGIN:VEVENT\nUID:x\nSUMMARY:Without start\nEND:VEVENT\n" +
                                                     eventText("h", ":20260311T130000Z", "Also kept")));
    const CalendarLists lists = RefreshCalendar(path("tree"), now, 0, 0);
    EXPECT_EQ(lists.upcoming, QStringList({"03/11/26 - Also kept", "03/11/26 - Kept"}));
    // One error names junk.ics and VCALENDAR. The other names nostart.ics and the event's subject.
    ASSERT_EQ(lists.errors.size(), 2) << lists.errors.join("\n").toStdString();
    EXPECT_TRUE(lists.errors.filter("junk.ics").size() == 1 && lists.errors.filter("VCALENDAR").size() == 1);
    EXPECT_TRUE(lists.errors.filter("nostart.ics").size() == 1 && lists.errors.filter("Without start").size() == 1);
}

TEST_F(CalendarTest, NoSourceGivesEmptyLists)
{
    // A source that does not exist gives no error, only empty lists.
    const CalendarLists lists = RefreshCalendar(path("missing.ics"), now, 5, 5);
    EXPECT_TRUE(lists.upcoming.isEmpty() && lists.recent.isEmpty() && lists.errors.isEmpty());
}

} // namespace
