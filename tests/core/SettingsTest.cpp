// The settings store and the shared helpers.
#include "functions/BrowserConfig.h"
#include "params/EncDLL.h"
#include "core/Manual.h"
#include "platform/ProgramStart.h"
#include "tests/support/ScriptedPrompts.h"
#include "core/Settings.h"
#include "core/UrlText.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

using namespace quillo;

namespace {

// Each test gets its own QTemporaryDir. SetUp points QUILLO_CONFIG_DIR at its "config" subfolder
// and HOME at its root, so the settings file, the Maildir and calendar lookups and the browser
// profile all land inside it and vanish with the fixture.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("QUILLO_CONFIG_DIR", dir.filePath("config").toUtf8());
        qputenv("HOME", dir.path().toUtf8());
        qunsetenv("XDG_DATA_HOME");
    }

    // Returns the whole settings file as UTF-8. It returns an empty string when the file cannot be
    // opened, as before any save, so a contains() check then fails rather than the test crashing.
    QString iniText() const
    {
        QFile f(SettingsFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Replaces the settings file with the given text. The config folder is made first because a
    // fresh temporary folder lacks it. A failed ASSERT here returns only from this helper, not
    // from the calling test.
    void writeIni(const QString& text)
    {
        QDir().mkpath(dir.filePath("config"));
        QFile f(SettingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // The file is closed before its permissions are set, so its whole text is on disk before the
    // script can be run.
    void writeExecutable(const QString& path, const QString& script)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir dir;
};

TEST_F(SettingsTest, EmptyStoreGivesTheDefaults)
{
    const FormPlacement p = LoadFormPlacement();
    EXPECT_EQ(p.top, 139);
    EXPECT_EQ(p.left, 5);
    EXPECT_EQ(p.width, 600);
    EXPECT_EQ(p.height, 400);
    EXPECT_EQ(LoadCommandLineExecTime(), 2000);
    EXPECT_EQ(LoadEncryptionMode(), 0);
    LoadLanguageSetting();
    EXPECT_EQ(LanguageFile, "");
    LoadOutlookSettings();
    EXPECT_EQ(OutlookUpcomingDays, 0);
    EXPECT_EQ(OutlookRecentDays, 0);
    EXPECT_FALSE(OutlookAtStartup);
    EXPECT_FALSE(QFile::exists(SettingsFilePath())); // reading creates nothing
}

TEST_F(SettingsTest, IntegerStoredAsStringIsReadAndStaysAString)
{
    writeIni("[FORMSIZE]\nWIDTH=\"800\"\n");
    EXPECT_EQ(LoadFormPlacement().width, 800);
    // Saving keeps the quoted form for a key that was stored quoted, so WIDTH becomes "900", while
    // HEIGHT, absent before, is written bare as 500.
    SaveFormPlacement({10, 20, 900, 500});
    EXPECT_TRUE(iniText().contains("WIDTH=\"900\"")) << iniText().toStdString();
    EXPECT_TRUE(iniText().contains("HEIGHT=500")) << iniText().toStdString();
    const FormPlacement p = LoadFormPlacement();
    EXPECT_EQ(p.top, 10);
    EXPECT_EQ(p.width, 900);
    EXPECT_EQ(QFileInfo(SettingsFilePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(SettingsTest, ValuesAndTheirTypes)
{
    struct Case {
        const char* stored;
        bool startup;
        int width;
    };
    // The first line of each case goes under a section written "[outlook]" in lower case, the
    // second under [FORMSIZE]. The loaders still find both, so section names are matched without
    // regard to case too.
    const Case cases[] = {
        {"STARTUP=\"1\"\nWIDTH=\"abc\"", true, 600}, // non-number falls back to the default
        {"STARTUP=\"0\"\nWIDTH= 640 ", false, 640},
        {"STARTUP=7\nwidth=\"  700\"", true, 700}, // any non-zero is true; names ignore case
        {"", false, 600},
    };
    for (const auto& c : cases) {
        // section('\n', 0, 0) takes the first line and section('\n', 1, 1) the second. The empty
        // case gives two empty sections, so both values fall back to false and 600.
        writeIni(QStringLiteral("[outlook]\n%1\n[FORMSIZE]\n%2\n")
                     .arg(QString::fromLatin1(c.stored).section('\n', 0, 0),
                          QString::fromLatin1(c.stored).section('\n', 1, 1)));
        LoadOutlookSettings();
        EXPECT_EQ(OutlookAtStartup, c.startup) << c.stored;
        EXPECT_EQ(LoadFormPlacement().width, c.width) << c.stored;
    }
}

TEST_F(SettingsTest, WritingKeepsEverythingElse)
{
    // A hand-written comment line and an unknown [CUSTOM] section must survive the saves below,
    // and the text must still begin with them.
    writeIni("; written by hand\n[LANG]\nVALUE=\"de.lng\"\n\n[CUSTOM]\nthing = keep me\n");
    LanguageFile = "fr \"quoted\".lng";
    SaveLanguageSetting();
    ASSERT_TRUE(SaveOutlookSettings(3, 4, true));
    const QString text = iniText();
    EXPECT_TRUE(text.startsWith("; written by hand\n[LANG]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("thing = keep me")) << text.toStdString();
    LanguageFile.clear();
    LoadLanguageSetting();
    EXPECT_EQ(LanguageFile, "fr \"quoted\".lng");
    // The outlook section is added with these exact key names, the day counts bare and STARTUP
    // quoted.
    EXPECT_TRUE(text.contains("[OUTLOOK]\nUPCOMING DAYS=3\nRECENT DAY=4\nSTARTUP=\"1\"\n")) << text.toStdString();

    // A negative day count makes the save return false and leaves the stored 3 and true in place,
    // as the reload shows.
    EXPECT_FALSE(SaveOutlookSettings(-1, 4, false)); // nothing written for negative days
    LoadOutlookSettings();
    EXPECT_EQ(OutlookUpcomingDays, 3);
    EXPECT_TRUE(OutlookAtStartup);
}

TEST_F(SettingsTest, EncryptionModeIsStoredEncrypted)
{
    SaveEncryptionMode(2);
    // The saved value must not appear as plain text, yet loading decrypts it back to 2.
    // InitGlobalModule copies it into the global EncryptionMode.
    EXPECT_FALSE(iniText().contains("SETTING=2"));
    EXPECT_EQ(LoadEncryptionMode(), 2);
    InitGlobalModule();
    EXPECT_EQ(EncryptionMode, 2);

    SettingsStore().writeString("PARAM", "SETTING", "   ");
    EXPECT_EQ(LoadEncryptionMode(), 0);
    SettingsStore().writeString("PARAM", "SETTING", QString::fromStdString(EncryptField("*", "two")));
    EXPECT_EQ(LoadEncryptionMode(), 0); // not a number after decryption
}

TEST_F(SettingsTest, ConcurrentWritersLoseNothing)
{
    // Each thread writes 40 keys to its own section, and every key of both must be there
    // afterwards. So one writer's save must not drop what the other wrote in the meantime.
    const auto writer = [](const QString& section) {
        for (int i = 0; i < 40; ++i)
            SettingsStore().writeInteger(section, QStringLiteral("K%1").arg(i), i);
    };
    std::thread a(writer, QStringLiteral("A"));
    std::thread b(writer, QStringLiteral("B"));
    a.join();
    b.join();
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(SettingsStore().readInteger("A", QStringLiteral("K%1").arg(i), -1), i);
        EXPECT_EQ(SettingsStore().readInteger("B", QStringLiteral("K%1").arg(i), -1), i);
    }
}

TEST_F(SettingsTest, OutlookInstalledLooksForCalendarOrMaildir)
{
    EXPECT_FALSE(OutlookInstalled());
    QDir(dir.path()).mkpath("Maildir/cur");
    EXPECT_TRUE(OutlookInstalled());
    QDir(dir.filePath("Maildir")).removeRecursively();

    const QString ics = dir.filePath("cal.ics");
    SettingsStore().writeString("OUTLOOK", "CALENDAR", ics);
    // A configured calendar counts only once it exists, first as a file, then as a folder, here
    // made with a work subfolder inside.
    EXPECT_FALSE(OutlookInstalled());
    QFile f(ics);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCALENDAR\nEND:VCALENDAR\n");
    f.close();
    EXPECT_TRUE(OutlookInstalled());

    // A folder tree of calendars, as sync programs write them, counts too.
    SettingsStore().writeString("OUTLOOK", "CALENDAR", dir.filePath("calendars"));
    EXPECT_FALSE(OutlookInstalled());
    QDir(dir.path()).mkpath("calendars/work");
    EXPECT_TRUE(OutlookInstalled());
}

TEST_F(SettingsTest, MailSyncCommandAndItsTimeOut)
{
    EXPECT_TRUE(LoadMailSources().syncCommand.isEmpty());
    EXPECT_EQ(LoadMailSources().syncTimeout, 60);
    SettingsStore().writeString("OUTLOOK", "SYNC COMMAND", " mbsync -a ");
    SettingsStore().writeInteger("OUTLOOK", "SYNC TIMEOUT", 15);
    EXPECT_EQ(LoadMailSources().syncCommand, "mbsync -a");
    EXPECT_EQ(LoadMailSources().syncTimeout, 15);
}

TEST_F(SettingsTest, OpenInNewBrowserStartsTheConfiguredBrowser)
{
    const QString log = dir.filePath("args.txt");
    const QString fake = dir.filePath("fake-browser");
    // Written aside and moved in place, so the file is whole once it shows.
    writeExecutable(fake, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(log));
    SettingsStore().writeString("BROWSER", "BINARY", fake);
    SettingsStore().writeInteger("BROWSER", "PORT", 9333);
    ASSERT_TRUE(script::OpenInNewBrowser("http://127.0.0.1/help"));
    // The fake browser may still be running when OpenInNewBrowser returns, so the test waits up to
    // 200 × 10 ms, two seconds, for the log to appear.
    for (int i = 0; i < 200 && !QFile::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(args.contains("--remote-debugging-port=9333"));
    EXPECT_TRUE(args.contains("--user-data-dir=" + dir.filePath("config") + "/chromium-profile"));
    ASSERT_GE(args.size(), 2);
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList {"--new-window", "http://127.0.0.1/help"}));
}

TEST_F(SettingsTest, OpenManualMessages)
{
    ScriptedPrompts answers;
    PromptsScope scope(answers);
    const QString folder = dir.filePath("prog");
    QDir().mkpath(folder);

    OpenManual(folder);
    // The folder holds no PDF, so exactly one message names the full path where the manual was
    // expected.
    EXPECT_EQ(answers.texts(), QStringList {"Cannot locate " + folder + "/Quillo User's Manual.pdf"});
    // What a viewer's absence says: HelpOffersTheHtmlManualWithoutAPdfViewer.
}

// The documentation beside the program (a build folder) or in share/doc/quillo
// of the prefix the program is installed in.
TEST_F(SettingsTest, DocumentationIsFoundWhereTheProgramIsInstalled)
{
    struct Layout {
        const char* program;
        const char* manual; // folder of the manual, "" for none
        const char* found;
    };
    // Worked cases: a manual beside the program is found there. Otherwise share/doc/quillo under
    // the prefix above bin or lib/quillo is used, so opt/q/lib/quillo gives
    // opt/q/share/doc/quillo. With neither, the program folder itself is returned, and a manual in
    // another doc folder is ignored.
    const Layout layouts[] = {
        {"build/bin", "build/bin", "build/bin/"},
        {"build/bin", "build/share/doc/quillo", "build/share/doc/quillo/"},
        {"usr/bin", "usr/share/doc/quillo", "usr/share/doc/quillo/"},
        {"opt/q/lib/quillo", "opt/q/share/doc/quillo", "opt/q/share/doc/quillo/"},
        {"usr/local/bin", "", "usr/local/bin/"},
        {"usr/lib/quillo", "usr/share/doc/other", "usr/lib/quillo/"},
    };
    for (const Layout& l : layouts) {
        QTemporaryDir root;
        const QString base = root.path() + "/";
        QDir().mkpath(base + l.program);
        // An empty manual string means no manual is made. The PDF is created empty, since only its
        // presence is looked for.
        if (*l.manual) {
            QDir().mkpath(base + l.manual);
            QFile f(base + l.manual + "/Quillo User's Manual.pdf");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(DocumentationDir(base + l.program), base + l.found) << l.program << " " << l.manual;
    }
}

TEST(Helpers, Addresses)
{
    EXPECT_TRUE(IsWebAddress("see wWw.example.org"));
    EXPECT_TRUE(IsWebAddress("HtTpS://x"));
    EXPECT_FALSE(IsWebAddress("ftp://example.org"));

    struct Case {
        const char* address;
        const char* folder;
        const char* extension;
        const char* withoutLast;
    };
    const Case cases[] = {
        {"http://h/a/page.html", "http://h/a/", "html", "http://h/a/"},
        {"http://h/a/dir", "http://h/a/dir/", "", "http://h/a/"},
        {"http://www.h.org/dir", "http://www.h.org/dir/", "org/dir", "http://www.h.org/"},
        {"http://h/a/s.cgi?x=1/y", "http://h/a/s.cgi?x=1/y/", "cgi?x=1/y", "http://h/a/s.cgi?x=1/"},
        {"http://h/find?q=a.b", "http://h/", "b", "http://h/find?"},
        {"plain", "", "", "plain"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlFolder(c.address), c.folder) << c.address;
        EXPECT_EQ(UrlExtension(c.address), c.extension) << c.address;
        EXPECT_EQ(UrlWithoutLastPart(c.address), c.withoutLast) << c.address;
    }
    EXPECT_EQ(DoubleQuotes("it's 'x'"), "it''s ''x''");
}

TEST(Helpers, ProgramStartErrors)
{
    EXPECT_EQ(ProgramStartErrorText(0), "The system is out of memory or resources. ");
    EXPECT_EQ(ProgramStartErrorText(2), "The specified file was not found. ");
    EXPECT_EQ(ProgramStartErrorText(3), "The specified path was not found. ");
    EXPECT_EQ(ProgramStartErrorText(11), "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image). ");
    EXPECT_EQ(ProgramStartErrorText(5), "");

    // ENOENT maps to 2 when the name has no folder or its folder exists (/tmp), and to 3 when the
    // folder is missing. ENOEXEC gives 11 and ENOMEM 0.
    EXPECT_EQ(ProgramStartErrorCode(ENOENT, "missing-program"), 2);
    EXPECT_EQ(ProgramStartErrorCode(ENOENT, "/no/such/folder/prog"), 3);
    EXPECT_EQ(ProgramStartErrorCode(ENOENT, "/tmp/prog"), 2);
    EXPECT_EQ(ProgramStartErrorCode(ENOEXEC, "/tmp/prog"), 11);
    EXPECT_EQ(ProgramStartErrorCode(ENOMEM, "x"), 0);
}

} // namespace
