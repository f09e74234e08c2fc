// Reads iCalendar files with libical and places every occurrence in the zone
// the panel shows. Recurrences are expanded in wall-clock time of the event's
// own zone, then each occurrence is converted, so daylight-saving changes keep
// a weekly meeting at its hour.
#include "Appointments.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <libical/ical.h>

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
    if (!z.ical)
        z.ical = icaltimezone_get_builtin_timezone_from_tzid(id);
    if (!z.ical)
        z.ical = icaltimezone_get_builtin_timezone(id);
    if (!z.ical) {
        const QByteArray name(id);
        z.qt = QTimeZone(name);
        if (!z.qt.isValid())
            z.qt = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(name));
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

        QSet<qint64> seen;
        const auto occur = [&](icaltimetype wall) {
            const QDateTime at = place(wall, zone, m_zone);
            if (!skipped.contains(wall, at) && !seen.contains(at.toMSecsSinceEpoch())) {
                seen.insert(at.toMSecsSinceEpoch());
                list(e, wall, at);
            }
        };
        occur(start);
        for (; rule; rule = icalcomponent_get_next_property(e.event, ICAL_RRULE_PROPERTY))
            expandRule(icalproperty_get_rrule(rule), start, occur);
        for (; rdate; rdate = icalcomponent_get_next_property(e.event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype d = icalproperty_get_rdate(rdate);
            const icaltimetype t = icaltime_is_null_time(d.time) ? d.period.start : d.time;
            if (!icaltime_is_null_time(t))
                occur(t);
        }
    }

    template <class Occur> void expandRule(icalrecurrencetype recur, icaltimetype start, Occur& occur)
    {
        start.zone = nullptr; // wall-clock fields; each occurrence is placed by the event's zone
        icalrecur_iterator* it = icalrecur_iterator_new(recur, start);
        if (!it)
            return;
        // Jump close to the window: a rule without COUNT may start anywhere.
        const QDate from = m_first.addDays(-2);
        if (recur.count == 0 && QDate(start.year, start.month, start.day) < from) {
            icaltimetype jump = start;
            jump.year = from.year();
            jump.month = from.month();
            jump.day = from.day();
            if (!icalrecur_iterator_set_start(it, jump)) {
                icalrecur_iterator_free(it);
                it = icalrecur_iterator_new(recur, start);
            }
        }
        const QDate stop = m_last.addDays(2);
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
            if (QDate(t.year, t.month, t.day) > stop)
                break;
            t.is_date = start.is_date;
            occur(t);
        }
        icalrecur_iterator_free(it);
    }

    QDate m_first;
    QDate m_last;
    QTimeZone m_zone;
    CalendarRead& m_out;
    QList<Event> m_masters;
    QHash<QString, QList<Event>> m_overrides;
};

} // namespace

QStringList CalendarFiles(const QString& source)
{
    const QFileInfo info(source);
    if (info.isFile())
        return {info.absoluteFilePath()};
    QStringList files;
    if (!info.isDir())
        return files;
    QDirIterator it(source, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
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
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            out.errors.append(QStringLiteral("%1: %2").arg(file, f.errorString()));
            continue;
        }
        const QByteArray text = f.readAll();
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
