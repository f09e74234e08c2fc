#include "batch/BatchCsv.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace quillo::script {

bool BatchRow::hasParam(int n) const
{
    return n >= 1 && n <= 10 && !params[size_t(n)].isNull();
}

namespace {

struct Record {
    int line = 0;
    QStringList fields;
};

// Splits the text into records; false with error naming the line.
bool splitRecords(const QString& text, QList<Record>& records, QString& error)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        // A blank line is no record.
        if (text.at(i) == QLatin1Char('\n') ||
            (text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == '\n')) {
            i += text.at(i) == QLatin1Char('\r') ? 2 : 1;
            ++line;
            continue;
        }
        Record record;
        record.line = line;
        for (;;) {
            QString field;
            if (i < n && text.at(i) == QLatin1Char('"')) {
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        error = QStringLiteral("line %1: a quoted field is not closed").arg(opened);
                        return false;
                    }
                    const QChar c = text.at(i);
                    if (c == QLatin1Char('"')) {
                        if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == QLatin1Char('\n'))
                        ++line;
                    field += c;
                    ++i;
                }
                if (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\n') &&
                    !(text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))) {
                    error = QStringLiteral("line %1: text after the closing quote of a field").arg(line);
                    return false;
                }
            } else {
                while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\n') &&
                       !(text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))) {
                    if (text.at(i) == QLatin1Char('"')) {
                        error = QStringLiteral("line %1: a quote inside a field that does not start with one "
                                               "(quote the field and double the quote)")
                                    .arg(line);
                        return false;
                    }
                    field += text.at(i);
                    ++i;
                }
            }
            if (field.contains(QChar(0))) {
                error = QStringLiteral("line %1: a field holds a NUL character").arg(line);
                return false;
            }
            record.fields << field;
            if (i < n && text.at(i) == QLatin1Char(',')) {
                ++i;
                continue;
            }
            break;
        }
        records << record;
        if (i < n) {
            i += text.at(i) == QLatin1Char('\r') ? 2 : 1;
            ++line;
        }
    }
    return true;
}

} // namespace

bool ReadBatchCsv(const QByteArray& data, BatchTable& table, QString& error)
{
    table = BatchTable();
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    if (decode.hasError()) {
        const qsizetype bad = [&] {
            // The first byte the decoder refused: where a round trip stops agreeing.
            const QByteArray back = text.toUtf8();
            qsizetype k = 0;
            while (k < back.size() && k < bytes.size() && back.at(k) == bytes.at(k))
                ++k;
            return k;
        }();
        error = QStringLiteral("line %1: the text is not UTF-8").arg(bytes.left(bad).count('\n') + 1);
        return false;
    }
    QList<Record> records;
    if (!splitRecords(text, records, error))
        return false;
    if (records.isEmpty()) {
        error = QStringLiteral("line 1: no header line (PARAM1,PARAM2,...)");
        return false;
    }
    const Record& header = records.first();
    table.header = header.fields;
    static const QRegularExpression param(QStringLiteral("^PARAM(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    for (int c = 0; c < header.fields.size(); ++c) {
        const QRegularExpressionMatch m = param.match(header.fields.at(c).trimmed());
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        if (n < 1 || n > 10 || m.captured(1).startsWith(QLatin1Char('0'))) {
            error = QStringLiteral("line %1: column %2: the parameters are PARAM1 to PARAM10")
                        .arg(header.line)
                        .arg(header.fields.at(c));
            return false;
        }
        if (table.paramColumn[size_t(n)] >= 0) {
            error = QStringLiteral("line %1: PARAM%2 is named twice").arg(header.line).arg(n);
            return false;
        }
        table.paramColumn[size_t(n)] = c;
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        const Record& record = records.at(r);
        if (record.fields.size() != header.fields.size()) {
            error = QStringLiteral("line %1: %2 fields, the header has %3")
                        .arg(record.line)
                        .arg(record.fields.size())
                        .arg(header.fields.size());
            return false;
        }
        BatchRow row;
        row.number = int(r);
        row.line = record.line;
        row.fields = record.fields;
        for (int n = 1; n <= 10; ++n)
            if (const int c = table.paramColumn[size_t(n)]; c >= 0)
                row.params[size_t(n)] = record.fields.at(c).isNull() ? QStringLiteral("") : record.fields.at(c);
        table.rows << row;
    }
    return true;
}

QList<BatchRow> SliceRows(const QList<BatchRow>& rows, int index, int count)
{
    if (count <= 0 || index < 0 || index >= count)
        return {};
    const qsizetype total = rows.size();
    const qsizetype from = total * index / count;
    const qsizetype to = total * (index + 1) / count;
    return rows.mid(from, to - from);
}

} // namespace quillo::script
