// Maildir reading with GMime: only the headers matter, and GMime decodes the
// encoded words (RFC 2047) and quoted display names as mail programs do.
#include "calendar/Inbox.h"

#include "calendar/SendReceive.h"
#include "calendar/SourceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// GLib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillo::calendar {

namespace {

// call_once makes sure g_mime_init runs exactly once, even when UnreadMessages is entered from
// several threads.
void initMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// The Maildir flags after ":2," in a file name; new/ files have none yet.
bool seen(const QString& name)
{
    const qsizetype info = name.lastIndexOf(QLatin1String(":2,"));
    // Any "S" after the last ":2," counts: "m:2,RS" is seen, while "m:2,R" and "m" without flags
    // are unread.
    return info >= 0 && name.indexOf(QLatin1Char('S'), info + 3) >= 0;
}

struct Header {
    QString sender;
    QString subject;
};

// The sender and subject from a message's header bytes.
bool parseHeader(const QByteArray& text, Header& header)
{
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.constData(), size_t(text.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    // With null options GMime uses its default parser options. A null message makes the caller
    // report "not a readable mail message".
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (!message)
        return false;
    // Only the first From address is used. Its display name wins when it is non-empty; otherwise
    // the bare address is used if it is a mailbox; otherwise the sender stays empty.
    if (InternetAddressList* from = g_mime_message_get_from(message); from && internet_address_list_length(from) > 0) {
        InternetAddress* address = internet_address_list_get_address(from, 0);
        const char* name = internet_address_get_name(address);
        if (name && *name)
            header.sender = QString::fromUtf8(name);
        else if (INTERNET_ADDRESS_IS_MAILBOX(address))
            header.sender = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    // A message with no Subject keeps an empty subject.
    if (const char* subject = g_mime_message_get_subject(message))
        header.subject = QString::fromUtf8(subject);
    g_object_unref(message);
    return true;
}

// A message file of new/ or cur/: its name as bytes (a name need not be text).
struct MessageFile {
    // This descriptor is borrowed from UnreadMessages' folders list, which is closed only after
    // every header has been read.
    int folder; // descriptor of new/ or cur/
    QByteArray name;
    QString shown; // the path for error lines
    // The modification time in nanoseconds, the first sort key. For example, 12 s and 500 ns give
    // 12000000500.
    qint64 modifiedNs = 0;
};

} // namespace

QString MessageLine(const QString& sender, const QString& subject)
{
    return QStringLiteral("From: ") + sender + QStringLiteral(" - Subject: ") + subject;
}

UnreadMail UnreadMessages(const QString& maildir)
{
    const QDir dir(maildir);
    // One of cur/ and new/ is enough; a missing one is skipped by the failed opendir below.
    if (!QFileInfo(dir.filePath(QStringLiteral("cur"))).isDir() &&
        !QFileInfo(dir.filePath(QStringLiteral("new"))).isDir())
        throw std::runtime_error(QStringLiteral("%1 is not a Maildir (it has no cur or new folder)")
                                     .arg(QDir::toNativeSeparators(maildir))
                                     .toStdString());
    initMime();
    UnreadMail mail;
    std::vector<MessageFile> files;
    std::vector<int> folders;
    for (const QString& sub : {QStringLiteral("new"), QStringLiteral("cur")}) {
        const QString folderPath = dir.filePath(sub);
        DIR* listing = ::opendir(QFile::encodeName(folderPath).constData());
        if (!listing)
            continue;
        // The listing's descriptor is duplicated so that the folder stays open for fstatat and the
        // later header reads after closedir.
        const int folder = ::dup(::dirfd(listing));
        folders.push_back(folder);
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            // The name is checked as Latin-1, so bytes that are not valid UTF-8 still map one to
            // one; the flag letters are ASCII.
            if (name == "." || name == ".." || seen(QString::fromLatin1(name)))
                continue;
            const QString shown = folderPath + QLatin1Char('/') + QString::fromUtf8(name);
            struct stat st { };
            // With flags 0, symlinks are followed. An entry that cannot be inspected is named in
            // errors and skipped, and the listing goes on.
            if (::fstatat(folder, name.constData(), &st, 0) != 0) {
                mail.errors.append(QStringLiteral("%1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
                continue;
            }
            // Subfolders are skipped silently. Other entries that are not regular files go on and
            // are refused when ReadMessageHeader opens them.
            if (S_ISDIR(st.st_mode))
                continue;
            files.push_back({folder, name, shown, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        }
        ::closedir(listing);
    }
    // Delivery order: Maildir names begin with the delivery time, the file time follows it.
    std::stable_sort(files.begin(), files.end(), [](const MessageFile& a, const MessageFile& b) {
        // Equal times are ordered by the raw name bytes, so the order does not depend on the order
        // of the listing.
        if (a.modifiedNs != b.modifiedNs)
            return a.modifiedNs < b.modifiedNs;
        return a.name < b.name;
    });
    for (const MessageFile& file : files) {
        // Only the header is read, up to the blank line that ends it; the body is never loaded.
        const SourceText header = ReadMessageHeader(file.folder, file.name, kLargestMessageHeader);
        Header parsed;
        if (!header.error.isEmpty())
            mail.errors.append(QStringLiteral("%1: %2").arg(file.shown, header.error));
        else if (parseHeader(header.text, parsed))
            mail.lines.append(MessageLine(parsed.sender, parsed.subject));
        else
            mail.errors.append(QStringLiteral("%1: not a readable mail message").arg(file.shown));
    }
    // The folders are closed only here, because every MessageFile refers to one of them until all
    // the reads are done.
    for (const int folder : folders)
        ::close(folder);
    return mail;
}

InboxCheck CheckInbox(const MailSources& sources, const std::atomic<bool>* cancelled)
{
    InboxCheck check;
    // An empty sync command skips Send/Receive and reads the Maildir as it is.
    if (!sources.syncCommand.isEmpty()) {
        const SyncOutcome sync = SendReceive(sources.syncCommand, sources.syncTimeout, cancelled);
        if (!sync.ok) {
            check.failure = QStringLiteral("Unable to check Email in Outlook.");
            check.detail = sync.detail;
            return check;
        }
    }
    // UnreadMessages throws when the path is not a Maildir; that exception is not caught here, so
    // it reaches CheckInbox's caller.
    UnreadMail mail = UnreadMessages(sources.maildir);
    check.lines = mail.lines;
    check.errors = mail.errors;
    // The placeholder is added even when errors are present, so the list is never empty.
    if (check.lines.isEmpty())
        check.lines.append(QStringLiteral("<No unread email>"));
    return check;
}

} // namespace quillo::calendar
