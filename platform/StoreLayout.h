// The two transformation files of a record store. The read transformation says
// which XML element of the data file is a record and which of its attributes
// becomes which field (F1..Fn); the write transformation says the reverse. A
// store opens only when the two describe the same layout, so that whatever is
// written can be read back.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace quillo {

// A store or transformation file that is missing, unreadable or malformed; the
// text names the file.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An insert whose unique key another record already has; nothing was written.
struct DuplicateRecordError : StoreError {
    using StoreError::StoreError;
};

struct StoreLayout {
    QString rootElement;    // the document element of the data file
    QString recordElement;  // one element per record
    QStringList attributes; // attributes[i] holds field F(i+1)

    int fieldCount() const { return int(attributes.size()); }
    bool operator==(const StoreLayout&) const = default;
};

enum class TransformDirection {
    Read,
    Write
};

// Reads a transformation file. A read transformation maps attributes to fields
// (<map from="attribute" to="F1"/>), a write transformation fields to attributes
// (<map from="F1" to="attribute"/>). Throws StoreError naming the file.
StoreLayout readTransformation(const QString& path, TransformDirection direction);

// The text of a transformation file for the given layout.
QByteArray transformationText(const StoreLayout& layout, TransformDirection direction);

// The files of one store: read and write transformation and the data file.
struct XMLTransformProvider {
    QString TransformRead;
    QString TransformWrite;
    QString XMLDataFile;
};

} // namespace quillo
