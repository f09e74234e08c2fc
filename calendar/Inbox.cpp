// Maildir reading with GMime: only the headers matter, and GMime decodes the
// encoded words (RFC 2047) and quoted display names as mail programs do.
#include "Inbox.h"

#include "SendReceive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// GLib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace quillo::calendar {

namespace {

void initMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// The Maildir flags after ":2," in a file name; new/ files have none yet.
bool seen(const QString& name)
{
    const qsizetype info = name.lastIndexOf(QLatin1String(":2,"));
    return info >= 0 && name.indexOf(QLatin1Char('S'), info + 3) >= 0;
}

struct Header {
    QString sender;
    QString subject;
};

bool readHeader(const QString& path, Header& header)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.constData(), size_t(text.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (!message)
        return false;
    if (InternetAddressList* from = g_mime_message_get_from(message); from && internet_address_list_length(from) > 0) {
        InternetAddress* address = internet_address_list_get_address(from, 0);
        const char* name = internet_address_get_name(address);
        if (name && *name)
            header.sender = QString::fromUtf8(name);
        else if (INTERNET_ADDRESS_IS_MAILBOX(address))
            header.sender = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    if (const char* subject = g_mime_message_get_subject(message))
        header.subject = QString::fromUtf8(subject);
    g_object_unref(message);
    return true;
}

} // namespace

QString MessageLine(const QString& sender, const QString& subject)
{
    return QStringLiteral("From: ") + sender + QStringLiteral(" - Subject: ") + subject;
}

UnreadMail UnreadMessages(const QString& maildir)
{
    const QDir dir(maildir);
    if (!QFileInfo(dir.filePath(QStringLiteral("cur"))).isDir() &&
        !QFileInfo(dir.filePath(QStringLiteral("new"))).isDir())
        throw std::runtime_error(QStringLiteral("%1 is not a Maildir (it has no cur or new folder)")
                                     .arg(QDir::toNativeSeparators(maildir))
                                     .toStdString());
    initMime();
    QFileInfoList files;
    for (const QString& sub : {QStringLiteral("new"), QStringLiteral("cur")})
        for (const QFileInfo& file : QDir(dir.filePath(sub)).entryInfoList(QDir::Files))
            if (!seen(file.fileName()))
                files.append(file);
    // Delivery order: Maildir names begin with the delivery time, the file time follows it.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        if (a.lastModified() != b.lastModified())
            return a.lastModified() < b.lastModified();
        return a.fileName() < b.fileName();
    });
    UnreadMail mail;
    for (const QFileInfo& file : std::as_const(files)) {
        Header header;
        if (readHeader(file.filePath(), header))
            mail.lines.append(MessageLine(header.sender, header.subject));
        else
            mail.errors.append(QStringLiteral("%1: not a readable mail message").arg(file.filePath()));
    }
    return mail;
}

InboxCheck CheckInbox(const MailSources& sources)
{
    InboxCheck check;
    if (!sources.syncCommand.isEmpty()) {
        const SyncOutcome sync = SendReceive(sources.syncCommand, sources.syncTimeout);
        if (!sync.ok) {
            check.failure = QStringLiteral("Unable to check Email in Outlook.");
            check.detail = sync.detail;
            return check;
        }
    }
    UnreadMail mail = UnreadMessages(sources.maildir);
    check.lines = mail.lines;
    check.errors = mail.errors;
    if (check.lines.isEmpty())
        check.lines.append(QStringLiteral("<No unread email>"));
    return check;
}

} // namespace quillo::calendar
