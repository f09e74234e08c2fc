/*
 * Keeps an in-memory copy of an XML data file whose root element, record element and attribute
 * names come from a StoreLayout, browsed through a cursor over the rows that pass the filter. open
 * reads both transformation files, requires that they agree, and loads the data. Edits pass
 * through a buffer (append or edit, setFieldValue, post) and pile up as Change entries in
 * pending_. commit is the only write path: under a FileLock it re-reads the file, replays pending_
 * onto that copy by matching whole field lists, runs an optional callback, validates, writes
 * atomically, then finds the cursor's record again by content. A size, mtime and inode stamp lets
 * reloadIfChanged skip files that have not changed.
 */
#include "platform/RecordStore.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

#include <sys/stat.h>

namespace quillo {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void unreadable(const QString& path, const QString& why)
{
    // Every read failure leaves by this throw, so readDataFile never hands back partly filled
    // contents.
    throw StoreError(QStringLiteral("The store file \"%1\" cannot be read: %2").arg(shown(path), why).toStdString());
}

// Which of the visible rows holds the occurrence-th copy of a record.
int findOccurrence(const QList<RecordStore::Record>& records, const QList<int>& rows, const QStringList& record,
                   int occurrence)
{
    // occurrence counts down only on matching records; e.g. occurrence 1 skips the first equal
    // record and returns the index, into rows and not records, of the second. The result is -1
    // when fewer copies exist.
    for (int i = 0; i < rows.size(); ++i)
        if (records[rows[i]].fields == record && occurrence-- == 0)
            return i;
    return -1;
}

qsizetype indexOfFields(const QList<RecordStore::Record>& records, const QStringList& fields)
{
    // Duplicate records cannot be told apart, so the earliest equal field list is taken.
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].fields == fields)
            return i;
    return -1;
}

} // namespace

void RecordStore::setFiles(const QString& dataFile, const QString& readTransformation,
                           const QString& writeTransformation)
{
    dataFile_ = dataFile;
    readTransformation_ = readTransformation;
    writeTransformation_ = writeTransformation;
}

void RecordStore::open()
{
    // Closing first drops pending changes and the edit buffer, so a reopen never carries state
    // over from the old file.
    close();
    const StoreLayout read = readTransformation(readTransformation_, TransformDirection::Read);
    const StoreLayout write = readTransformation(writeTransformation_, TransformDirection::Write);
    // Both files must describe the same element and attribute names, since records are read with
    // one and written with the other.
    if (!(read == write))
        throw StoreError(
            QStringLiteral("The transformation files \"%1\" and \"%2\" describe different layouts of \"%3\"")
                .arg(shown(readTransformation_), shown(writeTransformation_), shown(dataFile_))
                .toStdString());
    layout_ = read;
    // A filter set while closed is checked against the real field count here; -1 means no filter.
    if (filterField_ >= layout_.fieldCount())
        throw StoreError(QStringLiteral("The filter \"%1\" names a field that \"%2\" does not have")
                             .arg(filterText_, shown(dataFile_))
                             .toStdString());
    // Only FileError from the tidying is swallowed; any other throw leaves open_ false, since
    // close already cleared it.
    try {
        removeStaleTemporaryFiles(dataFile_);
    } catch (const FileError&) {
        // Only tidying: the store opens all the same.
    }
    // The stamp is taken before the read, so a write landing between the two leaves the stamp
    // stale and prompts a reload later instead of being missed.
    rememberFileStamp();
    Contents contents = readDataFile();
    records_ = contents.records;
    rootAttributes_ = contents.rootAttributes;
    open_ = true;
    cursor_ = 0;
}

void RecordStore::close()
{
    // File names, filter and unique field survive close; only loaded data, pending changes and
    // edit state are dropped.
    open_ = false;
    records_.clear();
    pending_.clear();
    state_ = State::Browse;
    buffer_.clear();
    cursor_ = 0;
}

bool RecordStore::reloadIfChanged()
{
    // A reload would discard the edit buffer or pending edits, so it is refused then. A failed
    // stat gives a stamp with exists false, so a deleted file also counts as changed.
    if (!open_ || state_ != State::Browse || !pending_.isEmpty() || currentStamp() == stamp_)
        return false;
    rememberFileStamp();
    Contents contents = readDataFile();
    records_ = contents.records;
    rootAttributes_ = contents.rootAttributes;
    cursor_ = 0;
    return true;
}

