// Record stores: the file layout follows the transformation files, the data-set
// operations, and no lost data (bad files, other writers, a killed writer).
#include "platform/RecordStore.h"
#include "tests/platform/StoreFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <csignal>
#include <sys/stat.h>

using namespace quillo;
using namespace quillo::test;

namespace {

// Set by the build; it locates the store_writer helper program that the multi-process tests start.
const QString kBuildDir = QStringLiteral(QUILLO_BUILD_DIR);

// Each test gets a fresh temporary folder holding both transformation files, written from the
// sample layout. That layout has four fields, F1 to F4, stored as owner, name, value and type
// attributes of item elements under items.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeTransformations(dir.path(), sampleLayout(), sampleLayout());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // setFiles must come before open. open reads both transformations and the data file, and
    // throws StoreError if any of them cannot be used.
    void openStore(RecordStore& s)
    {
        s.setFiles(path("items.xml"), path("itemsDp.xtr"), path("itemsXl.xtr"));
        s.open();
    }

    // Fields are named F1, F2, and so on by position. post only queues the record; nothing reaches
    // the file until applyUpdates.
    static void add(RecordStore& s, const QStringList& values)
    {
        s.append();
        for (int i = 0; i < values.size(); ++i)
            s.setFieldValue(QStringLiteral("F%1").arg(i + 1), values[i]);
        s.post();
    }

    // Walks from first to eof, so the cursor ends past the last record, and any filter in force
    // limits what is returned.
    static QList<QStringList> all(RecordStore& s)
    {
        QList<QStringList> out;
        for (s.first(); !s.eof(); s.next()) {
            QStringList r;
            for (int i = 1; i <= s.fieldCount(); ++i)
                r << s.fieldValue(QStringLiteral("F%1").arg(i));
            out << r;
        }
        return out;
    }

    QByteArray fileBytes(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(StoreTest, ValuesSurviveWriteAndReopenInTheLayoutOfTheTransformation)
{
    // The values hold XML-special characters, tabs, line breaks, edge blanks and non-ASCII text,
    // and each must round-trip exactly.
    const QList<QStringList> records = {
        {"A", "quotes ' and \"", "<tag> & amp;", ""},
        {"B", "tab\there", "line\nbreak\r\nend", "  blanks kept  "},
        {"A", QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"), QString(QChar(0xff)), "x"},
    };
    {
        RecordStore s;
        openStore(s);
        EXPECT_EQ(s.recordCount(), 0); // a missing data file is an empty store
        for (const auto& r : records)
            add(s, r);
        s.applyUpdates();
    }
    RecordStore again;
    openStore(again);
    EXPECT_EQ(all(again), records);

    const QByteArray xml = fileBytes("items.xml");
    EXPECT_TRUE(xml.contains("<items>")) << xml.constData();
    // A tab in an attribute is written as a character reference, since XML would read a raw tab
    // back as a space.
    EXPECT_TRUE(xml.contains("<item owner=\"B\" name=\"tab&#9;here\"")) << xml.constData();

    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path("items.xml")).constData(), &st), 0);
    // A newly made data file is private to its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, TheTransformationFilesDecideTheFileLayout)
{
    // A two-field layout with different element and attribute names. The store must take its field
    // count and names from the transformation files.
    StoreLayout other;
    other.rootElement = "people";
    other.recordElement = "person";
    other.attributes = {"login", "secret"};
    writeTransformations(dir.path(), other, other);
    RecordStore s;
    openStore(s);
    ASSERT_EQ(s.fieldCount(), 2);
    add(s, {"JOE", "pw"});
    s.applyUpdates();
    EXPECT_TRUE(fileBytes("items.xml").contains("<person login=\"JOE\" secret=\"pw\"/>"))
        << fileBytes("items.xml").constData();
}

TEST_F(StoreTest, BadTransformationsAreReportedByFileName)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> damage;
        const char* expected;
    };
    // Differs from the sample only in the second attribute name, so the read and write
    // transformations no longer agree.
    StoreLayout renamed = sampleLayout();
    renamed.attributes[1] = "title";
    const QList<Case> cases = {
        {"missing read file", [](const QString& d) { QFile::remove(d + "/itemsDp.xtr"); }, "itemsDp.xtr\" is missing"},
        {"layouts differ", [&](const QString& d) { writeTransformations(d, sampleLayout(), renamed); },
         "describe different layouts"},
        {"not XML", [](const QString& d) { writeFileAtomically(d + "/itemsXl.xtr", "<transform"); },
         "itemsXl.xtr\" is not valid"},
        {"wrong direction",
         [](const QString& d) {
             writeFileAtomically(d + "/itemsDp.xtr", transformationText(sampleLayout(), TransformDirection::Write));
         },
         "it is not a read transformation"},
        {"gap in fields",
         [](const QString& d) {
             writeFileAtomically(
                 d + "/itemsDp.xtr",
                 "<transform direction='read'><file root='a' record='b'/><map from='x' to='F2'/></transform>");
         },
         "field F1 is not mapped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restoring good files before each damage keeps one case's damage out of the next.
        writeTransformations(dir.path(), sampleLayout(), sampleLayout());
        c.damage(dir.path());
        RecordStore s;
        try {
            openStore(s);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.expected))) << e.what();
        }
        // A failed open leaves the store closed.
        EXPECT_FALSE(s.isOpen());
    }
}

