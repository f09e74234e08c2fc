// What a data folder of its own receives from the shipped one: never a user's
// record, and no store an existing folder has lost.
#include "DataFolder.h"
#include "RecordStore.h"
#include "TestDataFolder.h"

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::test;

namespace {

// A missing or unreadable file gives an empty array.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the parameter store from its three files in dataDir and counts its records.
int paramRecords(const QString& dataDir)
{
    RecordStore s;
    s.setFiles(dataDir + "param.nbi", dataDir + "paramDp.xtr", dataDir + "paramXl.xtr");
    s.open();
    return s.recordCount();
}

class DataFolderTest : public ::testing::Test {
protected:
    // One DEMO record in the shipped param.nbi makes any copying of records show up in the tests.
    void SetUp() override
    {
        ASSERT_TRUE(shipped.isValid());
        ASSERT_TRUE(dir.isValid());
        // The program's own folder once it is in use: its stores hold records.
        QFile f(shipped.data() + "param.nbi");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<params><param owner=\"DEMO\" name=\"site\" value=\"secret\" type=\"T\"/></params>\n");
        f.close();
        ASSERT_EQ(paramRecords(shipped.data()), 1);
    }

    DataFolder shipped;
    QTemporaryDir dir;
};

TEST_F(DataFolderTest, ANewFolderGetsAnEmptyParameterStore)
{
    // Two targets: a path that does not exist yet and an existing empty folder; only the second is
    // made here.
    for (const QString& data : {dir.filePath("new/Data/"), dir.filePath("empty/")}) {
        SCOPED_TRACE(data.toStdString());
        if (data.endsWith("empty/")) {
            ASSERT_TRUE(QDir().mkpath(data));
        }
        PrepareDataFolder(data, shipped.data());
        // The layouts and the template are copied byte for byte, while the parameter store comes
        // with no records.
        for (const char* name : {"paramDp.xtr", "paramXl.xtr", "CtrlsXl.xtr", "_Generic/Template.nbs"})
            EXPECT_EQ(bytes(data + name), bytes(shipped.data() + name)) << name;
        EXPECT_EQ(paramRecords(data), 0);
        EXPECT_FALSE(bytes(data + "param.nbi").contains("DEMO"));
        EXPECT_FALSE(QFile::exists(data + "DEMOADMIN"));
        EXPECT_FALSE(QFile::exists(data + "ctrls.nbi"));
    }
}

// With ctrls.nbi present the folder counts as in use: the lost param.nbi is not recreated, the
// lost layout is, and ctrls.nbi keeps its bytes.
TEST_F(DataFolderTest, AFolderInUseThatLostItsParameterStoreDoesNotGetOne)
{
    const QString data = dir.filePath("Data/");
    PrepareDataFolder(data, shipped.data());
    QFile users(data + "ctrls.nbi");
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("<ctrls/>\n");
    users.close();
    ASSERT_TRUE(QFile::remove(data + "param.nbi"));
    ASSERT_TRUE(QFile::remove(data + "LinksXl.xtr"));

    PrepareDataFolder(data, shipped.data());
    EXPECT_FALSE(QFile::exists(data + "param.nbi"));
    EXPECT_TRUE(QFile::exists(data + "LinksXl.xtr")); // a layout carries no records
    EXPECT_EQ(bytes(data + "ctrls.nbi"), "<ctrls/>\n");
}

} // namespace
