// qiloexpbr as Chromium runs it: bytes on its standard input, framed replies on
// its standard output; and its registration on a temporary home folder.
#include "chromium-panel/HostRegistration.h"
#include "chromium-panel/NativeMessaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace quillo::band;

namespace {

// Path of the host program in the build's binary folder; the registration tests expect each
// manifest's "path" to name this same file.
const QString kHost = QStringLiteral(QUILLO_BIN_DIR "/qiloexpbr");

// Copies the four bytes of n in the machine's own byte order, which is how the native messaging
// length prefix is laid out. On a little-endian machine, 16 becomes 10 00 00 00, so the two bytes
// "\x10\x00" in the cut-prefix case are the start of such a prefix.
QByteArray lengthOf(quint32 n)
{
    QByteArray bytes(4, Qt::Uninitialized);
    std::memcpy(bytes.data(), &n, 4);
    return bytes;
}

QByteArray framed(const QByteArray& body)
{
    // The prefix counts the body's bytes: {"type":"refresh"} is 18 bytes long, so 18 goes before
    // it.
    return lengthOf(quint32(body.size())) + body;
}

// What one run of the host yields: the exit code, or -1 when the process did not exit normally,
// and the decoded replies in the order the host wrote them.
struct HostRun {
    int status = -1;
    QList<QJsonObject> replies;
};

class HostProgram : public ::testing::Test {
protected:
    // Starts the host with the caller's origin as its only argument, as Chromium does. Data and
    // configuration folders point into the fixture's temporary folder, and the offscreen platform
    // lets it run without a display. All of the input is written before stdin is closed. The whole
    // of stdout is then fed to a MessageReader. Every item must decode without error, and finish()
    // must report nothing once the whole output has been fed.
    HostRun run(const QString& origin, const QByteArray& input)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLO_DATA_DIR", dir.filePath("Data"));
        env.insert("QUILLO_CONFIG_DIR", dir.filePath("config"));
        p.setProcessEnvironment(env);
        p.start(kHost, {origin});
        EXPECT_TRUE(p.waitForStarted());
        p.write(input);
        // Closing stdin gives the host end of input after the last frame; the truncated-data cases
        // depend on that to get their error reply.
        p.closeWriteChannel();
        // Waits up to 60 seconds for the host to exit by itself.
        EXPECT_TRUE(p.waitForFinished(60000));
        HostRun r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        MessageReader reader;
        for (const ChannelItem& item : reader.feed(p.readAllStandardOutput())) {
            EXPECT_TRUE(item.error.isEmpty()) << item.error.toStdString();
            r.replies.append(item.message);
        }
        EXPECT_TRUE(reader.finish().isEmpty());
        return r;
    }
    // A temporary folder for each test, removed with the fixture.
    QTemporaryDir dir;
};

