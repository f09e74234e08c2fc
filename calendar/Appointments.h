// Appointments from iCalendar data: a single .ics file or a folder tree of them
// (the layout calendar sync programs write). Recurring events are expanded into
// their occurrences (RRULE, RDATE, EXDATE, RECURRENCE-ID overrides) with their
// time zones; the calendar panel's lists are built from these (CalendarLists.h).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <vector>

namespace quillo::calendar {

struct Appointment {
    QDateTime start; // in the zone asked for; an all-day event at 00:00 of its day
    bool allDay = false;
    QString subject;

    QDate day() const { return start.date(); }
};

struct CalendarRead {
    std::vector<Appointment> appointments; // in no particular order
    QStringList errors;                    // one line per file that could not be read
};

// The .ics files of a source: the file itself, or every .ics below the folder,
// in path order. Empty when the source does not exist.
QStringList CalendarFiles(const QString& source);

// Every occurrence whose day, in zone, lies from first to last inclusive. A file
// that cannot be read or parsed is named in errors; the others are still read.
CalendarRead ReadAppointments(const QString& source, QDate first, QDate last, const QTimeZone& zone);

} // namespace quillo::calendar
