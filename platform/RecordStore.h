// A store of records with the string fields F1..Fn, kept in an XML data file
// whose layout its two transformation files describe (StoreLayout.h).
//
// Works like a client data set: open reads the whole file; a cursor moves over
// the records that pass the filter; append or edit puts a record into an edit
// buffer that post commits and cancel drops; post and remove are pending changes
// until applyUpdates writes them.
//
// Writing never loses data: applyUpdates takes the store's lock, reads the file
// again, replays the pending changes on what it read (so records that another
// process wrote meanwhile stay), and replaces the file atomically, readable by
// its owner only; transact does a read-modify-write the same way. A data file
// that does not parse cleanly (malformed XML, a record without a field the
// layout names, ...) is reported with its name and never overwritten.
// Attributes the layout does not name are kept as they are.
#pragma once

#include "platform/StoreLayout.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace quillo {

class RecordStore {
public:
    enum class State {
        Browse,
        Edit,
        Insert
    };

    struct Record {
        QStringList fields;                        // F1..Fn
        QList<std::pair<QString, QString>> others; // attributes the layout does not name, in file order
    };

    RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Files take effect at the next open.
    void setFiles(const QString& dataFile, const QString& readTransformation, const QString& writeTransformation);
    const QString& dataFile() const { return dataFile_; }

    // Reads both transformation files and the data file. A missing data file is
    // an empty store (created by the first write). Removes the temporary files
    // of writers that died. Throws StoreError naming the file; the store then
    // stays closed.
    void open();
    void close();
    bool isOpen() const { return open_; }
    int fieldCount() const { return layout_.fieldCount(); }

    // Reads the file again when it changed on disk since it was last read and
    // no change is pending. Returns true when it re-read.
    bool reloadIfChanged();

    // "F1 = 'text'" (a quote inside doubled) or empty; throws StoreError for any
    // other expression. Takes effect while filtered() is on.
    void setFilter(const QString& expression);
    const QString& filter() const { return filterText_; }
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    // Visible records (after the filter) and the cursor over them.
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void next();
    bool eof() const; // past the last visible record, or none
    int recNo() const { return cursor_; }

    // Moves to the first visible record whose fields equal the values exactly;
    // the cursor stays where it was when none does.
    bool locate(const QString& field, const QString& value);
    bool locate(const QString& field1, const QString& value1, const QString& field2, const QString& value2);

    // The current record's field, or the edit buffer's while editing.
    QString fieldValue(const QString& field) const;
    void setFieldValue(const QString& field, const QString& value);

    void append(); // a new, empty record in the edit buffer
    void edit();   // the current record into the edit buffer
    void post();   // commits the buffer (runs beforePost first)
    void cancel();
    void remove(); // deletes the current record
    State state() const { return state_; }

    bool hasPendingChanges() const { return !pending_.isEmpty(); }
    // Writes the pending changes at once; throws StoreError (nothing lost in
    // memory) when the file cannot be read back or written.
    // An insert whose unique key (below) a record in the file already has, also
    // one another process wrote meanwhile, throws DuplicateRecordError instead:
    // nothing is written, the pending changes are dropped and the store shows
    // the file as it is.
    void applyUpdates();

    // A read-modify-write under the store's lock: reads the file, applies the
    // pending changes, runs change on every record as it then is (unfiltered,
    // in file order), writes the result and shows it. change returns false
    // when it changed nothing (then only pending changes are written). When
    // change throws, nothing is written and the pending changes stay. Other
    // errors as applyUpdates.
    void transact(const std::function<bool(QList<Record>& records)>& change);

    // The document element's own attributes (name, value), as last read.
    using Attributes = QList<std::pair<QString, QString>>;
    const Attributes& documentAttributes() const { return rootAttributes_; }
    QString documentAttribute(const QString& name) const;
    // transact that may also change the document element's attributes: both
    // reach the file in the one atomic write, or neither does.
    void transactDocument(const std::function<bool(QList<Record>& records, Attributes& attributes)>& change);

    // The field whose value no two records may share; none by default.
    void setUniqueField(const QString& field) { uniqueField_ = field; }

    // Runs on the edit buffer before each post.
    std::function<void(RecordStore&)> beforePost;

private:
    struct Change {
        enum Kind {
            Insert,
            Update,
            Delete
        } kind;
        QStringList before;
        QStringList after;
    };

    int fieldIndex(const QString& field) const;
    QList<int> visibleRows() const;
    bool passes(const Record& record) const;
    void requireOpen() const;
    void requireBrowse(const char* operation) const;
    struct Contents {
        Attributes rootAttributes;
        QList<Record> records;
    };
    void commit(const std::function<bool(QList<Record>&, Attributes&)>& change);
    Contents readDataFile() const;
    QByteArray renderDataFile(const Contents& contents) const;
    void rememberFileStamp();
    void checkStorable(const QString& value) const;

    QString dataFile_, readTransformation_, writeTransformation_;
    StoreLayout layout_;
    bool open_ = false;

    QList<Record> records_; // every record, in file order
    Attributes rootAttributes_;
    QList<Change> pending_;
    QString uniqueField_;
    QString filterText_;
    int filterField_ = -1;
    QString filterValue_;
    bool filtered_ = false;

    int cursor_ = 0; // index into visibleRows()
    State state_ = State::Browse;
    QStringList buffer_;

    struct Stamp {
        bool exists = false;
        qint64 size = 0, mtimeNs = 0, inode = 0;
        bool operator==(const Stamp&) const = default;
    } stamp_;
    Stamp currentStamp() const;
};

} // namespace quillo
