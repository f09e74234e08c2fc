// The calendar panel's two lists: which appointments are upcoming and which are
// recent for a day count, and how each line reads. The panel (frOutlk.h) shows
// them; "now" comes from a clock that tests can set.
#pragma once

#include "calendar/Appointments.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

namespace quillo::calendar {

struct CalendarLists {
    QStringList upcoming; // sorted as text
    QStringList recent;   // most recent first
    QStringList errors;   // files or events that could not be read
};

// "mm/dd/yy - subject".
QString AppointmentLine(const Appointment& appointment);

// Upcoming: from today to today + upcomingDays inclusive, also earlier today.
// Recent: the recentDays days before today. Days are those of now's zone.
CalendarLists RefreshCalendar(const QString& source, const QDateTime& now, int upcomingDays, int recentDays);

// The current date and time the panel goes by; the system clock unless set.
using Clock = std::function<QDateTime()>;
QDateTime CalendarNow();
void SetCalendarClock(Clock clock); // an empty clock restores the system's

} // namespace quillo::calendar