// Each bad input is followed by a valid refresh. Its reply, "refresh needs a login first", shows
// the host went on reading after the bad message rather than stopping.
TEST_F(HostProgram, RefusesWhatIsNotAMessageOfTheExtensionAndGoesOn)
{
    const QByteArray next = framed(R"({"type":"refresh"})");
    const QString loginFirst = "refresh needs a login first";
    // Each case lists the error texts of its replies in order. Example: in "prefix larger than the
    // data", 100 bytes are announced but {"type":"login"} is only 16 bytes, which gives "100 bytes
    // announced, 16 came". The last case has a foreign origin, so it gets a single refusal and
    // nothing behind it.
    struct Case {
        const char* name;
        QString origin;
        QByteArray input;
        QStringList errors; // the replies, in order
    } cases[] = {
        {"malformed JSON", ExtensionOrigin(), framed("{\"type\": login}") + next, {"malformed JSON", loginFirst}},
        {"not an object", ExtensionOrigin(), framed("[1, 2]") + next, {"must be a JSON object", loginFirst}},
        {"unknown command",
         ExtensionOrigin(),
         framed(R"({"type":"format-disk"})") + next,
         {"unknown command: format-disk", loginFirst}},
        {"no command", ExtensionOrigin(), framed("{}") + next, {"unknown command: (none)", loginFirst}},
        // No tab is driven before a login: no DevTools command goes out.
        {"a tab before login",
         ExtensionOrigin(),
         framed(R"({"type":"attached","targetId":"T1","url":"about:blank","title":"t"})") +
             framed(R"({"type":"cdp","message":{"id":1,"result":{}}})") + next,
         {"attached needs a login first", "cdp needs a login first", loginFirst}},
        // Its bytes are skipped as they come: the message behind it is read.
        {"over the limit",
         ExtensionOrigin(),
         lengthOf(kMaxIncomingBytes + 1) + QByteArray(kMaxIncomingBytes + 1, 'x') + next,
         {"over the limit", loginFirst}},
        {"prefix larger than the data",
         ExtensionOrigin(),
         next + lengthOf(100) + R"({"type":"login"})",
         {loginFirst, "100 bytes announced, 16 came"}},
        {"cut inside the prefix",
         ExtensionOrigin(),
         next + QByteArray("\x10\x00", 2),
         {loginFirst, "inside a length prefix"}},
        {"another extension",
         "chrome-extension://bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/",
         framed(R"({"type":"login"})"),
         {"chrome-extension://bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/ may not use this host"}},
    };
    // For each case, the host must exit with 0, send exactly as many replies as expected, and make
    // each reply an error whose text contains the expected phrase; a match on part of the text is
    // enough.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = run(c.origin, c.input);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.replies.size(), c.errors.size());
        for (int i = 0; i < c.errors.size(); ++i) {
            EXPECT_EQ(r.replies[i].value("type").toString(), "error");
            EXPECT_TRUE(r.replies[i].value("error").toString().contains(c.errors[i]))
                << r.replies[i].value("error").toString().toStdString();
        }
    }
}