TEST_F(StoreTest, AnUnreadableDataFileIsNamedAndNeverOverwritten)
{
    // Opened on a good file before any damage, so its later writes test the refusal to overwrite.
    RecordStore writer;
    openStore(writer);
    add(writer, {"A", "1", "", ""});
    writer.applyUpdates();

    // Every variant must fail to load. None may be taken for an empty store and then replaced.
    const QList<QByteArray> damaged = {
        "",                                                // empty file
        "<?xml version=\"1.0\"?><items><item owner=\"A\"", // cut short
        "<other/>",                                        // wrong document element
        "<items><item owner=\"A\"><sub/></item></items>",  // not a record
        "<items>text</items>",
        "<items><item owner=\"A\" name=\"1\" value=\"\"/></items>",              // a record lacks a field
        "<items><item owner=\"A\" name=\"\xe9\" value=\"\" type=\"\"/></items>", // not UTF-8
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.constData());
        writeFileAtomically(path("items.xml"), bytes);
        RecordStore s;
        try {
            openStore(s);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            EXPECT_TRUE(
                QString::fromUtf8(e.what()).startsWith("The store file \"" + path("items.xml") + "\" cannot be read"))
                << e.what();
        }
        // A store opened before the damage refuses to write over it.
        add(writer, {"B", "2", "", ""});
        // The writer that read a good file must refuse to replace the damaged one.
        EXPECT_THROW(writer.applyUpdates(), StoreError);
        EXPECT_EQ(fileBytes("items.xml"), bytes);
        EXPECT_TRUE(writer.hasPendingChanges());
        writer.close();
        // Resetting to an empty document and reopening gives the next variant a writer that read a
        // good file.
        writeFileAtomically(path("items.xml"), "<items/>");
        openStore(writer);
    }
}

