// The parameter store operations behind GetParam, SetParam and DelParam.
#include "platform/ConsolePrompts.h"
#include "params/EncDLL.h"
#include "params/FieldText.h"
#include "tests/params/ParamFixture.h"

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quillo;
using namespace quillo::test;

namespace {

using ParamStore = ParamFixture;

// Builds the ciphertext a column should hold, so tests can check raw file columns without
// decrypting them. The owner column uses the prefix "*", and the name, value and type columns use
// the user name.
std::string enc(const QString& prefix, const QString& text)
{
    return EncryptField(prefix.toStdString(), text.toStdString());
}

TEST_F(ParamStore, WriteReadAndDeleteEncrypted)
{
    // One write is expected to call the list refresher once. The counter is bumped by the lambda
    // that SetUp installs.
    WriteParameter("site password", "p@ss w0rd");
    EXPECT_EQ(ReadParameter("site password"), "p@ss w0rd");
    EXPECT_EQ(refreshes, 1);

    // fileRecords opens its own RecordStore on the three files, so it sees what reached disk, with
    // no filter by user.
    const auto records = fileRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][0].toStdString(), enc("*", "ALICE"));
    EXPECT_EQ(records[0][1].toStdString(), enc("ALICE", "site password"));
    EXPECT_EQ(records[0][2].toStdString(), enc("ALICE", "p@ss w0rd"));
    EXPECT_EQ(records[0][3].toStdString(), enc("ALICE", "NOT_A_PW"));

    // Names match exactly: a different case finds nothing and yields an empty string.
    EXPECT_EQ(ReadParameter("Site Password"), ""); // exact and case-sensitive
    // Deleting a name that is not stored leaves the file alone and, as the next check shows, does
    // not call the refresher.
    DeleteParameter("nothing");
    EXPECT_EQ(refreshes, 1);
    DeleteParameter("site password");
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(ReadParameter("site password"), "");
    EXPECT_TRUE(fileRecords().isEmpty());
}

TEST_F(ParamStore, EachUserSeesOnlyOwnParameters)
{
    WriteParameter("mail", "alice-secret");
    asUser("BOB");
    // The two records share a name but not the owner column. Each user reads only the value stored
    // under their own name, and the file keeps both.
    EXPECT_EQ(ReadParameter("mail"), "");
    WriteParameter("mail", "bob-secret");
    EXPECT_EQ(ReadParameter("mail"), "bob-secret");
    asUser("ALICE");
    EXPECT_EQ(ReadParameter("mail"), "alice-secret");
    EXPECT_EQ(fileRecords().size(), 2);
}

TEST_F(ParamStore, SetParamReplacesTheFirstOfTwoAndAppendsUnhidden)
{
    addRecord("dup", "first", true);
    addRecord("other", "x", false);
    addRecord("dup", "second", false);
    // With two records of one name, a read returns the one that comes first in the file.
    EXPECT_EQ(ReadParameter("dup"), "first"); // the earlier record

    // Trace: the file holds dup/first, other/x, dup/second. The write removes dup/first and
    // appends dup/new as a plain record, although the record it replaced was hidden. That leaves
    // other, dup/second, dup/new, so a read now finds dup/second first.
    WriteParameter("dup", "new");
    const auto records = fileRecords();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0][2].toStdString(), enc("ALICE", "x"));
    EXPECT_EQ(records[1][2].toStdString(), enc("ALICE", "second"));
    EXPECT_EQ(records[2][2].toStdString(), enc("ALICE", "new"));
    EXPECT_EQ(records[2][3].toStdString(), enc("ALICE", "NOT_A_PW"));
    EXPECT_EQ(ReadParameter("dup"), "second");
}

