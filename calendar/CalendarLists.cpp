// The day-window rules and line formats of the calendar panel.
#include "calendar/CalendarLists.h"

#include <algorithm>

namespace quillo::calendar {

namespace {

// Holds the clock set by SetCalendarClock. As a function-local static it starts as an empty
// std::function, so CalendarNow uses the system time until a clock is set.
Clock& clock()
{
    static Clock c;
    return c;
}

bool textLess(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

QString AppointmentLine(const Appointment& appointment)
{
    return appointment.start.toString(QStringLiteral("MM/dd/yy")) + QStringLiteral(" - ") + appointment.subject;
}

CalendarLists RefreshCalendar(const QString& source, const QDateTime& now, int upcomingDays, int recentDays)
{
    CalendarLists lists;
    const QDate today = now.date();
    // The read window clamps negative counts to 0. For example, today 03/10 with upcomingDays 7
    // and recentDays 2 reads 03/08 through 03/17.
    const QDate first = today.addDays(-std::max(recentDays, 0));
    const QDate last = today.addDays(std::max(upcomingDays, 0));
    CalendarRead read = ReadAppointments(source, first, last, now.timeZone());
    lists.errors = read.errors;
    for (const Appointment& a : read.appointments) {
        const QDate day = a.day();
        // An appointment dated today goes to upcoming whatever its time. An appointment outside
        // both windows is dropped.
        if (day >= today && day <= today.addDays(upcomingDays))
            lists.upcoming.append(AppointmentLine(a));
        else if (day < today && day >= today.addDays(-recentDays))
            lists.recent.append(AppointmentLine(a));
    }
    // Lines begin with MM/dd/yy, so this case-insensitive text sort orders by month, then day,
    // then year, then subject. stable_sort keeps the read order for lines that compare equal.
    std::stable_sort(lists.upcoming.begin(), lists.upcoming.end(), textLess);
    std::stable_sort(lists.recent.begin(), lists.recent.end(), textLess);
    // Recent uses the same text order, reversed.
    std::reverse(lists.recent.begin(), lists.recent.end());
    return lists;
}

QDateTime CalendarNow()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

void SetCalendarClock(Clock c)
{
    clock() = std::move(c);
}

} // namespace quillo::calendar