TEST_F(StoreTest, AttributesTheLayoutDoesNotNameSurviveEveryWrite)
{
    // The root carries a namespace declaration and an attribute, and the records carry login and
    // x:tag. The layout names none of these.
    writeFileAtomically(path("items.xml"),
                        "<items xmlns:x=\"urn:other\" version=\"3\">"
                        "<item owner=\"A\" name=\"keep\" value=\"\" type=\"\" login=\"joe\" x:tag=\"t&amp;1\"/>"
                        "<item owner=\"A\" name=\"edit\" value=\"old\" type=\"\" login=\"ann\"/>"
                        "<item owner=\"A\" name=\"gone\" value=\"\" type=\"\" login=\"bob\"/>"
                        "</items>");
    RecordStore s;
    openStore(s);
    ASSERT_TRUE(s.locate("F2", "edit"));
    s.edit();
    s.setFieldValue("F3", "new");
    s.post();
    ASSERT_TRUE(s.locate("F2", "gone"));
    s.remove();
    add(s, {"B", "added", "", ""});
    s.applyUpdates();
    // records[0] is the "keep" record, the first in file order, and fields[2] is F3. Returning
    // true writes the change.
    s.transact([](QList<RecordStore::Record>& records) {
        records[0].fields[2] = "by transaction";
        return true;
    });

    const QByteArray xml = fileBytes("items.xml");
    EXPECT_TRUE(xml.contains("<items xmlns:x=\"urn:other\" version=\"3\">")) << xml.constData();
    EXPECT_TRUE(xml.contains("name=\"keep\" value=\"by transaction\" type=\"\" login=\"joe\" x:tag=\"t&amp;1\"/>"))
        << xml.constData();
    EXPECT_TRUE(xml.contains("name=\"edit\" value=\"new\" type=\"\" login=\"ann\"/>")) << xml.constData();
    // The removed record's extra attribute goes with it.
    EXPECT_FALSE(xml.contains("bob")) << xml.constData();
    // A new record carries only the layout's attributes.
    EXPECT_TRUE(xml.contains("<item owner=\"B\" name=\"added\" value=\"\" type=\"\"/>")) << xml.constData();
    RecordStore again;
    openStore(again);
    EXPECT_EQ(all(again), (QList<QStringList> {
                              {"A", "keep", "by transaction", ""}, {"A", "edit", "new", ""}, {"B", "added", "", ""}}));
}

TEST_F(StoreTest, ATransactionChangesTheFileAsItIsNow)
{
    // Both stores read the still missing data file, so both start empty.
    RecordStore a, b;
    openStore(a);
    openStore(b);
    add(a, {"A", "count", "1", ""});
    a.applyUpdates();
    // b has not read a's record: the transaction sees it all the same.
    add(b, {"B", "pending", "", ""});
    // The callback receives the records now in the file plus this store's pending ones. Returning
    // true writes the result and clears the pending changes.
    b.transact([](QList<RecordStore::Record>& records) {
        EXPECT_EQ(records.size(), 2); // a's record and b's pending one
        for (RecordStore::Record& r : records)
            if (r.fields[1] == "count")
                r.fields[2] = QString::number(r.fields[2].toInt() + 1);
        return true;
    });
    EXPECT_FALSE(b.hasPendingChanges());
    EXPECT_EQ(all(b), (QList<QStringList> {{"A", "count", "2", ""}, {"B", "pending", "", ""}}));

    // A change that fails writes nothing and keeps what was pending.
    const QByteArray before = fileBytes("items.xml");
    add(b, {"B", "later", "", ""});
    // The callback clears the list and then throws. The exception reaches the caller and nothing
    // is written.
    EXPECT_THROW(b.transact([](QList<RecordStore::Record>& records) -> bool {
        records.clear();
        throw std::runtime_error("no");
    }),
                 std::runtime_error);
    // A field with a control character cannot be stored, so the write fails with StoreError.
    EXPECT_THROW(b.transact([](QList<RecordStore::Record>& records) {
        records.append({{"C", QString("bad") + QChar(1), "", ""}, {}});
        return true;
    }),
                 StoreError);
    EXPECT_EQ(fileBytes("items.xml"), before);
    EXPECT_TRUE(b.hasPendingChanges());
    // Three records: count, pending, and the still queued "later".
    EXPECT_EQ(b.recordCount(), 3);
}

