// Reads iCalendar files with libical and places every occurrence in the zone
// the panel shows. Recurrences are expanded in wall-clock time of the event's
// own zone, then each occurrence is converted, so daylight-saving changes keep
// a weekly meeting at its hour.
#include "calendar/Appointments.h"

#include "calendar/SourceFile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace quillo::calendar {

namespace {

// The zone a time value is written in.
struct Zone {
    icaltimezone* ical = nullptr;
    QTimeZone qt; // a TZID libical does not know but Qt does
    bool utc = false;
};

struct CalendarFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using CalendarPtr = std::unique_ptr<icalcomponent, CalendarFree>;

} // namespace

bool IsZoneName(const QByteArray& id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    const QList<QByteArray> parts = id.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (part.isEmpty() ? i != 0 : part == "." || part == "..")
            return false; // only a leading "/" (libical's own prefix) is empty
        for (const char c : part)
            if (!(std::isalnum(uchar(c)) || c == '_' || c == '-' || c == '+' || c == '.'))
                return false;
    }
    return true;
}

namespace {

Zone zoneOf(icalproperty* p, icaltimetype t, icalcomponent* calendar)
{
    Zone z;
    if (icaltime_is_utc(t)) {
        z.utc = true;
        return z;
    }
    icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!param || !icalparameter_get_tzid(param))
        return z; // floating: the reader's own zone
    const char* id = icalparameter_get_tzid(param);
    z.ical = icalcomponent_get_timezone(calendar, id);
    // The zone libraries look a name up as a file below their zone folder:
    // only a name, never a path, goes there.
    const QByteArray name(id);
    const bool lookup = IsZoneName(name);
    if (!z.ical && lookup)
        z.ical = icaltimezone_get_builtin_timezone_from_tzid(id);
    if (!z.ical && lookup)
        z.ical = icaltimezone_get_builtin_timezone(id);
    if (!z.ical) {
        if (lookup)
            z.qt = QTimeZone(name);
        if (!z.qt.isValid()) {
            const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(name); // a table, not a file
            if (IsZoneName(iana))
                z.qt = QTimeZone(iana);
        }
    }
    return z;
}

QDateTime place(icaltimetype t, const Zone& z, const QTimeZone& shown)
{
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(date, QTime(0, 0), shown);
    const QTime time(t.hour, t.minute, t.second);
    if (z.utc)
        return QDateTime(date, time, QTimeZone::utc()).toTimeZone(shown);
    if (z.ical) {
        t.zone = z.ical;
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, z.ical), shown);
    }
    if (z.qt.isValid())
        return QDateTime(date, time, z.qt).toTimeZone(shown);
    return QDateTime(date, time, shown);
}

// One excluded or replaced instance: an instant, or a whole day for date values.
struct Instances {
    QSet<qint64> instants;
    QSet<qint64> days; // Julian days of the event's own calendar

    bool contains(icaltimetype wall, const QDateTime& at) const
    {
        return instants.contains(at.toMSecsSinceEpoch()) ||
               days.contains(QDate(wall.year, wall.month, wall.day).toJulianDay());
    }
    void add(icaltimetype t, const Zone& z, const QTimeZone& shown)
    {
        if (t.is_date)
            days.insert(QDate(t.year, t.month, t.day).toJulianDay());
        else
            instants.insert(place(t, z, shown).toMSecsSinceEpoch());
    }
};

struct Event {
    icalcomponent* event;
    icalcomponent* calendar;
    QString file;
};

class Expander {
public:
    Expander(QDate first, QDate last, const QTimeZone& zone, CalendarRead& out)
        : m_first(first), m_last(last), m_zone(zone), m_out(out)
    {
    }

    void add(const Event& e)
    {
        icalproperty* rid = icalcomponent_get_first_property(e.event, ICAL_RECURRENCEID_PROPERTY);
        const QString uid = QString::fromUtf8(icalcomponent_get_uid(e.event));
        if (rid && !uid.isEmpty())
            m_overrides[uid].append(e);
        else
            m_masters.append(e);
    }

