// Reading the files of a calendar or mail source with bounds: only regular
// files (a FIFO or device is refused at once, never waited on), and never more
// than a given number of bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace quillo::calendar {

struct SourceText {
    QByteArray text;
    QString error; // why nothing was read; empty when text is the file's
};

// The whole file at path (links followed) when it is a regular file of at most
// limit bytes.
SourceText ReadBoundedFile(const QString& path, qint64 limit);

// The header of a mail message: its bytes up to and including the blank line
// that ends it (the whole file when it has none), when that is at most limit
// bytes. The file is named by a folder descriptor and the name's bytes, as a
// name need not be text.
SourceText ReadMessageHeader(int folder, const QByteArray& name, qint64 limit);

} // namespace quillo::calendar