TEST_F(StoreTest, AStoreReachedThroughALinkIsWrittenThroughIt)
{
    struct Case {
        const char* name;
        QString link;   // the store's file name, a link
        QString target; // the file it finally names
        std::function<void()> makeLinks;
    };
    // One case is a relative link resolved from the link's own folder. The other is a chain whose
    // first hop is absolute and whose second is relative to real.
    ASSERT_TRUE(QDir().mkpath(path("real/deeper")));
    const QList<Case> cases = {
        {"relative link", path("items.xml"), path("real/one.xml"),
         [this] { ASSERT_TRUE(QFile::link("real/one.xml", path("items.xml"))); }},
        {"chain of links", path("items.xml"), path("real/deeper/two.xml"),
         [this] {
             ASSERT_TRUE(QFile::link("deeper/two.xml", path("real/hop.xml")));
             ASSERT_TRUE(QFile::link(path("real/hop.xml"), path("items.xml")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("items.xml"));
        c.makeLinks();
        // A link to no file yet: the first write creates the file it names.
        for (const char* value : {"first", "second"}) {
            RecordStore s;
            openStore(s);
            add(s, {"A", value, "", ""});
            s.applyUpdates();
        }
        EXPECT_TRUE(QFileInfo(c.link).isSymLink());
        QFile target(c.target);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        const QByteArray xml = target.readAll();
        EXPECT_TRUE(xml.contains("name=\"first\"") && xml.contains("name=\"second\"")) << xml.constData();
        // Reading through the link gives the target's bytes.
        EXPECT_EQ(fileBytes("items.xml"), xml);
        EXPECT_TRUE(QFile::exists(c.target + ".lock")); // writers through any link share one lock
        // No hidden temporary file named after a store file may be left in any folder along the
        // chain.
        for (const QString& folder : {dir.path(), path("real"), path("real/deeper")})
            EXPECT_TRUE(QDir(folder).entryList({".*.xml.*"}, QDir::Files | QDir::Hidden).isEmpty())
                << folder.toStdString();
    }
}

TEST_F(StoreTest, ADeadWritersTemporaryFileIsRemovedAtTheNextOpen)
{
    {
        RecordStore s;
        openStore(s);
        add(s, {"A", "kept", "", ""});
        s.applyUpdates();
    }
    const QByteArray stored = fileBytes("items.xml");
    // Matches the hidden temporary names a writer makes beside items.xml.
    const auto temporaries = [this] {
        return QDir(dir.path()).entryList({".items.xml.*"}, QDir::Files | QDir::Hidden);
    };
    QProcess writer;
    // With --dying, the helper prints "writing" once its temporary file is in place.
    writer.start(kBuildDir + "/tests/store_writer", {"--dying", dir.path()});
    ASSERT_TRUE(writer.waitForStarted());
    QByteArray out;
    // Output may arrive in pieces, so reading goes on until the whole marker line appears or 30 s
    // pass without output.
    while (!out.contains("writing\n") && writer.waitForReadyRead(30000))
        out += writer.readAllStandardOutput();
    ASSERT_TRUE(out.contains("writing\n")) << writer.readAllStandardError().constData();
    ASSERT_EQ(temporaries().size(), 1);

    // The writer lives: its file stays.
    RecordStore s;
    openStore(s);
    EXPECT_EQ(temporaries().size(), 1);

    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(30000));
    s.close();
    // Only this open, made after the writer is gone, may clear its temporary file. The stored data
    // stays as the first store wrote it.
    openStore(s);
    EXPECT_TRUE(temporaries().isEmpty());
    EXPECT_EQ(all(s), (QList<QStringList> {{"A", "kept", "", ""}}));
    EXPECT_EQ(fileBytes("items.xml"), stored);
}

TEST_F(StoreTest, AStoreThatCannotBeLockedKeepsTheChangesPending)
{
    RecordStore s;
    openStore(s);
    add(s, {"A", "1", "", ""});
    ASSERT_TRUE(QDir().mkdir(path("items.xml.lock"))); // not a file that can be opened
    // Locking fails, so the write is refused before any data file is created.
    EXPECT_THROW(s.applyUpdates(), StoreError);
    EXPECT_TRUE(s.hasPendingChanges());
    EXPECT_FALSE(QFile::exists(path("items.xml")));
    ASSERT_TRUE(QDir().rmdir(path("items.xml.lock")));
    // Once the lock path is free, the same queued record is written.
    s.applyUpdates();
    RecordStore again;
    openStore(again);
    EXPECT_EQ(again.recordCount(), 1);
}

// A lock file planted as a link (to a file that does not exist yet, or to one
// that does) is never opened through: the write is refused and names it.
TEST_F(StoreTest, ALockFileThatIsALinkIsRefused)
{
    ASSERT_TRUE(QDir().mkdir(path("elsewhere")));
    writeFileAtomically(path("elsewhere/kept"), "kept");
    // One target does not exist yet and one does. Neither may be created or changed through the
    // lock.
    for (const QString& to : {path("elsewhere/made"), path("elsewhere/kept")}) {
        SCOPED_TRACE(to.toStdString());
        RecordStore s;
        openStore(s);
        add(s, {"A", "1", "", ""});
        ASSERT_TRUE(QFile::link(to, path("items.xml.lock")));
        try {
            s.applyUpdates();
            ADD_FAILURE() << "written through a linked lock file";
        } catch (const StoreError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("is a symbolic link")) << e.what();
        }
        EXPECT_TRUE(s.hasPendingChanges());
        EXPECT_FALSE(QFile::exists(path("elsewhere/made")));
        EXPECT_EQ(fileBytes("elsewhere/kept"), "kept");
        // The link is removed so the next case can plant its own.
        ASSERT_TRUE(QFile::remove(path("items.xml.lock")));
    }
}

// A file made for the user replaces a link at its name (the link's target is
// left as it was) and has the mode asked for less the umask.
TEST_F(StoreTest, AFileMadeForTheUserReplacesALinkAndFollowsTheUmask)
{
    writeFileAtomically(path("victim"), "victim");
    ASSERT_TRUE(QFile::link(path("victim"), path("report.json")));
    ASSERT_TRUE(QFile::link(path("nowhere/dangling"), path("dangling.json")));
    // Under umask 022 the requested mode 0600 stays 0600. Under 0277 it becomes 0600 & ~0277 =
    // 0400, owner read only.
    const mode_t before = ::umask(022);
    replaceFileAtomically(path("report.json"), "report", 0600);
    replaceFileAtomically(path("dangling.json"), "report", 0600);
    ::umask(0277);
    replaceFileAtomically(path("strict.json"), "report", 0600);
    ::umask(before);
    EXPECT_EQ(fileBytes("victim"), "victim");
    for (const char* name : {"report.json", "dangling.json"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QFileInfo(path(name)).isSymLink());
        EXPECT_EQ(fileBytes(name), "report");
        // The mask keeps Qt's owner, group and other flags and leaves out its separate
        // current-user flags.
        EXPECT_EQ(QFileInfo(path(name)).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }
    EXPECT_EQ(QFileInfo(path("strict.json")).permissions() & 0x7077, QFile::ReadOwner);
}

TEST_F(StoreTest, AValueTheFileCannotHoldIsRefused)
{
    RecordStore s;
    openStore(s);
    s.append();
    // The value is refused as it is set, not later at post or write.
    EXPECT_THROW(s.setFieldValue("F2", QString("a") + QChar(1)), StoreError);
    // cancel drops the appended record, so nothing is pending.
    s.cancel();
    EXPECT_FALSE(s.hasPendingChanges());
}

TEST_F(StoreTest, FilterLocateEditDeleteAndIterate)
{
    RecordStore s;
    openStore(s);
    add(s, {"A", "one", "1", ""});
    add(s, {"B", "one", "b1", ""});
    add(s, {"A", "two", "2", ""});
    add(s, {"A", "one", "1 again", ""});
    s.applyUpdates();

    // A filter compares one field with a quoted literal. Only = is accepted, and the field must
    // exist.
    s.setFilter("F1 = 'A'");
    s.setFiltered(true);
    EXPECT_EQ(s.recordCount(), 3);
    EXPECT_TRUE(s.locate("F2", "one"));
    // locate stops at the first match in filtered order, the "1" record rather than "1 again".
    EXPECT_EQ(s.fieldValue("F3"), "1"); // the first of two
    EXPECT_TRUE(s.locate("F1", "A", "F2", "two"));
    EXPECT_EQ(s.fieldValue("F3"), "2");
    EXPECT_FALSE(s.locate("F3", "b1")); // filtered out
    EXPECT_EQ(s.fieldValue("F3"), "2"); // the cursor stays

    s.edit();
    s.setFieldValue("F3", "22");
    s.post();
    EXPECT_EQ(s.fieldValue("F3"), "22");
    ASSERT_TRUE(s.locate("F2", "one"));
    // Removing the current record moves the cursor to the next one in the filtered view, here the
    // "two" record.
    s.remove();
    EXPECT_EQ(s.fieldValue("F3"), "22"); // the next record
    s.applyUpdates();

    s.setFiltered(false);
    // Unfiltered, the order is file order minus the removed record. The B record was kept
    // throughout, only hidden.
    EXPECT_EQ(all(s),
              (QList<QStringList> {{"B", "one", "b1", ""}, {"A", "two", "22", ""}, {"A", "one", "1 again", ""}}));

    // A doubled quote stands for one quote inside the literal.
    s.setFilter("F1 = 'it''s'");
    s.setFiltered(true);
    add(s, {"it's", "q", "", ""});
    // The new record matches the filter, so it is the one visible record.
    EXPECT_EQ(s.recordCount(), 1);
    EXPECT_THROW(s.setFilter("F1 <> 'A'"), StoreError);
    EXPECT_THROW(s.setFilter("F9 = 'A'"), StoreError);

    // The cursor cannot move under an edit.
    s.edit();
    // setFiltered, locate and applyUpdates are each refused here. After post, the same edit writes
    // normally.
    EXPECT_THROW(s.setFiltered(false), StoreError);
    EXPECT_THROW(s.locate("F2", "q"), StoreError);
    EXPECT_THROW(s.applyUpdates(), StoreError);
    s.setFieldValue("F3", "edited");
    s.post();
    s.applyUpdates();
    s.setFiltered(false);
    EXPECT_TRUE(s.locate("F3", "edited"));
    EXPECT_EQ(s.fieldValue("F1"), "it's");
}

TEST_F(StoreTest, BeforePostSeesTheEditBuffer)
{
    RecordStore s;
    openStore(s);
    // The hook runs inside post and may still set fields in the edit buffer, so its value is the
    // one posted.
    s.beforePost = [](RecordStore& r) { r.setFieldValue("F1", "OWNER"); };
    add(s, {"", "n", "v", ""});
    EXPECT_EQ(s.fieldValue("F1"), "OWNER");
}

TEST_F(StoreTest, TwoStoresOnOneFileKeepEachOthersChanges)
{
    RecordStore a, b;
    openStore(a);
    add(a, {"A", "shared", "old", ""});
    add(a, {"A", "gone", "", ""});
    a.applyUpdates();
    // b opens after a's first write, so it knows both records.
    openStore(b);

    add(a, {"A", "from a", "", ""});
    a.applyUpdates();
    // b has not seen a's record; its own changes are merged into the file.
    ASSERT_TRUE(b.locate("F2", "gone"));
    b.remove();
    add(b, {"B", "from b", "", ""});
    b.applyUpdates();
    // Both edit the same record: b's edit of a record a changed meanwhile is kept beside it.
    ASSERT_TRUE(a.locate("F2", "shared"));
    a.edit();
    a.setFieldValue("F3", "by a");
    a.post();
    a.applyUpdates();
    ASSERT_TRUE(b.locate("F2", "shared"));
    b.edit();
    b.setFieldValue("F3", "by b");
    b.post();
    b.applyUpdates();

    RecordStore c;
    openStore(c);
    // a's edit stays at the record's place. "from a" and "from b" follow in write order, and b's
    // conflicting edit comes last as its own record.
    EXPECT_EQ(all(c), (QList<QStringList> {{"A", "shared", "by a", ""},
                                           {"A", "from a", "", ""},
                                           {"B", "from b", "", ""},
                                           {"A", "shared", "by b", ""}}));
    EXPECT_EQ(all(b), all(c)); // b now holds the merged file
}

TEST_F(StoreTest, AUniqueKeyHoldsAcrossTwoStoresOnOneFile)
{
    RecordStore a, b;
    // The unique field is set before open, in both stores.
    a.setUniqueField("F1");
    b.setUniqueField("F1");
    openStore(a);
    openStore(b);
    add(a, {"KEY", "from a", "", ""});
    a.applyUpdates();
    // b read the file before a's record: its insert of the same key is refused
    // at the write, nothing is written, and b then shows the file as it is.
    add(b, {"KEY", "from b", "", ""});
    EXPECT_THROW(b.applyUpdates(), DuplicateRecordError);
    // Unlike the refused writes above, a duplicate key drops the pending change instead of keeping
    // it.
    EXPECT_FALSE(b.hasPendingChanges());
    EXPECT_EQ(all(b), (QList<QStringList> {{"KEY", "from a", "", ""}}));
    // Other keys and edits of the keyed record go through.
    add(b, {"OTHER", "from b", "", ""});
    ASSERT_TRUE(b.locate("F1", "KEY"));
    b.edit();
    b.setFieldValue("F3", "edited");
    b.post();
    b.applyUpdates();
    RecordStore c;
    openStore(c);
    // Both of b's changes landed: the new OTHER record, and the edit of the KEY record that a
    // wrote.
    EXPECT_EQ(all(c), (QList<QStringList> {{"KEY", "from a", "edited", ""}, {"OTHER", "from b", "", ""}}));
}

TEST_F(StoreTest, FilesKeepTheirSharingAndASharedFolderSharesNewOnes)
{
    // Returns the full permission bits, set-ID bits included, or -1 when the file does not exist.
    const auto mode = [this](const QString& name) {
        struct stat st { };
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    RecordStore s;
    openStore(s);
    add(s, {"A", "", "", ""});
    s.applyUpdates();
    EXPECT_EQ(mode("items.xml"), 0600); // private by default

    // Shared with the group by hand: a write keeps it so.
    ASSERT_EQ(::chmod(QFile::encodeName(path("items.xml")).constData(), 0640), 0);
    add(s, {"B", "", "", ""});
    s.applyUpdates();
    EXPECT_EQ(mode("items.xml"), 0640);

    // In a set-group-ID folder new files and lock files are the group's too.
    const QString shared = path("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    // 02770 sets the set-group-ID bit, so files made in the folder take its group.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    writeSharedFileAtomically(shared + "/new.xml", "<items/>");
    // A shared file gets group read and write beside the owner's.
    EXPECT_EQ(mode("shared/new.xml"), 0660);
    {
        // Constructing the lock is enough to make its file; the scope releases it at once.
        FileLock lock(shared + "/new.xml");
    }
    // Only the group read bit is required of the lock file.
    EXPECT_TRUE(mode("shared/new.xml.lock") & 0040);
}

TEST_F(StoreTest, ReloadIfChangedSeesAnotherWriter)
{
    RecordStore a, b;
    openStore(a);
    openStore(b);
    // Nothing has changed since b opened, so no reload happens.
    EXPECT_FALSE(b.reloadIfChanged());
    add(a, {"A", "new", "", ""});
    a.applyUpdates();
    EXPECT_TRUE(b.reloadIfChanged());
    EXPECT_EQ(b.recordCount(), 1);
}

// Passes the folder, a tag and a record count to the helper. The caller owns the returned process.
QProcess* startWriter(const QString& folder, const QString& tag, int count)
{
    auto* p = new QProcess;
    p->setProgram(kBuildDir + "/tests/store_writer");
    p->setArguments({folder, tag, QString::number(count)});
    p->start();
    return p;
}

TEST_F(StoreTest, ConcurrentWriterProcessesKeepEveryRecord)
{
    // Each of the two writers adds 150 records tagged "one" or "two" with indices 0 to 149, so 300
    // in all.
    const int perWriter = 150;
    std::unique_ptr<QProcess> w1(startWriter(dir.path(), "one", perWriter));
    std::unique_ptr<QProcess> w2(startWriter(dir.path(), "two", perWriter));
    for (auto* w : {w1.get(), w2.get()}) {
        ASSERT_TRUE(w->waitForFinished(240000));
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().constData();
    }
    RecordStore s;
    openStore(s);
    QSet<QString> seen;
    // Keys join F1 and F2, here the tag and the index.
    for (const QStringList& r : all(s))
        seen.insert(r[0] + ":" + r[1]);
    // An exact count shows that no record was lost or written twice.
    EXPECT_EQ(s.recordCount(), 2 * perWriter);
    for (int i = 0; i < perWriter; ++i) {
        EXPECT_TRUE(seen.contains(QStringLiteral("one:%1").arg(i))) << i;
        EXPECT_TRUE(seen.contains(QStringLiteral("two:%1").arg(i))) << i;
    }
}

TEST_F(StoreTest, AKilledWriterLeavesEveryAcknowledgedRecord)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(path("items.xml"));
        std::unique_ptr<QProcess> w(startWriter(dir.path(), "w", 100000));
        ASSERT_TRUE(w->waitForStarted());
        // The kill point is random, between 20 and 79 acknowledged records, so each round stops
        // the writer at a different moment.
        const int killAfter = 20 + int(QRandomGenerator::global()->bounded(60));
        int acked = -1;
        QByteArray out;
        while (acked < killAfter && w->waitForReadyRead(30000)) {
            out += w->readAllStandardOutput();
            // The last piece after the split may be a half-received line, so only complete lines
            // are read. Each line is "ok N", and mid(3) takes N.
            const QList<QByteArray> lines = out.split('\n');
            for (const QByteArray& l : lines.mid(0, lines.size() - 1))
                acked = l.mid(3).toInt();
        }
        ::kill(pid_t(w->processId()), SIGKILL);
        // Output sent before the kill may still acknowledge higher numbers, so the maximum is
        // kept.
        w->waitForFinished();
        out += w->readAllStandardOutput();
        for (const QByteArray& l : out.split('\n'))
            if (l.startsWith("ok "))
                acked = std::max(acked, l.mid(3).toInt());
        ASSERT_GE(acked, killAfter);

        RecordStore s;
        // The store must open cleanly even though its writer died mid-write.
        ASSERT_NO_THROW(openStore(s));
        QSet<QString> seen;
        for (const QStringList& r : all(s))
            seen.insert(r[1]);
        // Records are numbered from 0 in F2, and every acknowledged number must be present.
        for (int i = 0; i <= acked; ++i)
            ASSERT_TRUE(seen.contains(QString::number(i))) << "record " << i << " of " << acked << " lost";
        // Only records the writer made, each once.
        EXPECT_LE(s.recordCount(), acked + 2);
        // Equal sizes mean no number appears twice.
        EXPECT_EQ(seen.size(), s.recordCount());
    }
}

} // namespace
