// The rows of a batch: a CSV file (RFC 4180: quoted fields with doubled
// quotes, commas and line breaks inside quotes, CRLF or LF line ends, UTF-8
// with or without a byte-order mark). The first record is the header; the
// columns PARAM1..PARAM10 (any letter case) give each row's parameters.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace quillo::script {

struct BatchRow {
    int number = 0; // 1 for the first row after the header
    int line = 0;   // the line of the file the row starts on
    QStringList fields;
    // The parameters by number, 1..10 ([0] unused); empty where no column gives one.
    std::array<QString, 11> params;
    bool hasParam(int n) const;
    // The row's first field, what reports name it by besides its number.
    QString label() const { return fields.value(0); }
};

struct BatchTable {
    QStringList header;
    // For 1..10: the column index of PARAMn, or -1.
    std::array<int, 11> paramColumn {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    QList<BatchRow> rows;
};

// Reads the whole file; false with error "line N: ..." when it is malformed:
// a quote that is not closed, text after a closing quote, a quote inside an
// unquoted field, a row with another number of fields than the header, a NUL
// character, text that is not UTF-8, a header without columns or one that
// names a parameter twice or one that does not exist (PARAM0, PARAM11).
// Blank lines between rows are skipped.
bool ReadBatchCsv(const QByteArray& data, BatchTable& table, QString& error);

// The rows of slice index (0 to count - 1) of count: consecutive runs of rows
// whose lengths differ by one at most. Every row is in exactly one slice.
QList<BatchRow> SliceRows(const QList<BatchRow>& rows, int index, int count);

} // namespace quillo::script
