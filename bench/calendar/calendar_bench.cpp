// Refreshing the calendar panel from one .ics file of 10,000 events, a tenth of
// them weekly meetings with an exception, against parsing the same file with
// libical alone, in one run. Prints both times and their ratio.
#include "calendar/CalendarLists.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// One VEVENT a day from 2025-09-01, wrapping every 365, starting 08:00 to 17:00 Berlin time by i %
// 10; event 12 starts 2025-09-13 at 10:00, one hour long.
QByteArray calendarOf(int events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quillo bench//EN\r\n";
    const QDate first(2025, 9, 1);
    for (int i = 0; i < events; ++i) {
        const QDate day = first.addDays(i % 365);
        const QByteArray stamp =
            day.toString("yyyyMMdd").toLatin1() + "T" + QByteArray::number(8 + i % 10).rightJustified(2, '0') + "0000";
        text += "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(i) + "@bench\r\nDTSTAMP:20250101T000000Z\r\n";
        text += "DTSTART;TZID=Europe/Berlin:" + stamp + "\r\nDURATION:PT1H\r\n";
        text += "SUMMARY:Appointment number " + QByteArray::number(i) + "\r\n";
        // Every tenth event repeats weekly and excludes its occurrence a week later at the same
        // time, giving 1000 such events in 10000.
        if (i % 10 == 0) {
            text += "RRULE:FREQ=WEEKLY\r\n";
            text +=
                "EXDATE;TZID=Europe/Berlin:" + day.addDays(7).toString("yyyyMMdd").toLatin1() + stamp.mid(8) + "\r\n";
        }
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// Returns the fastest run in seconds; results are summed so a work that read nothing at all is
// reported on standard error.
double best(int runs, const std::function<size_t()>& work)
{
    double t = 1e9;
    size_t check = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        check += work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        t = std::min(t, took.count());
    }
    if (check == 0)
        std::fprintf(stderr, "nothing was read\n");
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.ics");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(calendarOf(10000));
    }
    // A fixed instant keeps the counted lines the same on every run and machine.
    const QDateTime now(QDate(2026, 3, 11), QTime(15, 30), QTimeZone("Europe/Berlin"));
    size_t upcoming = 0;
    size_t recent = 0;
    const double refresh = best(5, [&] {
        const quillo::calendar::CalendarLists lists = quillo::calendar::RefreshCalendar(file, now, 14, 14);
        upcoming = size_t(lists.upcoming.size());
        recent = size_t(lists.recent.size());
        return upcoming + recent;
    });
    // The reference parses the same file with libical alone, counts the VEVENTs and frees the
    // tree, with no recurrence expansion.
    const double parse = best(5, [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray text = f.readAll();
        icalcomponent* root = icalparser_parse_string(text.constData());
        const size_t n = size_t(icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT));
        icalcomponent_free(root);
        return n;
    });
    // A ratio above 1 means the refresh takes longer than the bare parse.
    std::printf("calendar of 10000 events (1000 weekly): %zu upcoming, %zu recent lines\n", upcoming, recent);
    std::printf("refresh %.1f ms, libical parse alone %.1f ms, ratio %.2f\n", refresh * 1000, parse * 1000,
                refresh / parse);
    return 0;
}
