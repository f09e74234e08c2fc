// The quillo program run as a user runs it unattended: provisioning users with
// --add-user and logging in from the command line with --headless.
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

using namespace quillo::test;

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class QuilloProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_EQ(quillo({"--add-user", "alice", "--password", "secret1", "--admin", "--full-name", "Alice Smith",
                          "--home-page", "http://127.0.0.1/"})
                      .out,
                  "Information: User ALICE added as administrator.\n");
    }

    Outcome quillo(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLO_DATA_DIR", dataDir.isEmpty() ? folder.data() : dataDir);
        env.insert("QUILLO_CONFIG_DIR", folder.config());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (!platform.isEmpty())
            env.insert("QT_QPA_PLATFORM", platform);
        p.setProcessEnvironment(env);
        p.start(kBuildDir + "/bin/quillo", args);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    DataFolder folder;
    QString platform; // QT_QPA_PLATFORM of the runs; none by default
    QString dataDir;  // QUILLO_DATA_DIR of the runs when not the fixture's folder
};

const QString kLoggedIn = "Information: Logged in as ALICE (Alice Smith).\n";
const QString kInvalid = "Error: The User Name and Password you entered is not valid. Terminating...\n";

TEST_F(QuilloProgram, CommandLineLogins)
{
    QDir().mkpath(folder.data() + "ALICE/sub");
    // Scripts that end at once: a headless run then ends with the script.
    for (const QString& name : {QString("ALICE/sub/Login.nbs"), QString("ALICE/Search.nbs")}) {
        QFile script(folder.data() + name);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("program a; begin QuilloScriptEnd; end.");
    }
    struct Case {
        QStringList args;
        int status;
        QString out;
    };
    const QString missing = folder.data();
    const QString ran = "Compiling...\nCompiled successfully\nSuccessfully executed\n";
    const Case cases[] = {
        {{"--headless", "/login", "alice", "/password", "secret1"}, 0, kLoggedIn},
        {{"--headless", "/LOGIN", "Alice", "/PASSWORD", "  secret1  "}, 0, kLoggedIn}, // trimmed from the command line
        {{"--headless", "/LOGIN", "alice", "/PASSWORD", "Secret1"}, 1, kInvalid},      // case-sensitive
        {{"--headless", "/LOGIN", "nobody", "/PASSWORD", "secret1"}, 1, kInvalid},
        {{"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "/sub/Login.nbs"}, 0, ran},
        {{"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "Search.nbs"}, 0, ran},
        {{"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "\\sub\\Login.nbs"}, 0, ran},
        {{"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "/sub/Nothing.nbs"},
         1,
         "Error: Commandline Script " + missing + "ALICE/sub/Nothing.nbs does not exist.\n"},
        {{"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "nothing.nbs"},
         1,
         "Error: Commandline Script " + missing + "ALICE/nothing.nbs does not exist.\n"},
        {{"--headless", "--login", "alice", "--password=secret1"}, 0, kLoggedIn},
        {{"--login=alice", "/PASSWORD", "secret1", "--headless", "--script", "/sub/Login.nbs", "--autoclose"}, 0, ran},
        {{"--headless", "/LOGIN", "alice"},
         1,
         "Quillo Login: no login window in a headless run; give /LOGIN and /PASSWORD.\n"},
        // No display at all runs headless too.
        {{"/LOGIN", "alice", "/PASSWORD", "secret1"}, 0, kLoggedIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = quillo(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.toStdString(), c.out.toStdString());
    }
    // So does a display nobody sees.
    platform = "offscreen";
    EXPECT_EQ(quillo({"/LOGIN", "alice", "/PASSWORD", "secret1"}).out, kLoggedIn);
}

// The password from a private file or standard input, never from the process
// list; a file others may read is a usage error (64) before any login.
TEST_F(QuilloProgram, PasswordFromAFileOrStandardInput)
{
    QTemporaryDir dir;
    const auto file = [&](const QString& name, const QByteArray& content, QFile::Permissions mode) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        EXPECT_TRUE(f.setPermissions(mode));
        return f.fileName();
    };
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const QString rw = file("rw", "secret1\n", owner);
    const QString ro = file("ro", "secret1", QFile::ReadOwner);
    const QString wrong = file("wrong", "Secret1\n", owner);
    const QString group = file("group", "secret1\n", owner | QFile::ReadGroup);
    const QString world = file("world", "secret1\n", owner | QFile::ReadOther);
    const QString refused = " can be read or changed by others";
    const QString oneWay = "quillo: give the password one way only: --password-file, --password-stdin or /PASSWORD\n";
    struct Case {
        QStringList args;
        QByteArray input;
        int status;
        QString out, err;
    };
    const Case cases[] = {
        {{"--headless", "--password-file", rw, "/LOGIN", "alice"}, {}, 0, kLoggedIn, {}},
        {{"--headless", "/LOGIN", "alice", "--password-file", ro}, {}, 0, kLoggedIn, {}},
        {{"--headless", "--password-stdin", "/LOGIN", "alice"}, "secret1\nmore\n", 0, kLoggedIn, {}},
        {{"--headless", "--password-file", wrong, "/LOGIN", "alice"}, {}, 1, kInvalid, {}},
        {{"--headless", "--password-stdin", "/LOGIN", "alice"}, "Secret1", 1, kInvalid, {}},
        {{"--headless", "--password-file", group, "/LOGIN", "alice"}, {}, 64, {}, refused + " (mode 0640)"},
        {{"--headless", "--password-file", world, "/LOGIN", "alice"}, {}, 64, {}, refused + " (mode 0604)"},
        {{"--headless", "--password-file", dir.filePath("none"), "/LOGIN", "alice"}, {}, 64, {}, "cannot open"},
        {{"--headless", "--password-stdin", "/LOGIN", "alice"}, "", 64, {}, "no password on the first line"},
        {{"--headless", "--password-stdin", "/LOGIN", "alice", "/PASSWORD", "secret1"}, "secret1\n", 64, {}, oneWay},
        {{"--headless", "--password-file", rw, "--password-stdin", "/LOGIN", "alice"}, "secret1\n", 64, {}, oneWay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = quillo(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // Qt may warn on standard error too; the program's own lines start with its name.
        const QStringList said = r.err.split('\n').filter(QRegularExpression("^quillo: "));
        if (c.err.isEmpty())
            EXPECT_TRUE(said.isEmpty()) << r.err.toStdString();
        else
            EXPECT_TRUE(said.size() == 1 && (said.first() + '\n').contains(c.err)) << r.err.toStdString();
    }
    // --add-user takes its password the same way.
    EXPECT_EQ(quillo({"--add-user", "bobby", "--password-stdin"}, "bobs-pw1\n").status, 0);
    EXPECT_EQ(quillo({"--headless", "/LOGIN", "bobby", "/PASSWORD", "bobs-pw1"}).status, 0);
}

// A process that comes to hold parameter values writes no core file: the limit
// is 0 before it has read its password.
TEST_F(QuilloProgram, CoreDumpsAreOffFromTheStart)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLO_DATA_DIR", folder.data());
    env.insert("QUILLO_CONFIG_DIR", folder.config());
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    // The program starts with core files allowed, whatever this shell's limit.
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &before), 0);
    rlimit allowed = before;
    if (allowed.rlim_max == 0 && ::geteuid() == 0)
        allowed.rlim_max = RLIM_INFINITY;
    allowed.rlim_cur = allowed.rlim_max;
    if (allowed.rlim_cur == 0 || ::setrlimit(RLIMIT_CORE, &allowed) != 0)
        GTEST_SKIP() << "core files cannot be allowed here, so their being off cannot be seen";
    p.start(kBuildDir + "/bin/quillo", {"--headless", "--password-stdin", "/LOGIN", "alice"});
    const bool started = p.waitForStarted(10000);
    ::setrlimit(RLIMIT_CORE, &before);
    ASSERT_TRUE(started);
    const QString limits = QString("/proc/%1/limits").arg(p.processId());
    QString coreLine;
    const auto coreLimitIsZero = [&] {
        QFile f(limits);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
            if (line.startsWith("Max core file size"))
                coreLine = line.simplified();
        return coreLine == "Max core file size 0 0 bytes";
    };
    // Waits for the program to get there, the password not given yet.
    bool zero = false;
    for (int i = 0; i < 200 && !zero && p.state() == QProcess::Running; ++i) {
        zero = coreLimitIsZero();
        if (!zero)
            p.waitForFinished(50);
    }
    EXPECT_TRUE(zero) << coreLine.toStdString();
    p.write("secret1\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), kLoggedIn);
}

TEST(QuilloFreshDataFolder, ANewDataFolderGetsWhatTheProgramNeeds)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("new/Data");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLO_DATA_DIR", data);
    env.insert("QUILLO_CONFIG_DIR", dir.filePath("config"));
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.start(kBuildDir + "/bin/quillo", {"--add-user", "first", "--password", "secret1", "--admin"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    for (const char* name : {"CtrlsDp.xtr", "paramXl.xtr", "param.nbi", "_Generic/Template.nbs", "ctrls.nbi"})
        EXPECT_TRUE(QFile::exists(data + "/" + name)) << name;
    EXPECT_FALSE(QFile::exists(data + "/DEMOADMIN")); // no shipped user comes along
}

// The manual's first run on a new data folder: the demo administrator is added
// and runs the demo script, which says what it needs.
TEST(QuilloFreshDataFolder, TheDemoAdministratorGetsTheDemoScripts)
{
    QTemporaryDir dir;
    const QString data = dir.filePath("new/Data/");
    auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLO_DATA_DIR", data);
        env.insert("QUILLO_CONFIG_DIR", dir.filePath("config"));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(kBuildDir + "/bin/quillo", args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    run({"--add-user", "demoadmin", "--password", "Demo-pw1", "--admin"});
    for (const char* name : {"DemoLogin.nbl", "DemoSearch.nbs", "DemoTable.nbs"}) {
        QFile shipped(kSourceDir + "/data/DEMOADMIN/" + name), seeded(data + "DEMOADMIN/" + name);
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(seeded.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(seeded.readAll(), shipped.readAll()) << name;
    }
    const QString out = run(
        {"--headless", "--login", "demoadmin", "--password", "Demo-pw1", "--script", "DemoLogin.nbl", "--autoclose"});
    EXPECT_TRUE(out.contains("DemoLogin needs")) << out.toStdString();
    EXPECT_FALSE(out.contains("does not exist")) << out.toStdString();
}

TEST_F(QuilloProgram, AFolderInUseWithoutItsParameterStoreSaysSo)
{
    QDir().mkpath(folder.data() + "ALICE");
    QFile script(folder.data() + "ALICE/Param.nbs");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("program a; begin Writeln(GetParam('site')); QuilloScriptEnd; end.");
    script.close();
    ASSERT_TRUE(QFile::remove(folder.data() + "param.nbi"));

    const Outcome r = quillo({"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1", "/SCRIPT", "Param.nbs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains("Error: Cannot access Parameters Database!\n")) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(folder.data() + "param.nbi"));
}

TEST_F(QuilloProgram, UnusableSettingsFileIsAnErrorNotACrash)
{
    const QString ini = folder.config() + "/QUILLO.INI";
    const QString expected = "Error: Cannot use the settings in " + ini + ": ";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PARAM]\nSETTING=\"AAAA\"\n"); // not a value the library wrote
    }
    Outcome r = quillo({"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1"});
    EXPECT_EQ(r.status, 4); // cannot run
    EXPECT_TRUE(r.out.startsWith(expected)) << r.out.toStdString();
    EXPECT_EQ(bytes(ini), "[PARAM]\nSETTING=\"AAAA\"\n"); // left as it was

    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini)); // cannot be read as a file
    r = quillo({"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1"});
    EXPECT_EQ(r.status, 4);
    EXPECT_TRUE(r.out.startsWith(expected)) << r.out.toStdString();
}

TEST_F(QuilloProgram, ADataFolderThatCannotBeMadeIsAnError)
{
    QFile blocker(folder.config() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dataDir = blocker.fileName() + "/Data"; // below a file
    const Outcome r = quillo({"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1"});
    EXPECT_EQ(r.status, 4); // cannot run
    EXPECT_EQ(r.out, "Error: The data folder " + dataDir + "/ cannot be made\n");
}

TEST_F(QuilloProgram, AddUserFollowsTheRulesOfAddNewUser)
{
    struct Case {
        QStringList args;
        int status;
        QString out;
    };
    const Case cases[] = {
        {{"--add-user", "_generic", "--password", "secret1"},
         1,
         "Message: You cannot name the new user \"_Generic\".\n"},
        {{"--add-user", "GENERIC", "--password", "secret1"}, 1, "Message: You cannot name the new user \"Generic\".\n"},
        {{"--add-user", "abcd", "--password", "secret1"},
         1,
         "Message: User name and password should both be 5 to 10 characters\n"},
        {{"--add-user", "robert", "--password", "elevenchars"},
         1,
         "Message: User name and password should both be 5 to 10 characters\n"},
        {{"--add-user", "ALICE", "--password", "other12"},
         1,
         "Message: Cannot add user because this user name is already used\n"},
        {{"--add-user", "../../x", "--password", "other12"},
         1,
         "Message: A user name cannot contain \"/\" or \"\\\".\n"},
        {{"--add-user", "ev\x1b[0mil", "--password", "other12"},
         1,
         "Message: A user name cannot contain control characters or text-direction marks.\n"},
        {{"--add-user", QChar(0x202E) + QString("nimda"), "--password", "other12"},
         1,
         "Message: A user name cannot contain control characters or text-direction marks.\n"},
        {{"--add-user", "blanks", "--password", "      "}, 1, "Message: A password cannot be only blanks.\n"},
        {{"--add-user", "Robert", "--password", "abcde "}, 0, "Information: User ROBERT added as user.\n"},
        {{"--add-user", "robert"}, 64, ""}, // a usage error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = quillo(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
    // The folder is named as UserDir names it; the password was stored without its blank.
    EXPECT_TRUE(QFileInfo(folder.data() + "ROBERT").isDir());
    EXPECT_FALSE(QFileInfo(folder.data() + "x").exists());
    EXPECT_EQ(quillo({"--headless", "/LOGIN", "robert", "/PASSWORD", "abcde"}).out,
              "Information: Logged in as ROBERT.\n");
}

TEST_F(QuilloProgram, AnUnreadableUsersStoreFailsTheLoginAndIsKept)
{
    const QString users = folder.data() + "ctrls.nbi";
    QByteArray broken = bytes(users);
    broken.chop(12);
    QFile f(users);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(broken);
    f.close();

    const Outcome r = quillo({"--headless", "/LOGIN", "alice", "/PASSWORD", "secret1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("Error: The store file \"" + users + "\" cannot be read: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(kInvalid)) << r.out.toStdString();

    EXPECT_EQ(quillo({"--add-user", "robert", "--password", "secret2"}).status, 1);
    EXPECT_EQ(bytes(users), broken);
}

TEST_F(QuilloProgram, StoreFilesAreReadableByTheirOwnerOnly)
{
    EXPECT_EQ(QFile(folder.data() + "ctrls.nbi").permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    // The shipped folder as the build lays it out.
    for (const char* name : {"param.nbi", "paramDp.xtr", "CtrlsXl.xtr"})
        EXPECT_EQ(QFile(kBuildDir + "/bin/Data/" + name).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                  QFileDevice::Permissions())
            << name;
}

TEST_F(QuilloProgram, ListsAUsersScriptsForCompletion)
{
    QDir().mkpath(folder.data() + "ALICE/sub");
    for (const char* name : {"ALICE/b.nbs", "ALICE/sub/A.nbl", "ALICE/a.nbs"}) {
        QFile f(folder.data() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // No login is needed: the names are the account's own files.
    const Outcome r = quillo({"--list-scripts", "alice"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a.nbs\nb.nbs\nsub/A.nbl\n");
    EXPECT_EQ(quillo({"--list-scripts", "nobody"}).out, "");
    for (const char* user : {"", "../ALICE", "ALICE/sub", ".."})
        EXPECT_EQ(quillo({"--list-scripts", user}).status, 64) << user;
}

// Every program's command line: --version, --help, and unknown options
// refused with one line and the usage, before any window or login.
TEST(ProgramCommandLines, VersionHelpAndUnknownOptions)
{
    struct Case {
        QString program;
        QStringList args;
        int status;
        QString out; // a pattern standard output matches
        QString err; // a pattern standard error matches
    };
    const QString version = QString(R"(^%1 \(Quillo\) \d+\.\d+\.\d+\n$)");
    const Case cases[] = {
        {"quillo", {"--version"}, 0, version.arg("quillo"), "^$"},
        {"quillo", {"--help"}, 0, "^Usage: quillo .*\n  --script FILE .*Exit status:", "^$"},
        {"quillo", {"--help"}, 0, R"(\n  --report FILE .*\.xml.*\.html.*\.htm.*JSON otherwise)", "^$"},
        {"quillo", {"--headless", "--bogus"}, 64, "^$", "^quillo: unrecognized option '--bogus'\nUsage: quillo "},
        {"quillo", {"/LOGIN", "alice", "-x"}, 64, "^$", "^quillo: unrecognized option '-x'\nUsage: "},
        {"quillo", {"--headless", "--login"}, 64, "^$", "^quillo: option '--login' requires an argument\n"},
        {"quillo", {"--autoclose=yes"}, 64, "^$", "^quillo: option '--autoclose' doesn't allow an argument\n"},
        {"qscript", {"--version"}, 0, version.arg("qscript"), "^$"},
        {"qscript", {"--help"}, 0, "^Usage: qscript .*--browser .*Exit status:", "^$"},
        {"qscript", {"--help"}, 0, R"(\n  --report FILE .*\.xml.*\.html.*\.htm.*JSON otherwise)", "^$"},
        {"qscript", {"--bogus", "a.pas"}, 64, "^$", "^qscript: unknown option --bogus\nUsage: qscript "},
        {"qscript", {"--browser", "--bogus", "a.nbs"}, 64, "^$", "^qscript: unrecognized option '--bogus'\nusage: "},
        {"qscript", {"--browser", "a.nbs", "--param11", "x"}, 64, "^$", "^qscript: unrecognized option '--param11'"},
        {"wscript", {"--version"}, 0, version.arg("wscript"), "^$"},
        {"wscript", {"--help"}, 0, "^Usage: wscript .*--interactive", "^$"},
        {"wscript", {"--bogus", "a.vbs"}, 2, "^$", "^wscript: unrecognized option '--bogus'\nUsage: wscript "},
        {"QuilloAS", {"--version"}, 0, version.arg("QuilloAS"), "^$"},
        {"QuilloAS", {"--help"}, 0, "^Usage: QuilloAS ", "^$"},
        {"QuilloAS", {"--bogus"}, 2, "^$", "^QuilloAS: unrecognized option '--bogus'\nUsage: QuilloAS "},
        // One file opens in the window; a second is refused.
        {"QuilloAS", {"a.vbs", "b.vbs"}, 2, "^$", "^QuilloAS: unexpected argument 'b.vbs'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.program + ' ' + c.args.join(' ')).toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(kBuildDir + "/bin/" + c.program, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.status);
        const auto matches = [](const QString& text, const QString& pattern) {
            return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch();
        };
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(matches(out, c.out)) << out.toStdString();
        EXPECT_TRUE(matches(err, c.err)) << err.toStdString();
    }
}

TEST(ShippedData, TheTemplateAndAnEmptyParameterStore)
{
    QFile t(kBuildDir + "/bin/Data/_Generic/Template.nbs");
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(t.readAll()).split('\n');
    ASSERT_EQ(lines.size(), 17); // sixteen lines, each ended
    EXPECT_EQ(lines[0], "program Template;");
    EXPECT_EQ(lines[5], "  here, & click checkboxes or buttons. }");
    EXPECT_EQ(lines[6], "procedure OnDocumentComplete(URL : string);");
    EXPECT_EQ(lines[8], "  // ... add your code here");
    EXPECT_EQ(lines[13], "end.");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(lines[15], QString(11, ' '));
}

} // namespace