TEST_F(ParamStore, NamesAreKeptAsTyped)
{
    // A trailing blank is part of the name, so "name" and "name " are different parameters.
    WriteParameter("name ", "with blank");
    EXPECT_EQ(ReadParameter("name"), "");
    EXPECT_EQ(ReadParameter("name "), "with blank");
    WriteParameter(QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xe2\x82\xac 5"));
    EXPECT_EQ(ReadParameter(QString::fromUtf8("caf\xc3\xa9")), QString::fromUtf8("\xe2\x82\xac 5"));
}

TEST_F(ParamStore, DeletingAUsersParametersKeepsTheOthersAndTheFilter)
{
    WriteParameter("a1", "1");
    WriteParameter("a2", "2");
    asUser("BOB");
    WriteParameter("b1", "1");
    WriteParameter("b2", "2");
    asUser("ALICE");
    const QString filter = DataModule2().ClientDataSet1.filter();
    // The user is given in lower case, yet BOB's two records are removed. The filter on the
    // editor's data set is put back as it was.
    DeleteUserParameters("bob");
    EXPECT_EQ(DataModule2().ClientDataSet1.filter(), filter);
    EXPECT_EQ(ReadParameter("a2"), "2");
    const auto records = fileRecords();
    ASSERT_EQ(records.size(), 2);
    for (const auto& r : records)
        EXPECT_EQ(r[0].toStdString(), enc("*", "ALICE"));
}

TEST_F(ParamStore, AParameterWrittenByAnotherProcessIsFound)
{
    // The first read misses. A record added afterwards by a separate RecordStore must still be
    // found, so reads see changes made outside this data module.
    EXPECT_EQ(ReadParameter("late"), "");
    RecordStore other;
    other.setFiles(DataDir + "param.nbi", DataDir + "paramDp.xtr", DataDir + "paramXl.xtr");
    other.open();
    other.append();
    other.setFieldValue("F1", OwnerTag("ALICE"));
    other.setFieldValue("F2", EncodeParamText("late"));
    other.setFieldValue("F3", EncodeParamText("arrived"));
    other.setFieldValue("F4", EncryptText("ALICE", kPlainType));
    other.post();
    other.applyUpdates();
    EXPECT_EQ(ReadParameter("late"), "arrived");
    // The write keeps the other store's record: two records remain.
    WriteParameter("mine", "too"); // merged, not written over
    EXPECT_EQ(fileRecords().size(), 2);
}

TEST_F(ParamStore, WriterProcessesOfTheSameNamesLeaveOneRecordPerName)
{
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("name %1").arg(i);
    // Four writer processes each write all ten names in ten rounds, with values "TAG:ROUND", at
    // the same time on the same files.
    const int rounds = 10;
    const QStringList tags = {"a", "b", "c", "d"};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& tag : tags) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(kBuildDir + "/tests/param_writer",
                              QStringList {DataDir, "ALICE", tag, QString::number(rounds)} + names);
    }
    for (const auto& w : writers) {
        ASSERT_TRUE(w->waitForFinished(240000));
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().constData();
        EXPECT_EQ(w->readAllStandardOutput(), "done\n");
    }

    const auto records = fileRecords();
    // However the writes interleave, the file must end with exactly one record per name.
    EXPECT_EQ(records.size(), names.size());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const std::string encoded = enc("ALICE", name);
        EXPECT_EQ(std::count_if(records.cbegin(), records.cend(),
                                [&](const QStringList& r) { return r[1].toStdString() == encoded; }),
                  1);
        // The last write of a name is one writer's last round.
        const QString value = ReadParameter(name);
        // With rounds = 10 the surviving value ends in ":9". Its first character is the tag of
        // whichever writer wrote last, e.g. "c:9".
        EXPECT_TRUE(value.endsWith(QStringLiteral(":%1").arg(rounds - 1)) && tags.contains(value.left(1)))
            << value.toStdString();
        WriteParameter(name, "set last");
        EXPECT_EQ(ReadParameter(name), "set last");
    }
    EXPECT_EQ(fileRecords().size(), names.size());
}

TEST_F(ParamStore, CustomAndDoubleModesEncodeNameAndValueOnly)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        EncryptionMode = mode;
        const QString name = QStringLiteral("n%1").arg(mode);
        WriteParameter(name, "value");
        EXPECT_EQ(ReadParameter(name), "value");
        const auto r = fileRecords().last();
        // Mode 1 runs the custom library over the plain value. Mode 2 runs it over the value
        // already encrypted with the user prefix.
        const std::string inner = mode == 1 ? std::string("value") : enc("ALICE", "value");
        EXPECT_EQ(r[2].toStdString(), CustomEncryptField(kCustomProgramName, kCustomLibraryName, inner));
        // The type and owner columns keep the standard encryption whatever the mode.
        EXPECT_EQ(r[3].toStdString(), enc("ALICE", "NOT_A_PW")); // never by the mode
        EXPECT_EQ(r[0].toStdString(), enc("*", "ALICE"));
    }
    EncryptionMode = 0;
    // A value written in mode 1 is not found when reading in mode 0.
    EXPECT_EQ(ReadParameter("n1"), ""); // stored for another mode
}

// Sends console prompts to stderr, the stream whose text EXPECT_EXIT matches against its regex.
class StderrPrompts : public ConsolePrompts {
public:
    StderrPrompts() : ConsolePrompts(stderr) { }
};

TEST_F(ParamStore, AMissingStoreEndsTheProgram)
{
    // The threadsafe style runs the death test in a newly started copy of the test binary rather
    // than a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QFile::remove(DataDir + "param.nbi");
    EXPECT_EXIT(
        {
            StderrPrompts console;
            PromptsScope s(console);
            ReadParameter("x");
        },
        ::testing::ExitedWithCode(1), "Error: Cannot access Parameters Database!");
    // After the failed read the store file is still absent.
    EXPECT_FALSE(QFile::exists(DataDir + "param.nbi")); // no empty store made
}

TEST_F(ParamStore, AnUnreadableStoreEndsTheProgramAndIsKept)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QFile f(DataDir + "param.nbi");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<params><param owner=");
    f.close();
    EXPECT_EXIT(
        {
            StderrPrompts console;
            PromptsScope s(console);
            WriteParameter("x", "y");
        },
        ::testing::ExitedWithCode(1),
        "Cannot access Parameters Database!\nThe store file .*param.nbi\" cannot be read");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The unreadable file is left byte for byte as it was.
    EXPECT_EQ(f.readAll(), "<params><param owner=");
}

} // namespace