    void run()
    {
        for (const Event& master : std::as_const(m_masters))
            expand(master);
        // Overrides stand at their own start; those without a master too.
        for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
            for (const Event& e : it.value())
                if (icalcomponent_get_status(e.event) != ICAL_STATUS_CANCELLED)
                    single(e);
    }

private:
    bool startOf(const Event& e, icaltimetype& start, Zone& zone)
    {
        icalproperty* p = icalcomponent_get_first_property(e.event, ICAL_DTSTART_PROPERTY);
        if (p)
            start = icalproperty_get_dtstart(p);
        if (!p || icaltime_is_null_time(start) || !icaltime_is_valid_time(start) ||
            !QDate(start.year, start.month, start.day).isValid()) {
            const char* summary = icalcomponent_get_summary(e.event);
            m_out.errors.append(QStringLiteral("%1: the event \"%2\" has no valid start (DTSTART)")
                                    .arg(e.file, QString::fromUtf8(summary ? summary : "")));
            return false;
        }
        zone = zoneOf(p, start, e.calendar);
        return true;
    }

    void list(const Event& e, icaltimetype wall, const QDateTime& at)
    {
        const QDate day = at.date();
        if (day < m_first || day > m_last)
            return;
        const char* summary = icalcomponent_get_summary(e.event);
        m_out.appointments.push_back({at, wall.is_date != 0, QString::fromUtf8(summary ? summary : "")});
    }

    void single(const Event& e)
    {
        icaltimetype start;
        Zone zone;
        if (startOf(e, start, zone))
            list(e, start, place(start, zone, m_zone));
    }

