// The settings file: a write changes its one line and keeps every other byte,
// and a file reached through a link is written through it.
#include "platform/IniStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quillo;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT_TRUE failure in this void helper ends only the helper; the calling test goes on.
void put(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

TEST(IniStore, LinesAWriteDoesNotChangeKeepTheirBytes)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after; // once [LANG] VALUE is "fr.lng"
    };
    // Each expected result shows where the value lands. It is replaced in place with its spacing
    // and line ends kept, or appended to an existing empty [LANG] section. With no such section,
    // it is added at the end after a blank line.
    const QList<Case> cases = {
        {"Latin-1 comment and value", "; \xe9t\xe9\n[LANG]\nVALUE=\"de.lng\"\n[X]\nNAME=\"M\xfcller\"\n",
         "; \xe9t\xe9\n[LANG]\nVALUE=\"fr.lng\"\n[X]\nNAME=\"M\xfcller\"\n"},
        {"bytes that are no text", "[X]\nK=\"\xff\xfe\x80\"\n",
         "[X]\nK=\"\xff\xfe\x80\"\n\n[LANG]\nVALUE=\"fr.lng\"\n"},
        {"line ends of \\r\\n", "[LANG]\r\nVALUE = \"de.lng\"\r\nOTHER=1\r\n",
         "[LANG]\r\nVALUE = \"fr.lng\"\r\nOTHER=1\r\n"},
        {"UTF-8 stays UTF-8", "[X]\nK=\"\xe2\x82\xac\"\n[LANG]\n",
         "[X]\nK=\"\xe2\x82\xac\"\n[LANG]\nVALUE=\"fr.lng\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("QUILLO.INI");
        put(path, c.before);
        IniStore ini(path);
        ini.writeString("LANG", "VALUE", "fr.lng");
        EXPECT_EQ(bytes(path), c.after);
        EXPECT_EQ(ini.readString("LANG", "VALUE"), "fr.lng");
    }
}

TEST(IniStore, ALinkedSettingsFileIsWrittenThroughTheLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("dotfiles")));
    const QString target = dir.filePath("dotfiles/quillo.ini");
    const QString link = dir.filePath("config/QUILLO.INI");
    put(target, "[A]\nK=1\n");
    ASSERT_TRUE(QFile::link("../dotfiles/quillo.ini", link));

    // The expected bytes show integers written bare and strings quoted. The link must stay a link,
    // with no other file left beside it in config.
    IniStore ini(link);
    ini.writeInteger("A", "K", 2);
    ini.writeString("B", "S", "x");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytes(target), "[A]\nK=2\n\n[B]\nS=\"x\"\n");
    EXPECT_EQ(IniStore(target).readInteger("A", "K", 0), 2);
    EXPECT_TRUE(QDir(dir.filePath("config")).entryList(QDir::Files | QDir::Hidden).contains("QUILLO.INI"));
    EXPECT_EQ(QDir(dir.filePath("config")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
