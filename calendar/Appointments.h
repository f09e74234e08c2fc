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

// Bounds of what is read: a larger file, or one with a longer line (folded
// lines joined), is skipped and named in the errors, as is a file that is not
// a regular file (a FIFO, a device).
inline constexpr qint64 kLargestCalendarFile = 16 * 1024 * 1024;
inline constexpr qsizetype kLongestCalendarLine = 256 * 1024;
// Bounds of an event's expansion: at most this many occurrences are listed in
// the days shown; a rule that takes more steps (also before the days shown) is
// followed no further, nor is one with BY parts that would walk more of its
// periods (hours of an HOURLY rule, ...) up to the end of the days shown,
// nor one that repeats by the second, minute or hour only on some days or
// months (BYDAY, BYMONTHDAY, BYYEARDAY, BYWEEKNO, BYMONTH, BYSETPOS), whose
// occurrences may lie any number of periods apart. Each is named in the errors.
inline constexpr int kMostOccurrencesShown = 1000;
inline constexpr qint64 kMostRecurrenceSteps = 200000;
inline constexpr qint64 kMostRecurrencePeriods = 20000;

// A TZID that may be looked up in the system's zone files: a name such as
// "Europe/Berlin", never a path ("..", "." or characters outside names).
bool IsZoneName(const QByteArray& id);

// The .ics files of a source: the file itself, or every .ics below the folder,
// in path order. Empty when the source does not exist.
QStringList CalendarFiles(const QString& source);

// Every occurrence whose day, in zone, lies from first to last inclusive. A file
// that cannot be read or parsed is named in errors; the others are still read.
CalendarRead ReadAppointments(const QString& source, QDate first, QDate last, const QTimeZone& zone);

} // namespace quillo::calendar