void RecordStore::setFilter(const QString& expression)
{
    // While closed the filter may be set freely; the field range is checked at open.
    if (open_)
        requireBrowse("change the filter");
    const QString text = expression.trimmed();
    if (text.isEmpty()) {
        filterText_.clear();
        filterField_ = -1;
        filterValue_.clear();
        cursor_ = 0;
        return;
    }
    // F and a number without a leading zero, optional blanks around '=', and a single-quoted value
    // in which '' stands for one quote; e.g. "F2 = 'O''Neil'" gives field index 1 and value
    // O'Neil.
    static const QRegularExpression re(QStringLiteral("^F([1-9][0-9]*)\\s*=\\s*'((?:[^']|'')*)'$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        throw StoreError(
            QStringLiteral("The filter \"%1\" is not of the form F1 = 'text'").arg(expression).toStdString());
    const int field = m.captured(1).toInt() - 1;
    if (open_ && field >= layout_.fieldCount())
        throw StoreError(QStringLiteral("The filter \"%1\" names a field that \"%2\" does not have")
                             .arg(expression, shown(dataFile_))
                             .toStdString());
    // The untrimmed expression is kept for filter() and for error messages.
    filterText_ = expression;
    filterField_ = field;
    filterValue_ = m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
    cursor_ = 0;
}

void RecordStore::setFiltered(bool on)
{
    if (open_)
        requireBrowse("change the filter");
    filtered_ = on;
    cursor_ = 0;
}

bool RecordStore::passes(const Record& record) const
{
    // value() gives an empty string for a missing field, so a short record passes only a filter on
    // an empty value.
    return !filtered_ || filterField_ < 0 || record.fields.value(filterField_) == filterValue_;
}

QList<int> RecordStore::visibleRows() const
{
    // Rebuilt on every call; cursor_ indexes this list, not records_.
    QList<int> rows;
    for (int i = 0; i < records_.size(); ++i)
        if (passes(records_[i]))
            rows.append(i);
    return rows;
}

int RecordStore::recordCount() const
{
    // A closed store counts as empty, so eof() is true while closed.
    return open_ ? int(visibleRows().size()) : 0;
}

void RecordStore::first()
{
    requireBrowse("first");
    cursor_ = 0;
}

void RecordStore::next()
{
    requireBrowse("next");
    // The cursor stops at recordCount(), one past the last visible row, which is what eof() tests.
    if (cursor_ < recordCount())
        ++cursor_;
}

bool RecordStore::eof() const
{
    return cursor_ >= recordCount();
}

int RecordStore::fieldIndex(const QString& field) const
{
    // Only F1..Fn are accepted; with three fields "F3" gives index 2, while "F0", "f1" or "F4"
    // throw.
    static const QRegularExpression re(QStringLiteral("^F([1-9][0-9]*)$"));
    const auto m = re.match(field);
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (n < 1 || n > layout_.fieldCount())
        throw StoreError(QStringLiteral("The store \"%1\" has no field %2").arg(shown(dataFile_), field).toStdString());
    return n - 1;
}

bool RecordStore::locate(const QString& field, const QString& value)
{
    requireBrowse("locate");
    // The field is resolved before the scan, so a bad field name throws even on an empty store.
    const int f = fieldIndex(field);
    const QList<int> rows = visibleRows();
    for (int i = 0; i < rows.size(); ++i) {
        if (records_[rows[i]].fields[f] == value) {
            cursor_ = i;
            return true;
        }
    }
    return false;
}

bool RecordStore::locate(const QString& field1, const QString& value1, const QString& field2, const QString& value2)
{
    requireBrowse("locate");
    const int f1 = fieldIndex(field1);
    const int f2 = fieldIndex(field2);
    const QList<int> rows = visibleRows();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& r = records_[rows[i]].fields;
        if (r[f1] == value1 && r[f2] == value2) {
            cursor_ = i;
            return true;
        }
    }
    return false;
}

QString RecordStore::fieldValue(const QString& field) const
{
    requireOpen();
    const int f = fieldIndex(field);
    // While editing, the buffer is read regardless of the cursor; browsing past the end yields an
    // empty string rather than a throw.
    if (state_ != State::Browse)
        return buffer_[f];
    const QList<int> rows = visibleRows();
    return cursor_ < rows.size() ? records_[rows[cursor_]].fields[f] : QString();
}

