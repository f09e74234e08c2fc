// Calendar and mail fixtures: a temporary folder to write .ics files and
// Maildirs into, and a fixed "now" in a fixed zone.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

namespace quillo::test {

inline void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

// A VCALENDAR around the given components, lines ended by CRLF as the format asks.
inline QByteArray calendarText(const QByteArray& body)
{
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Quillo tests//EN\n" + body + "END:VCALENDAR\n";
    return text.replace("\n", "\r\n");
}

inline QByteArray eventText(const QByteArray& uid, const QByteArray& start, const QByteArray& summary,
                            const QByteArray& more = {})
{
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20260101T000000Z\nDTSTART" + start + "\nSUMMARY:" + summary + "\n" +
           more + "END:VEVENT\n";
}

// A VTIMEZONE for New York with its daylight-saving rules.
inline const QByteArray kNewYork = "BEGIN:VTIMEZONE\nTZID:America/New_York\n"
                                   "BEGIN:DAYLIGHT\nTZOFFSETFROM:-0500\nTZOFFSETTO:-0400\nTZNAME:EDT\n"
                                   "DTSTART:19700308T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\nEND:DAYLIGHT\n"
                                   "BEGIN:STANDARD\nTZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nTZNAME:EST\n"
                                   "DTSTART:19701101T020000\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\nEND:STANDARD\n"
                                   "END:VTIMEZONE\n";

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("QUILLO_CONFIG_DIR", dir.filePath("config").toUtf8());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Wednesday 11 March 2026, 15:30 in Berlin.
    const QTimeZone berlin {"Europe/Berlin"};
    const QDateTime now {QDate(2026, 3, 11), QTime(15, 30), berlin};
    QTemporaryDir dir;
};

} // namespace quillo::test