// Runs the host with --register and --unregister against a temporary HOME and system folder, so no
// real Chromium setup is touched.
TEST_F(HostProgram, RegistersPerUserAndForRootSystemWide)
{
    const QString home = dir.filePath("home"), system = dir.filePath("etc-chromium");
    QDir().mkpath(home);
    auto registration = [&](const QString& option, QString* out) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        // With XDG_CONFIG_HOME removed, the per-user manifest must fall back to HOME/.config.
        env.remove("XDG_CONFIG_HOME");
        env.insert("QUILLO_CHROMIUM_SYSTEM_DIR", system);
        p.setProcessEnvironment(env);
        p.start(kHost, {option});
        EXPECT_TRUE(p.waitForFinished(30000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        // Returns the exit code, or -1 after a crash, and leaves stdout in *out for the checks.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // The per-user manifest is always expected; the system-wide one only when the test itself runs
    // as root.
    QStringList manifests {home + "/.config/chromium/NativeMessagingHosts/org.quillo.qiloexpbr.json"};
    if (RunningAsRoot())
        manifests << system + "/native-messaging-hosts/org.quillo.qiloexpbr.json";
    auto read = [](const QString& path) {
        QFile f(path);
        // A missing file reads as empty, so a manifest that was not written fails the JSON checks
        // below.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    QString out;
    ASSERT_EQ(registration("--register", &out), 0) << out.toStdString();
    QList<QByteArray> first;
    for (const QString& path : manifests) {
        EXPECT_TRUE(out.contains("wrote " + path)) << out.toStdString();
        first << read(path);
        const QJsonObject m = QJsonDocument::fromJson(first.last()).object();
        EXPECT_EQ(m.value("name").toString(), "org.quillo.qiloexpbr");
        EXPECT_EQ(m.value("type").toString(), "stdio");
        // Both paths go through cleanPath, so repeated separators or dot segments do not count as
        // a difference.
        EXPECT_EQ(QDir::cleanPath(m.value("path").toString()), QDir::cleanPath(kHost));
        EXPECT_EQ(m.value("allowed_origins").toArray(), QJsonArray {ExtensionOrigin()});
    }
    // Twice: the same files.
    ASSERT_EQ(registration("--register", &out), 0);
    // A second --register must leave every manifest byte for byte as the first one wrote it.
    for (int i = 0; i < manifests.size(); ++i)
        EXPECT_EQ(read(manifests[i]), first[i]);

    ASSERT_EQ(registration("--unregister", &out), 0);
    for (const QString& path : manifests) {
        EXPECT_TRUE(out.contains("removed " + path)) << out.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
    // What is not registered unregisters without complaint.
    EXPECT_EQ(registration("--unregister", &out), 0);
    // A second --unregister finds nothing to remove, prints nothing and still succeeds.
    EXPECT_EQ(out, "");
}

// The manifest's name as a planted link: replaced by the file (the link's target
// kept) and removed itself at --unregister, also when it leads nowhere. A home
// that is empty or relative is refused; a relative XDG_CONFIG_HOME is unset.
TEST_F(HostProgram, RegistrationWritesNoLinkAndNeedsAnAbsoluteHome)
{
    // The child runs in cwd, which must stay empty at the end, so that any file written relative
    // to the working directory would be caught.
    const QString home = dir.filePath("home"), cwd = dir.filePath("cwd");
    const QString folder = home + "/.config/chromium/NativeMessagingHosts";
    const QString manifest = folder + "/org.quillo.qiloexpbr.json";
    QDir().mkpath(folder);
    QDir().mkpath(cwd);
    struct Result {
        int status;
        QString out, err;
    };
    // The entries in vars are inserted after the defaults, so a case can replace HOME or add
    // XDG_CONFIG_HOME.
    auto registration = [&](const QString& option, const QMap<QString, QString>& vars) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("XDG_CONFIG_HOME");
        env.insert("HOME", home);
        env.insert("QUILLO_CHROMIUM_SYSTEM_DIR", dir.filePath("etc-chromium"));
        for (auto it = vars.cbegin(); it != vars.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd);
        p.start(kHost, {option});
        EXPECT_TRUE(p.waitForFinished(30000));
        return Result {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                       QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    // The link's target holds "kept". After --register, the manifest must be a regular, non-empty
    // file while the target keeps its contents, so the link was replaced rather than written
    // through.
    const QString victim = dir.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    ASSERT_TRUE(QFile::link(victim, manifest));
    Result r = registration("--register", {});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo(manifest).isSymLink());
    EXPECT_TRUE(QFileInfo(manifest).size() > 0);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");

    ASSERT_TRUE(QFile::remove(manifest));
    // A dangling link is used here. isSymLink is checked below because QFile::exists follows links
    // and would report false even while the link is still there.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), manifest));
    r = registration("--unregister", {});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("removed " + manifest)) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo(manifest).isSymLink());

    // An empty HOME and a relative HOME are each tried with both options. Each must fail with exit
    // code 1, name HOME on stderr and write nothing to stdout.
    for (const QString& bad : {QString(), QStringLiteral("relative/home")}) {
        SCOPED_TRACE(bad.toStdString());
        for (const char* option : {"--register", "--unregister"}) {
            r = registration(option, {{"HOME", bad}});
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.err.contains("HOME")) << r.err.toStdString();
            EXPECT_EQ(r.out, "");
        }
    }
    // Hidden entries are counted too: no option run above may have left anything in the working
    // directory.
    EXPECT_TRUE(QDir(cwd).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // A relative XDG_CONFIG_HOME is ignored: the manifest still goes under HOME/.config, and no
    // "config" folder appears in cwd.
    r = registration("--register", {{"XDG_CONFIG_HOME", "config"}});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("wrote " + manifest)) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(cwd + "/config"));
}

} // namespace
