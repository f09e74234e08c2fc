// The common objects (HTTP, XML, ADODB.Stream, WScript.Network, WScript.Shell's
// folders) as scripts use them through wscript: a table of VBScript and JScript
// programs with their documented output, against a server on 127.0.0.1 with
// HTTP and HTTPS (certificates the test makes), and XML files.

#include "activescript/ScriptObjects.h"
#include "activescript/ScriptRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <pwd.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// The directory that holds the script programs, their expected .out files and server.py. Each
// wscript run also starts in it as its working directory.
const QString programs = QStringLiteral(COMMON_OBJECTS_PROGRAMS);

// status stays -1 when the process did not end with a normal exit, as wscript() reports it.
struct Outcome {
    int status = -1;
    QString out, err;
};

// Returns an empty string when the file cannot be opened, so a missing expected-output file shows
// up as empty text.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The fatal assertion returns only from this helper, not from the calling test, so the caller goes
// on after a failed open.
void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// True only when the program exits normally with status 0 within 60 s. The && chain in
// SetUpTestSuite stops at the first step that fails.
bool run(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class CommonObjects : public testing::Test {
protected:
    // A test authority, a server certificate it signed for 127.0.0.1, a
    // self-signed one; then the server, which says its ports once it listens.
    static void SetUpTestSuite()
    {
        // The keys and certificates live in this directory until TearDownTestSuite deletes it, and
        // wscript() reads ca.pem from it for every run.
        certs = new QTemporaryDir;
        const QString d = certs->path();
        // Shared req arguments: a P-256 EC key written without a passphrase (-nodes), so openssl
        // never stops to ask for one.
        const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        writeText(d + QStringLiteral("/san.ext"), QStringLiteral("subjectAltName=IP:127.0.0.1\n"));
        const QString openssl = QStringLiteral("openssl");
        // In order: a self-signed test authority, a server key with a CSR, the authority signing
        // that CSR with the IP subjectAltName, and a separate self-signed certificate that carries
        // the same subjectAltName. ready is false if any step fails, and the first test's
        // assertion on ready reports it.
        ready =
            run(openssl,
                QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                    QStringList {"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Quillo Test CA"},
                d) &&
            run(openssl,
                QStringList {QStringLiteral("req")} + ec +
                    QStringList {"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
                d) &&
            run(openssl,
                {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                 "server.pem", "-days", "2", "-extfile", "san.ext"},
                d) &&
            run(openssl,
                QStringList {QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                    QStringList {"-keyout", "self.key", "-out", "self.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                                 "-addext", "subjectAltName=IP:127.0.0.1"},
                d);
        // Without certificates no server starts and server stays null, which TearDownTestSuite
        // checks.
        if (!ready)
            return;
        server = new QProcess;
        server->setWorkingDirectory(d);
        // The server gets the signed pair and the self-signed pair. It chooses its own ports and
        // reports them on its output.
        server->start(QStringLiteral("python3"),
                      {programs + QStringLiteral("/server.py"), "server.pem", "server.key", "self.pem", "self.key"});
        // ready is true again only after a well-formed PORTS line.
        ready = false;
        while (server->waitForReadyRead(30000)) {
            if (!server->canReadLine())
                continue;
            const QStringList words = QString::fromUtf8(server->readLine()).trimmed().split(QLatin1Char(' '));
            if (words.size() == 4 && words[0] == QLatin1String("PORTS")) {
                base = QStringLiteral("http://127.0.0.1:") + words[1];
                trusted = QStringLiteral("https://127.0.0.1:") + words[2];
                selfSigned = QStringLiteral("https://127.0.0.1:") + words[3];
                ready = true;
            }
            break;
        }
    }

    static void TearDownTestSuite()
    {
        if (server) {
            server->closeWriteChannel(); // the server ends when its input closes
            server->waitForFinished(30000);
            delete server;
            server = nullptr;
        }
        // Deleting the QTemporaryDir also removes the certificate files.
        delete certs;
        certs = nullptr;
    }

    // wscript with the test authority trusted and a home of the test's own.
    static Outcome wscript(const QString& program, const QStringList& args, const QString& work,
                           const QString& binary = QStringLiteral(WSCRIPT_PATH))
    {
        QProcess p;
        // The programs directory as working directory lets a run name a program by its bare file
        // name.
        p.setWorkingDirectory(programs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("http_proxy"));
        env.remove(QStringLiteral("https_proxy"));
        // ca.pem becomes the trust file: the server certificate chains to it, while the
        // self-signed one does not.
        env.insert(QStringLiteral("SSL_CERT_FILE"), certs->filePath(QStringLiteral("ca.pem")));
        // Each run's home is inside its own work directory, where the table test places
        // .config/user-dirs.dirs.
        env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
        p.setProcessEnvironment(env);
        p.start(binary, QStringList {program} + args);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // certs and server are owned here from SetUpTestSuite to TearDownTestSuite, and base, trusted
    // and selfSigned come from the PORTS line.
    static inline QTemporaryDir* certs = nullptr;
    static inline QProcess* server = nullptr;
    static inline bool ready = false;
    static inline QString base, trusted, selfSigned;
};

TEST_F(CommonObjects, ProgramTableGivesTheDocumentedOutput)
{
    ASSERT_TRUE(ready) << "the test server did not start";
    // The user and short host name are passed to every program, so that the scripts can print them
    // and the output can still match.
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    const QString user = QString::fromLocal8Bit(pw->pw_name);
    // The zeroed buffer and the size minus one keep a terminating NUL even if the name is cut
    // short.
    char hostName[256] = {};
    ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);
    // Only the part before the first dot is kept, so "box.lan" becomes "box".
    const QString host = QString::fromLocal8Bit(hostName).section(QLatin1Char('.'), 0, 0);
    // Programs run in name order. The minimum count catches a wrong or nearly empty directory.
    const QStringList files =
        QDir(programs).entryList({QStringLiteral("*.vbs"), QStringLiteral("*.js")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 8);
    for (const QString& name : files) {
        // A fresh work directory and home for each program keeps files from one run away from the
        // next.
        QTemporaryDir work;
        ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("home/.config")));
        // This names the Desktop folder "Schreibtisch", under $HOME, that is, work/home. The
        // scripts' special-folder output then comes from this file rather than from a default.
        writeText(work.filePath(QStringLiteral("home/.config/user-dirs.dirs")),
                  QStringLiteral("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
        // The scripts read these seven arguments by position: base, trusted, selfSigned, the
        // programs directory, the work directory, the user and the host.
        const Outcome r = wscript(name, {base, trusted, selfSigned, programs, work.path(), user, host}, work.path());
        QString got = r.out + r.err;
        got.replace(selfSigned, QStringLiteral("SELF")).replace(trusted, QStringLiteral("TRUSTED"));
        got.replace(base, QStringLiteral("BASE"));
        // The expected file is the program name plus ".out", for example "a.vbs.out". An empty one
        // fails the test instead of matching empty output.
        const QString expected = readText(programs + QLatin1Char('/') + name + QStringLiteral(".out"));
        ASSERT_FALSE(expected.isEmpty()) << name.toStdString();
        EXPECT_EQ(got.toStdString(), expected.toStdString()) << name.toStdString();
        // The expected status is 1 when the documented output contains a VBScript runtime error or
        // an msxml error line, and 0 otherwise.
        const bool failed = expected.contains(QLatin1String(") Microsoft VBScript runtime error")) ||
                            expected.contains(QLatin1String(") msxml"));
        EXPECT_EQ(r.status, failed ? 1 : 0) << name.toStdString();
    }
}

// A run that uses none of the objects loads neither libcurl nor libxml2; the
// first object loads the module, and without the module the error names it.
TEST_F(CommonObjects, ModuleLoadsAtTheFirstObject)
{
    QTemporaryDir work;
    // The script reads /proc/self/maps before and after creating an ADODB.Stream. Any is true if
    // any of the three libraries is mapped, and Loaded only if all three are.
    writeText(work.filePath(QStringLiteral("maps.vbs")), QStringLiteral(R"(Dim fso
Set fso = CreateObject("Scripting.FileSystemObject")
Function Loaded(m)
  Loaded = InStr(m, "libquillo-commonobjects.so") > 0 And InStr(m, "libcurl") > 0 And InStr(m, "libxml2") > 0
End Function
Function Any(m)
  Any = InStr(m, "libquillo-commonobjects.so") > 0 Or InStr(m, "libcurl") > 0 Or InStr(m, "libxml2") > 0
End Function
WScript.Echo Any(fso.OpenTextFile("/proc/self/maps").ReadAll)
Set s = CreateObject("ADODB.Stream")
WScript.Echo Loaded(fso.OpenTextFile("/proc/self/maps").ReadAll)
)"));
    const Outcome r = wscript(work.filePath(QStringLiteral("maps.vbs")), {}, work.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // "False" shows that nothing was mapped before the first object, and "True" that all three
    // were mapped after it.
    EXPECT_EQ(r.out.toStdString(), "False\nTrue\n");

    // This is a copy of wscript in the work directory with no libquillo-commonobjects.so beside
    // it, and the run through it expects error 429 naming that module.
    const QString alone = work.filePath(QStringLiteral("wscript"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WSCRIPT_PATH), alone));
    writeText(work.filePath(QStringLiteral("http.vbs")),
              QStringLiteral("WScript.Echo 1\nSet x = CreateObject(\"MSXML2.XMLHTTP\")\n"));
    const Outcome lacking = wscript(work.filePath(QStringLiteral("http.vbs")), {}, work.path(), alone);
    EXPECT_EQ(lacking.status, 1);
    // "1" shows that the run started and ran the statement before the object, so the module is
    // only needed at CreateObject.
    EXPECT_EQ(lacking.out.toStdString(), "1\n");
    EXPECT_TRUE(lacking.err.contains(QLatin1String("error 429")) &&
                lacking.err.contains(QLatin1String("MSXML2.XMLHTTP (libquillo-commonobjects.so")))
        << lacking.err.toStdString();
}

// Stopping a run (Escape in the editor) ends a request that waits for its
// answer, and a wait for an asynchronous one, in both languages.
TEST_F(CommonObjects, StopEndsARequestUnderWay)
{
    ASSERT_TRUE(ready) << "the test server did not start";
    using activescript::Language;
    struct Case {
        Language language;
        const char* tag;
        const char* source;
    };
    // VBScript blocks in a synchronous send. JScript sends asynchronously with its timeouts set to
    // 0 and then sleeps an hour per turn, so only a stop ends either run.
    const Case cases[] = {
        {Language::VBScript, "vbs",
         "Set x = CreateObject(\"MSXML2.XMLHTTP\")\nx.open \"GET\", \"BASE/slow?vbs\", False\nx.send\n"
         "WScript.Echo \"not reached\"\n"},
        {Language::JScript, "js",
         "var x = new ActiveXObject('MSXML2.ServerXMLHTTP');\nx.setTimeouts(0, 0, 0, 0);\n"
         "x.open('GET', 'BASE/slow?js', true);\nx.send();\n"
         "while (x.readyState != 4) WScript.Sleep(3600000);\nWScript.Echo('not reached');\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> echoed;
        // An in-process ScriptRun rather than a wscript process, so this thread can call stop() on
        // it. Echo output is collected instead of printed.
        activescript::ScriptContext context;
        context.echo = [&echoed](const std::string& line) { echoed.push_back(line); };
        activescript::ScriptRun run(c.language, {{"WScript", activescript::createWScriptObject(context)}});
        // BASE in the source becomes the server's http address.
        const std::string source = QString::fromUtf8(c.source).replace(QStringLiteral("BASE"), base).toStdString();
        activescript::RunResult result;
        // run() blocks until the script ends, so it runs on its own thread. result is read only
        // after join.
        std::thread runner([&] { result = run.run(source); });
        // The server says when the request has come.
        const QByteArray arrived = "SLOW /slow?" + QByteArray(c.tag);
        bool seen = false;
        // The inner loop drains every complete line. A 30 s wait happens only when none is
        // buffered, and the outer loop ends when the line is seen or a wait times out.
        while (!seen && (server->canReadLine() || server->waitForReadyRead(30000)))
            while (server->canReadLine())
                seen = seen || server->readLine().trimmed() == arrived;
        EXPECT_TRUE(seen) << c.tag;
        run.stop();
        runner.join();
        EXPECT_EQ(result.outcome, activescript::RunResult::Stopped) << c.tag << ": " << result.description;
        // No echo shows that the "not reached" statement never ran.
        EXPECT_TRUE(echoed.empty()) << c.tag;
    }
}

// A stop that comes just before a WScript.Sleep (within one statement, so
// that no statement boundary sees it first) ends the sleep: a wait counts
// only the stops made while it waits, the run's stop request holds.
TEST(ScriptStop, AStopJustBeforeASleepEndsIt)
{
    using activescript::Language;
    // Echo and Sleep are arguments of one call, so both run within a single statement. The echo
    // callback's stop therefore comes just before the sleep, with no statement boundary between
    // them.
    const struct {
        Language language;
        const char* source;
    } cases[] = {
        {Language::VBScript,
         "Sub Both(a, b)\nEnd Sub\nBoth WScript.Echo(\"stop\"), WScript.Sleep(3600000)\nWScript.Echo \"not reached\"\n"},
        {Language::JScript,
         "function both(a, b) {}\nboth(WScript.Echo('stop'), WScript.Sleep(3600000));\nWScript.Echo('not reached');\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> echoed;
        activescript::ScriptContext context;
        // The callback reaches the run through self, which is set before the runner thread starts,
        // so it is never null when Echo fires.
        activescript::ScriptRun* self = nullptr;
        context.echo = [&](const std::string& line) {
            echoed.push_back(line);
            self->stop();
        };
        activescript::ScriptRun run(c.language, {{"WScript", activescript::createWScriptObject(context)}});
        self = &run;
        // Atomic because the runner thread writes it and this thread polls it.
        std::atomic<bool> done {false};
        activescript::RunResult result;
        std::thread runner([&] {
            result = run.run(c.source);
            done = true;
        });
        // Waits up to 300 × 100 ms = 30 s for the run to end by itself.
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(done) << c.source;
        while (!done) { // a sleep that missed the stop: later stops may end it
            run.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        runner.join();
        EXPECT_EQ(result.outcome, activescript::RunResult::Stopped) << c.source << result.description;
        // Only "stop" is echoed: the sleep ended the run before "not reached".
        EXPECT_EQ(echoed, std::vector<std::string> {"stop"}) << c.source;
    }
}

} // namespace
