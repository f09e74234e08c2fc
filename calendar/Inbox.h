// The inbox of the calendar panel: the unread messages of a Maildir (those
// without the seen flag "S", in new/ and cur/), with senders and subjects
// decoded as mail programs show them, and the check that runs Send/Receive
// first (SendReceive.h).
#pragma once

#include "core/Settings.h"

#include <QStringList>

#include <atomic>

namespace quillo::calendar {

// "From: sender - Subject: subject".
QString MessageLine(const QString& sender, const QString& subject);

struct UnreadMail {
    QStringList lines;  // one per unread message, oldest delivery first
    QStringList errors; // messages that could not be read or were skipped, and why
};

// Only a message's header is read, of at most this many bytes.
inline constexpr qint64 kLargestMessageHeader = 256 * 1024;

// Throws std::runtime_error when maildir is not a Maildir (no cur/ nor new/).
// Messages that are not regular files (a FIFO, a device) or whose header is
// larger than kLargestMessageHeader are skipped and named in errors. File names
// need not be UTF-8.
UnreadMail UnreadMessages(const QString& maildir);

struct InboxCheck {
    QStringList lines;  // "<No unread email>" alone when there is none
    QString failure;    // "Unable to check Email in Outlook." when Send/Receive failed
    QString detail;     // why it failed
    QStringList errors; // as UnreadMail::errors
};

// Send/Receive with the configured sync command (none: the Maildir as it is),
// then the unread messages. The sync command is ended once *cancelled holds.
InboxCheck CheckInbox(const MailSources& sources, const std::atomic<bool>* cancelled = nullptr);

} // namespace quillo::calendar