void RecordStore::checkStorable(const QString& value) const
{
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // Refuses C0 controls other than tab, newline and carriage return, U+FFFE, U+FFFF and
        // every UTF-16 surrogate unit, so characters outside the Basic Multilingual Plane are
        // refused too.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF || c.isSurrogate())
            throw StoreError(QStringLiteral("A value for \"%1\" holds the character U+%2, which the store cannot keep")
                                 .arg(shown(dataFile_))
                                 .arg(int(u), 4, 16, QLatin1Char('0'))
                                 .toStdString());
    }
}

void RecordStore::setFieldValue(const QString& field, const QString& value)
{
    requireOpen();
    const int f = fieldIndex(field);
    if (state_ == State::Browse)
        throw StoreError(QStringLiteral("The store \"%1\" is not in edit state").arg(shown(dataFile_)).toStdString());
    // Checked on entry, so a value the file cannot hold never reaches the buffer.
    checkStorable(value);
    buffer_[f] = value;
}

void RecordStore::append()
{
    requireBrowse("append");
    // The buffer gets exactly fieldCount empty strings, so setFieldValue can index any valid
    // field.
    buffer_ = QStringList();
    for (int i = 0; i < layout_.fieldCount(); ++i)
        buffer_.append(QString());
    state_ = State::Insert;
}

void RecordStore::edit()
{
    requireBrowse("edit");
    if (eof())
        throw StoreError(
            QStringLiteral("The store \"%1\" has no current record to edit").arg(shown(dataFile_)).toStdString());
    // The buffer is a copy; the stored record changes only at post.
    buffer_ = records_[visibleRows()[cursor_]].fields;
    state_ = State::Edit;
}

void RecordStore::post()
{
    requireOpen();
    if (state_ == State::Browse)
        return;
    // beforePost runs with the store still in Edit or Insert, so it can read and set buffer
    // fields; if it throws, state and buffer are unchanged.
    if (beforePost)
        beforePost(*this);
    int row;
    if (state_ == State::Insert) {
        // A new record goes to the end whatever the filter, just as commit appends it to the file.
        records_.append({buffer_, {}});
        pending_.append({Change::Insert, {}, buffer_});
        row = int(records_.size()) - 1;
    } else {
        row = visibleRows()[cursor_];
        // The old field list is kept so commit can find this record in the freshly read file by
        // content.
        pending_.append({Change::Update, records_[row].fields, buffer_});
        records_[row].fields = buffer_;
    }
    state_ = State::Browse;
    buffer_.clear();
    const QList<int> rows = visibleRows();
    const int at = int(rows.indexOf(row));
    // Follows the posted record; if the filter now hides it, the old index is clamped. E.g. three
    // visible rows, cursor 2, an edit that hides that row: two rows remain and the cursor becomes
    // 2, which is eof.
    cursor_ = at >= 0 ? at : std::min(cursor_, int(rows.size()));
}

void RecordStore::cancel()
{
    // Allowed in any state, even closed; only the buffer is dropped.
    state_ = State::Browse;
    buffer_.clear();
}

void RecordStore::remove()
{
    requireBrowse("delete");
    if (eof())
        throw StoreError(
            QStringLiteral("The store \"%1\" has no current record to delete").arg(shown(dataFile_)).toStdString());
    const int row = visibleRows()[cursor_];
    pending_.append({Change::Delete, records_[row].fields, {}});
    // The cursor keeps its index, which now shows the next visible record or eof.
    records_.removeAt(row);
}

void RecordStore::applyUpdates()
{
    requireBrowse("apply");
    // With nothing pending the file is not locked, read or written.
    if (pending_.isEmpty())
        return;
    commit({});
}

void RecordStore::transact(const std::function<bool(QList<Record>& records)>& change)
{
    requireBrowse("change");
    // Wraps the records-only callback, so document attributes cannot change through transact.
    commit([&](QList<Record>& records, Attributes&) { return change(records); });
}

void RecordStore::transactDocument(const std::function<bool(QList<Record>&, Attributes&)>& change)
{
    requireBrowse("change");
    commit(change);
}

QString RecordStore::documentAttribute(const QString& name) const
{
    // First match by qualified name; an absent attribute reads the same as an empty value.
    for (const auto& [key, value] : rootAttributes_)
        if (key == name)
            return value;
    return {};
}

