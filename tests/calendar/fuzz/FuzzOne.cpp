/*
 * Three fuzz entries each run one input through a reader and call std::abort when a property it
 * must keep fails, so the fuzzer records that input. The calendar and Maildir entries write the
 * bytes into one temporary folder per process, made on first use, overwriting the same file on
 * each call. The native-messaging entry feeds the bytes to one MessageReader in two pieces, then
 * finishes it.
 */
#include "tests/calendar/fuzz/FuzzOne.h"

#include "calendar/Appointments.h"
#include "calendar/Inbox.h"
#include "chromium-panel/NativeMessaging.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace reader_fuzz {

namespace {

// A folder for this process's inputs, removed when it ends.
const QTemporaryDir& scratch()
{
    static const QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir;
}

void write(const QString& path, const uint8_t* data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

void readCalendar(const uint8_t* data, size_t size)
{
    const QString file = scratch().filePath(QStringLiteral("input.ics"));
    write(file, data, size);
    // Every appointment read must fall on a day of March 2026, the range asked for.
    const QDate first(2026, 3, 1), last(2026, 3, 31);
    const quillo::calendar::CalendarRead read =
        quillo::calendar::ReadAppointments(file, first, last, QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    for (const quillo::calendar::Appointment& a : read.appointments)
        if (a.day() < first || a.day() > last)
            std::abort(); // only the days asked for
}

void readMessage(const uint8_t* data, size_t size)
{
    const QString maildir = scratch().filePath(QStringLiteral("Maildir"));
    static const bool made = QDir().mkpath(maildir + QStringLiteral("/new")) && QDir().mkpath(maildir + QStringLiteral("/cur"));
    if (!made)
        std::abort();
    write(maildir + QStringLiteral("/new/1.input.host"), data, size);
    const quillo::calendar::UnreadMail mail = quillo::calendar::UnreadMessages(maildir);
    // The folder exists, so a single message must end as exactly one listed line or one named
    // error.
    if (mail.lines.size() + mail.errors.size() != 1)
        std::abort(); // one message: listed or named
}

void readNativeMessages(const uint8_t* data, size_t size)
{
    // The bytes arrive in two reads split where the first byte says.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first byte, read unsigned, sets the split at byte * size / 256: with 10 bytes and a
    // first byte of 128 the split is 5; it never reaches the whole size, and empty input splits at
    // 0.
    const qsizetype split = bytes.isEmpty() ? 0 : qsizetype(uint8_t(bytes[0])) * bytes.size() / 256;
    quillo::band::MessageReader reader;
    QList<quillo::band::ChannelItem> items = reader.feed(bytes.left(split));
    items += reader.feed(bytes.mid(split));
    items += reader.finish();
    for (const quillo::band::ChannelItem& item : items)
        if (!item.error.isEmpty() && !item.message.isEmpty())
            std::abort(); // a refusal carries no message
}

} // namespace reader_fuzz
