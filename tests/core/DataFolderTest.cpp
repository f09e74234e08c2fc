// What a data folder of its own receives from the shipped one: never a user's
// record, and no store an existing folder has lost.
#include "core/DataFolder.h"
#include "platform/RecordStore.h"
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::test;

namespace {

QByteArray bytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, so two missing files compare equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens a RecordStore on param.nbi and its two .xtr files in dataDir and returns its record count.
int paramRecords(const QString& dataDir)
{
    RecordStore s;
    s.setFiles(dataDir + "param.nbi", dataDir + "paramDp.xtr", dataDir + "paramXl.xtr");
    s.open();
    return s.recordCount();
}

class DataFolderTest : public ::testing::Test {
protected:
    // Puts one record owned by DEMO in the shipped param.nbi, so that a copied record would show,
    // and checks that the store reads it.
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
    // Tried on a folder that does not exist yet and on one that exists but is empty.
    for (const QString& data : {dir.filePath("new/Data/"), dir.filePath("empty/")}) {
        SCOPED_TRACE(data.toStdString());
        if (data.endsWith("empty/")) {
            ASSERT_TRUE(QDir().mkpath(data));
        }
        PrepareDataFolder(data, shipped.data());
        // The layout files and the template must match the shipped ones byte for byte, while the
        // parameter store must start with no records and no DEMO text, and the DEMOADMIN folder
        // and ctrls.nbi must not be copied.
        for (const char* name : {"paramDp.xtr", "paramXl.xtr", "CtrlsXl.xtr", "_Generic/Template.nbs"})
            EXPECT_EQ(bytes(data + name), bytes(shipped.data() + name)) << name;
        EXPECT_EQ(paramRecords(data), 0);
        EXPECT_FALSE(bytes(data + "param.nbi").contains("DEMO"));
        EXPECT_FALSE(QFile::exists(data + "DEMOADMIN"));
        EXPECT_FALSE(QFile::exists(data + "ctrls.nbi"));
    }
}

TEST_F(DataFolderTest, AFolderInUseThatLostItsParameterStoreDoesNotGetOne)
{
    const QString data = dir.filePath("Data/");
    // Writing ctrls.nbi makes the folder one in use. After it loses param.nbi and LinksXl.xtr, a
    // new prepare must restore only LinksXl.xtr and leave ctrls.nbi as it was.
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

TEST_F(DataFolderTest, TheDemoUsersFolderStartsWithTheShippedScripts)
{
    const QString data = dir.filePath("Data/");
    PrepareDataFolder(data, shipped.data());
    ASSERT_TRUE(QDir().mkpath(data + "DEMOADMIN"));
    QFile own(data + "DEMOADMIN/DemoTable.nbs");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();

    // DEMOADMIN gets the shipped scripts it lacks, its own DemoTable.nbs is kept, and ALICE gets
    // no folder at all.
    SeedUserFolder(data, "DEMOADMIN", shipped.data());
    SeedUserFolder(data, "ALICE", shipped.data());
    for (const char* name : {"DemoLogin.nbl", "DemoSearch.nbs"})
        EXPECT_EQ(bytes(data + "DEMOADMIN/" + name), bytes(shipped.data() + "DEMOADMIN/" + name)) << name;
    EXPECT_EQ(bytes(data + "DEMOADMIN/DemoTable.nbs"), "mine"); // nothing is replaced
    EXPECT_FALSE(QFile::exists(data + "ALICE"));
    // The shipped folder itself is not copied into.
    SeedUserFolder(shipped.data(), "DEMOADMIN", shipped.data());
    // Seeding the shipped folder from itself must leave its DEMOADMIN folder with the same three
    // files.
    EXPECT_EQ(QDir(shipped.data() + "DEMOADMIN").entryList(QDir::Files).size(), 3);
}

void writeFile(const QString& path, const QByteArray& text)
{
    // Creates the parent folders first, so callers can name files in folders that do not exist
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

TEST(DataFolderChoice, EnvironmentThenBuildFolderThenSharedFolderThenXdgDataHome)
{
    QTemporaryDir etc;
    const QString absolute = etc.filePath("absolute.conf"), relative = etc.filePath("relative.conf"),
                  blank = etc.filePath("blank.conf"), other = etc.filePath("other.conf");
    writeFile(absolute, "[Data]\nFolder=/srv/quillo/Data\n");
    writeFile(relative, "[Data]\nFolder = shared \n");
    writeFile(blank, "[Data]\nFolder=\n");
    writeFile(other, "[Login]\nFolder=/elsewhere\n");
    struct Case {
        DataDirSources sources;
        QString chosen;
    };
    // A non-empty environment value wins and gets a trailing slash. Otherwise, with the flag
    // false, the binary folder's Data is chosen even though a settings file is given. With it
    // true, the settings file's Data/Folder is used: trimmed, and resolved against the settings
    // file's own folder when relative, so "shared" gives etc/shared/. A blank value, a Folder in
    // another section, or no settings file falls back to quillo/Data/ under the data home.
    const Case cases[] = {
        {{"/env/data", false, "/build/bin/", absolute, "/home/u/.local/share"}, "/env/data/"},
        {{"/env/data/", true, "/usr/bin/", absolute, "/home/u/.local/share"}, "/env/data/"},
        {{"", false, "/build/bin/", absolute, "/home/u/.local/share"}, "/build/bin/Data/"}, // no settings file there
        {{"", true, "/usr/bin/", absolute, "/home/u/.local/share"}, "/srv/quillo/Data/"},
        {{"", true, "/usr/bin/", relative, "/home/u/.local/share"}, etc.filePath("shared") + "/"},
        {{"", true, "/usr/bin/", blank, "/home/u/.local/share"}, "/home/u/.local/share/quillo/Data/"},
        {{"", true, "/usr/bin/", other, "/home/u/.local/share"}, "/home/u/.local/share/quillo/Data/"},
        {{"", true, "/usr/bin/", "", "/home/u/.local/share"}, "/home/u/.local/share/quillo/Data/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.sources.environment + " " + c.sources.settingsFile).toStdString());
        EXPECT_EQ(ChooseDataDir(c.sources), c.chosen);
    }
}

TEST(DataFolderChoice, TheSystemSettingsFileIsTheFirstOfXdgConfigDirs)
{
    QTemporaryDir dirs;
    const QString first = dirs.filePath("a"), second = dirs.filePath("b"), third = dirs.filePath("c");
    // The first folder has quillo/ but no quillo.conf, so the second folder's file is chosen over
    // the third's.
    writeFile(second + "/quillo/quillo.conf", "[Data]\n");
    writeFile(third + "/quillo/quillo.conf", "[Data]\n");
    QDir().mkpath(first + "/quillo");
    const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", (first + ":" + second + ":" + third).toUtf8());
    EXPECT_EQ(SystemSettingsFile(), second + "/quillo/quillo.conf");
    qputenv("XDG_CONFIG_DIRS", first.toUtf8());
    // With only the first folder listed, no file is found and the result is empty.
    EXPECT_EQ(SystemSettingsFile(), "");
    // Restores the caller's XDG_CONFIG_DIRS so later tests see it unchanged.
    qputenv("XDG_CONFIG_DIRS", saved);
}

} // namespace