void RecordStore::commit(const std::function<bool(QList<Record>&, Attributes&)>& change)
{
    // Where the cursor is, by content, so it can be found in the merged records.
    const QList<int> before = visibleRows();
    QStringList anchor;
    // Counts equal records before the cursor; e.g. visible rows A, B, A with cursor 2 give anchor
    // A and occurrence 1, so the second A is found again after the merge.
    int occurrence = 0;
    if (cursor_ < before.size()) {
        anchor = records_[before[cursor_]].fields;
        for (int i = 0; i < cursor_; ++i)
            occurrence += records_[before[i]].fields == anchor ? 1 : 0;
    }

    // A bad unique field name throws here, before the lock, with nothing changed.
    const int unique = uniqueField_.isEmpty() ? -1 : fieldIndex(uniqueField_);
    Contents merged;
    QList<Record> onDisk;
    bool written = false;
    try {
        // The lock spans read, replay and write, so no other writer using this lock can slip in
        // between.
        FileLock lock(dataFile_);
        merged = readDataFile();
        QList<Record>& records = merged.records;
        // The file as read, used as the rollback for a duplicate insert and as the result when
        // nothing is written.
        onDisk = records;
        for (const Change& c : pending_) {
            // Updates and deletes look up their old field list in records that already hold the
            // changes replayed before them.
            const qsizetype at = c.kind == Change::Insert ? -1 : indexOfFields(records, c.before);
            switch (c.kind) {
            case Change::Insert:
                // The check sees inserts replayed before it, so two pending inserts with the same
                // key also collide.
                if (unique >= 0 && std::any_of(records.cbegin(), records.cend(), [&](const Record& r) {
                        return r.fields.value(unique) == c.after.value(unique);
                    })) {
                    // Memory falls back to the file's content and every pending change is dropped;
                    // the lock is released during unwinding and nothing is written.
                    records_ = onDisk;
                    rememberFileStamp();
                    pending_.clear();
                    cursor_ = 0;
                    throw DuplicateRecordError(
                        QStringLiteral("%1: another record has this %2").arg(dataFile_, uniqueField_).toStdString());
                }
                records.append({c.after, {}});
                break;
            case Change::Update:
                // Changed or deleted meanwhile by another process: keep ours beside it.
                if (at >= 0)
                    records[at].fields = c.after;
                else
                    records.append({c.after, {}});
                break;
            case Change::Delete:
                // A record another process already removed is skipped.
                if (at >= 0)
                    records.removeAt(at);
                break;
            }
        }
        // Starts true only when pending changes were replayed; a change callback that reports a
        // change raises it.
        written = !pending_.isEmpty();
        if (change && change(records, merged.rootAttributes)) {
            written = true;
            for (const auto& attribute : std::as_const(merged.rootAttributes))
                checkStorable(attribute.second);
            for (const Record& r : std::as_const(records)) {
                // Every record must still have exactly fieldCount fields, since renderDataFile
                // indexes fields by layout position.
                if (r.fields.size() != layout_.fieldCount())
                    throw StoreError(QStringLiteral("A record for \"%1\" has %2 fields instead of %3")
                                         .arg(shown(dataFile_))
                                         .arg(r.fields.size())
                                         .arg(layout_.fieldCount())
                                         .toStdString());
                for (const QString& value : r.fields)
                    checkStorable(value);
            }
        }
        if (written)
            writeSharedFileAtomically(dataFile_, renderDataFile(merged), 0600);
        // Taken after the write, so this process's own write does not later look like an outside
        // change.
        rememberFileStamp();
    } catch (const FileError& e) {
        // records_ and pending_ are untouched when this is thrown, so nothing is lost in memory.
        throw StoreError(e.what());
    }
    // Even without a write, memory takes the file as just read, so records other processes added
    // become visible.
    records_ = written ? merged.records : onDisk;
    if (written)
        rootAttributes_ = merged.rootAttributes;
    pending_.clear();

    const QList<int> after = visibleRows();
    const int found = anchor.isEmpty() ? -1 : findOccurrence(records_, after, anchor, occurrence);
    // The cursor returns to the same copy of the anchored record; if it is gone, the old index is
    // clamped to the new visible count.
    cursor_ = found >= 0 ? found : std::min(cursor_, int(after.size()));
}

void RecordStore::requireOpen() const
{
    if (!open_)
        throw StoreError(QStringLiteral("The store \"%1\" is not open").arg(shown(dataFile_)).toStdString());
}

void RecordStore::requireBrowse(const char* operation) const
{
    requireOpen();
    // requireOpen runs first, so a closed store reports "not open" rather than an editing error.
    if (state_ != State::Browse)
        throw StoreError(QStringLiteral("Cannot %1 in \"%2\" while a record is being edited")
                             .arg(QLatin1String(operation), shown(dataFile_))
                             .toStdString());
}