    void expand(const Event& e)
    {
        icaltimetype start;
        Zone zone;
        if (!startOf(e, start, zone))
            return;
        icalproperty* rule = icalcomponent_get_first_property(e.event, ICAL_RRULE_PROPERTY);
        icalproperty* rdate = icalcomponent_get_first_property(e.event, ICAL_RDATE_PROPERTY);
        if (!rule && !rdate) {
            list(e, start, place(start, zone, m_zone));
            return;
        }
        Instances skipped;
        for (icalproperty* p = icalcomponent_get_first_property(e.event, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(e.event, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype t = icalproperty_get_exdate(p);
            skipped.add(t, zoneOf(p, t, e.calendar), m_zone);
        }
        const QString uid = QString::fromUtf8(icalcomponent_get_uid(e.event));
        for (const Event& o : m_overrides.value(uid)) {
            icalproperty* p = icalcomponent_get_first_property(o.event, ICAL_RECURRENCEID_PROPERTY);
            const icaltimetype t = icalproperty_get_recurrenceid(p);
            skipped.add(t, zoneOf(p, t, o.calendar), m_zone);
        }

        // Only occurrences in the shown days are remembered and listed, at
        // most kMostOccurrencesShown of them.
        QSet<qint64> seen;
        bool full = false;
        const auto occur = [&](icaltimetype wall) {
            const QDateTime at = place(wall, zone, m_zone);
            const QDate day = at.date();
            if (day < m_first || day > m_last || skipped.contains(wall, at) || seen.contains(at.toMSecsSinceEpoch()))
                return true;
            if (seen.size() == kMostOccurrencesShown) {
                full = true;
                return false;
            }
            seen.insert(at.toMSecsSinceEpoch());
            list(e, wall, at);
            return true;
        };
        occur(start);
        bool followed = true, finite = true;
        for (; rule && !full; rule = icalcomponent_get_next_property(e.event, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype recur = icalproperty_get_rrule(rule);
            if (unbounded(recur))
                finite = false;
            else
                followed = expandRule(recur, start, occur) && followed;
        }
        for (; rdate && !full; rdate = icalcomponent_get_next_property(e.event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype d = icalproperty_get_rdate(rdate);
            const icaltimetype t = icaltime_is_null_time(d.time) ? d.period.start : d.time;
            if (!icaltime_is_null_time(t))
                occur(t);
        }
        const char* summary = icalcomponent_get_summary(e.event);
        const QString name = QString::fromUtf8(summary ? summary : "");
        if (full)
            m_out.errors.append(
                QStringLiteral("%1: the event \"%2\" occurs more than %3 times in the days shown; the first %3 are listed")
                    .arg(e.file, name)
                    .arg(kMostOccurrencesShown));
        if (!finite)
            m_out.errors.append(QStringLiteral("%1: the event \"%2\" repeats by the second, minute or hour only on some "
                                               "days or months, which cannot be followed in bounded time; that rule is "
                                               "left out")
                                    .arg(e.file, name));
        if (!followed)
            m_out.errors.append(QStringLiteral("%1: the event \"%2\" repeats too often before the days shown to be "
                                               "followed; its occurrences from there are left out")
                                    .arg(e.file, name));
    }

    // Seconds of a wall-clock time, counted as if in UTC.
    static qint64 wallSeconds(icaltimetype t)
    {
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), QTimeZone::utc())
            .toSecsSinceEpoch();
    }

    // A rule that repeats by the second, minute or hour but only on some days
    // or months: its occurrences may lie any number of periods apart (none at
    // all, for the 31st of February), each period walked one by one.
    static bool unbounded(const icalrecurrencetype& r)
    {
        if (r.freq != ICAL_SECONDLY_RECURRENCE && r.freq != ICAL_MINUTELY_RECURRENCE &&
            r.freq != ICAL_HOURLY_RECURRENCE)
            return false;
        const short* parts[] = {r.by_day, r.by_month_day, r.by_year_day, r.by_week_no, r.by_month, r.by_set_pos};
        for (const short* part : parts)
            if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
                return true;
        return false;
    }

    // The length in seconds of a rule's period (a month or a year on average).
    static qint64 periodSeconds(icalrecurrencetype_frequency freq)
    {
        switch (freq) {
        case ICAL_SECONDLY_RECURRENCE:
            return 1;
        case ICAL_MINUTELY_RECURRENCE:
            return 60;
        case ICAL_HOURLY_RECURRENCE:
            return 3600;
        case ICAL_DAILY_RECURRENCE:
            return 86400;
        case ICAL_WEEKLY_RECURRENCE:
            return 7 * 86400;
        case ICAL_MONTHLY_RECURRENCE:
            return 2629746;
        default:
            return 31556952;
        }
    }

    // The fixed length in seconds of a rule's step, when every step has it
    // (no BY parts, a frequency of weeks or less); 0 otherwise.
    static qint64 fixedStep(const icalrecurrencetype& r)
    {
        const short* parts[] = {r.by_second, r.by_minute, r.by_hour, r.by_day, r.by_month_day,
                                r.by_year_day, r.by_week_no, r.by_month, r.by_set_pos};
        for (const short* part : parts)
            if (part[0] != ICAL_RECURRENCE_ARRAY_MAX)
                return 0;
        if (r.rscale && *r.rscale)
            return 0;
        qint64 unit = 0;
        switch (r.freq) {
        case ICAL_SECONDLY_RECURRENCE:
            unit = 1;
            break;
        case ICAL_MINUTELY_RECURRENCE:
            unit = 60;
            break;
        case ICAL_HOURLY_RECURRENCE:
            unit = 3600;
            break;
        case ICAL_DAILY_RECURRENCE:
            unit = 86400;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            unit = 7 * 86400;
            break;
        default:
            return 0;
        }
        return unit * std::max<qint64>(r.interval, 1);
    }

    // The rule's occurrences up to the end of the shown days, from close to
    // their start where the rule allows it. False when the steps before the
    // shown days ran out.
    template <class Occur> bool expandRule(icalrecurrencetype recur, icaltimetype start, Occur& occur)
    {
        start.zone = nullptr; // wall-clock fields; each occurrence is placed by the event's zone
        const QDate from = m_first.addDays(-2);
        const bool early = QDate(start.year, start.month, start.day) < from;
        if (early && recur.count > 0) {
            // Counted steps of one length: the occurrences before the window
            // are counted off, and the rule starts at the last of them.
            if (const qint64 step = fixedStep(recur); step > 0) {
                const qint64 passed =
                    (QDateTime(from, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() - wallSeconds(start)) / step;
                if (passed >= recur.count)
                    return true;
                recur.count -= int(passed);
                const QDateTime moved =
                    QDateTime::fromSecsSinceEpoch(wallSeconds(start) + passed * step, QTimeZone::utc());
                start.year = moved.date().year();
                start.month = moved.date().month();
                start.day = moved.date().day();
                start.hour = moved.time().hour();
                start.minute = moved.time().minute();
                start.second = moved.time().second();
            }
        }
        icalrecur_iterator* it = icalrecur_iterator_new(recur, start);
        if (!it)
            return true;
        // Jump close to the window: a rule without COUNT may start anywhere.
        icaltimetype from_ = start;
        if (recur.count == 0 && early) {
            icaltimetype jump = start;
            jump.year = from.year();
            jump.month = from.month();
            jump.day = from.day();
            if (icalrecur_iterator_set_start(it, jump)) {
                from_ = jump;
            } else {
                icalrecur_iterator_free(it);
                it = icalrecur_iterator_new(recur, start);
            }
        }
        const QDate stop = m_last.addDays(2);
        // A rule with BY parts may walk many of its periods (hours of an
        // HOURLY rule, ...) for each occurrence it gives: the periods up to the
        // end of the shown days are its cost, and too many are not walked.
        if (fixedStep(recur) == 0) {
            const qint64 span =
                QDateTime(stop.addDays(1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() - wallSeconds(from_);
            if (span / (periodSeconds(recur.freq) * std::max<qint64>(recur.interval, 1)) > kMostRecurrencePeriods) {
                icalrecur_iterator_free(it);
                return false;
            }
        }
        bool followed = true;
        qint64 steps = 0;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
            if (QDate(t.year, t.month, t.day) > stop)
                break;
            t.is_date = start.is_date;
            if (!occur(t))
                break;
            if (++steps > kMostRecurrenceSteps) {
                followed = false;
                break;
            }
        }
        icalrecur_iterator_free(it);
        return followed;
    }

    QDate m_first;
    QDate m_last;
    QTimeZone m_zone;
    CalendarRead& m_out;
    QList<Event> m_masters;
    QHash<QString, QList<Event>> m_overrides;
};

// The length of the longest line once folded lines are joined (a line that
// begins with a blank continues the one before it).
qsizetype longestLine(const QByteArray& text)
{
    qsizetype longest = 0, current = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            ++current;
            continue;
        }
        if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t'))
            continue;
        longest = std::max(longest, current);
        current = 0;
    }
    return std::max(longest, current);
}

} // namespace

QStringList CalendarFiles(const QString& source)
{
    const QFileInfo info(source);
    if (info.isFile())
        return {info.absoluteFilePath()};
    QStringList files;
    if (!info.isDir())
        return files;
    // System too: a FIFO or device named *.ics is refused by name when read.
    QDirIterator it(source, {QStringLiteral("*.ics")}, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

CalendarRead ReadAppointments(const QString& source, QDate first, QDate last, const QTimeZone& zone)
{
    CalendarRead out;
    std::vector<CalendarPtr> roots; // owned while their events are expanded
    Expander expander(first, last, zone, out);
    for (const QString& file : CalendarFiles(source)) {
        const SourceText read = ReadBoundedFile(file, kLargestCalendarFile);
        if (!read.error.isEmpty()) {
            out.errors.append(QStringLiteral("%1: %2").arg(file, read.error));
            continue;
        }
        const QByteArray& text = read.text;
        if (longestLine(text) > kLongestCalendarLine) {
            out.errors.append(QStringLiteral("%1: a line (with its continuation lines) longer than %2 bytes")
                                  .arg(file)
                                  .arg(kLongestCalendarLine));
            continue;
        }
        CalendarPtr root(icalparser_parse_string(text.constData()));
        QList<icalcomponent*> calendars;
        if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT)
            calendars.append(root.get());
        else if (root)
            for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
                 c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
                calendars.append(c);
        if (calendars.isEmpty()) {
            out.errors.append(QStringLiteral("%1: not an iCalendar file (no VCALENDAR)").arg(file));
            continue;
        }
        for (icalcomponent* calendar : std::as_const(calendars))
            for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
                 e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
                expander.add({e, calendar, file});
        roots.push_back(std::move(root));
    }
    expander.run();
    return out;
}

} // namespace quillo::calendar