RecordStore::Contents RecordStore::readDataFile() const
{
    QByteArray data;
    try {
        // When readWholeFile reports no file, the store is empty with no document attributes.
        if (!readWholeFile(dataFile_, &data))
            return {};
    } catch (const FileError& e) {
        throw StoreError(e.what());
    }

    // Attributes are taken by name as written: unknown ones, namespace
    // declarations among them, go back into the file unchanged.
    const auto others = [](const QXmlStreamAttributes& attrs, const QStringList& known) {
        Attributes out;
        for (const QXmlStreamAttribute& a : attrs)
            if (!known.contains(a.qualifiedName()))
                out.append({a.qualifiedName().toString(), a.value().toString()});
        return out;
    };
    Contents contents;
    QXmlStreamReader xml(data);
    // With namespace processing off, prefixed names and xmlns declarations stay plain attributes
    // and are written back as they were.
    xml.setNamespaceProcessing(false);
    // Depth 1 is the document element and depth 2 a record; deeper elements and any text that is
    // not blank are rejected.
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
        } else if (xml.isStartElement()) {
            ++depth;
            if (depth == 1 && xml.name() != layout_.rootElement)
                unreadable(dataFile_, QStringLiteral("the document element is <%1>, not <%2>")
                                          .arg(xml.name().toString(), layout_.rootElement));
            if (depth == 1)
                contents.rootAttributes = others(xml.attributes(), {});
            if (depth == 2 && xml.name() != layout_.recordElement)
                unreadable(dataFile_, QStringLiteral("line %1: <%2> is not a record (<%3>)")
                                          .arg(xml.lineNumber())
                                          .arg(xml.name().toString(), layout_.recordElement));
            if (depth > 2)
                unreadable(dataFile_, QStringLiteral("line %1: a record holds the element <%2>")
                                          .arg(xml.lineNumber())
                                          .arg(xml.name().toString()));
            if (depth == 2) {
                Record record;
                const auto attrs = xml.attributes();
                // Fields follow layout order, so field i is the layout's i-th attribute whatever
                // the order in the file.
                for (const QString& a : layout_.attributes) {
                    if (!attrs.hasAttribute(a))
                        unreadable(dataFile_, QStringLiteral("line %1: a record lacks the attribute \"%2\"")
                                                  .arg(xml.lineNumber())
                                                  .arg(a));
                    record.fields.append(attrs.value(a).toString());
                }
                // Attributes the layout does not name are kept in file order and written back
                // after the fields.
                record.others = others(attrs, layout_.attributes);
                contents.records.append(record);
            }
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            unreadable(dataFile_, QStringLiteral("line %1: unexpected text").arg(xml.lineNumber()));
        }
    }
    // A parse error after some records were read still aborts the whole read, so a truncated file
    // is never half-loaded and then overwritten.
    if (xml.hasError())
        unreadable(dataFile_, QStringLiteral("line %1, column %2: %3")
                                  .arg(xml.lineNumber())
                                  .arg(xml.columnNumber())
                                  .arg(xml.errorString()));
    return contents;
}

QByteArray RecordStore::renderDataFile(const Contents& contents) const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    // Puts each record on its own line; the blanks this adds between elements are accepted on
    // read.
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(layout_.rootElement);
    for (const auto& [name, value] : contents.rootAttributes)
        xml.writeAttribute(name, value);
    for (const Record& r : contents.records) {
        xml.writeEmptyElement(layout_.recordElement);
        // Layout attributes come first, in layout order, then the kept extra attributes.
        for (int i = 0; i < layout_.fieldCount(); ++i)
            xml.writeAttribute(layout_.attributes[i], r.fields[i]);
        for (const auto& [name, value] : r.others)
            xml.writeAttribute(name, value);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        throw StoreError(
            QStringLiteral("The store \"%1\" could not be written as XML").arg(shown(dataFile_)).toStdString());
    return out;
}

RecordStore::Stamp RecordStore::currentStamp() const
{
    // Zero-filled, so a failed stat returns the default stamp, which equals any other failed stat.
    struct stat st { };
    if (::stat(QFile::encodeName(dataFile_).constData(), &st) != 0)
        return {};
    // Modification time in nanoseconds is seconds times 1000000000 plus nanoseconds; the inode
    // also changes when a file is replaced by rename, even at equal size and time.
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_ino)};
}

void RecordStore::rememberFileStamp()
{
    stamp_ = currentStamp();
}

} // namespace quillo
