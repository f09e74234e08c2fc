// Field encryption through the real library search: each case copies the probe
// program with a chosen set of libraries into a fresh folder and drives it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace {

const QString kBuildDir = QStringLiteral(QUILLO_BUILD_DIR);

QString hex(const std::string& s)
{
    return QString::fromLatin1(QByteArray::fromStdString(s).toHex());
}

struct Answer {
    bool ok = false;
    std::string value;    // result bytes, or the error text
    QStringList messages; // messages shown during the call
};

class Sandbox {
public:
    enum Lib {
        Standard = 1,
        NoGetField = 2,
        Custom = 4,
        BrokenCustom = 8
    };

    explicit Sandbox(int libs)
    {
        EXPECT_TRUE(dir_.isValid());
        copy(kBuildDir + "/tests/encdll_probe", "encdll_probe");
        install(libs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        probe_.setProcessEnvironment(env);
        probe_.setProgram(path("encdll_probe"));
        probe_.start();
        EXPECT_TRUE(probe_.waitForStarted());
    }

    ~Sandbox()
    {
        probe_.closeWriteChannel();
        probe_.waitForFinished(5000);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Puts the chosen libraries in place, replacing what is there (by rename,
    // as an installer would).
    void install(int libs)
    {
        if (libs & Standard)
            replace(kBuildDir + "/bin/libqilo32.so", "libqilo32.so");
        if (libs & NoGetField)
            replace(kBuildDir + "/tests/fixtures/no-getfield/libqilo32.so", "libqilo32.so");
        if (libs & Custom)
            replace(kBuildDir + "/samples/libquilloen.so", "libquilloen.so");
        if (libs & BrokenCustom)
            replace(kBuildDir + "/samples/broken/libquilloen.so", "libquilloen.so");
    }

    void remove(const QString& name) { QFile::remove(path(name)); }

    // Writes another library over the file in place, as cp does.
    void overwrite(const QString& from, const QString& name)
    {
        QFile source(from), target(path(name));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly) && target.open(QIODevice::ReadWrite));
        const QByteArray bytes = source.readAll();
        ASSERT_EQ(target.write(bytes), bytes.size());
        ASSERT_TRUE(target.resize(bytes.size()));
    }

    Answer call(const QString& op, const std::vector<std::string>& args = {})
    {
        QString line = op;
        for (const auto& a : args)
            line += QLatin1Char('\t') + hex(a);
        return send(line);
    }

    Answer send(const QString& line)
    {
        probe_.write((line + QLatin1Char('\n')).toUtf8());
        Answer a;
        for (;;) {
            while (!probe_.canReadLine())
                if (!probe_.waitForReadyRead(10000)) {
                    ADD_FAILURE() << "probe did not answer " << line.toStdString();
                    return a;
                }
            const QString reply = QString::fromUtf8(probe_.readLine()).chopped(1);
            if (reply.startsWith(QLatin1String("OK "))) {
                a.ok = true;
                a.value = QByteArray::fromHex(reply.mid(3).toLatin1()).toStdString();
                return a;
            }
            if (reply.startsWith(QLatin1String("ERR "))) {
                a.value = reply.mid(4).toStdString();
                return a;
            }
            a.messages << reply;
        }
    }

private:
    void copy(const QString& from, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(from, path(name))) << from.toStdString();
        QFile::setPermissions(path(name), QFile::permissions(from));
    }

    void replace(const QString& from, const QString& name)
    {
        const QString tmp = path(name + ".new");
        QFile::remove(tmp);
        copy(from, name + ".new");
        ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path(name)).constData()), 0);
    }

    QTemporaryDir dir_;
    QProcess probe_;
};

TEST(FieldEncryption, StandardRoundTripAndFixedLengths)
{
    Sandbox box(Sandbox::Standard);
    const Answer empty = box.call("enc", {"ALICE", ""});
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value.size(), 12u);
    const Answer back = box.call("dec", {"ALICE", empty.value});
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.value, "");

    const std::string secret("pass\0word\xff", 10);
    const Answer enc = box.call("enc", {"ALICE", secret});
    EXPECT_EQ(enc.value.size(), 24u);
    EXPECT_EQ(box.call("dec", {"ALICE", enc.value}).value, secret);
    EXPECT_EQ(box.call("enc", {" * ", "x"}).value, box.call("enc", {"*", "x"}).value);
    EXPECT_NE(box.call("enc", {"alice", "x"}).value, box.call("enc", {"ALICE", "x"}).value);
    EXPECT_EQ(box.call("enc", {"*", "x"}).value, box.call("enc", {"*", "x"}).value);
}

TEST(FieldEncryption, LibraryErrorsReachTheCallerWithTheirText)
{
    Sandbox box(Sandbox::Standard);
    const Answer bad = box.call("dec", {"ALICE", "not base64!"});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value, "Invalid Base64 Character");
    const Answer empty = box.call("dec", {"ALICE", ""});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.value, "Invalid file format");
    EXPECT_TRUE(bad.messages.isEmpty());
}

TEST(FieldEncryption, MissingLibraryGivesEmptyResultsSilently)
{
    Sandbox box(0);
    for (const char* op : {"enc", "dec", "cenc", "cdec"}) {
        const Answer a = box.call(op, {"ALICE", "dGV4dA=="});
        EXPECT_TRUE(a.ok) << op;
        EXPECT_EQ(a.value, "") << op;
        EXPECT_TRUE(a.messages.isEmpty()) << op;
    }
}

TEST(FieldEncryption, MissingEntryPointShowsItsMessageAtEveryCall)
{
    Sandbox box(Sandbox::NoGetField | Sandbox::BrokenCustom);
    for (int i = 0; i < 2; ++i) {
        const Answer a = box.call("dec", {"ALICE", "abc"});
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.value, "");
        EXPECT_EQ(a.messages, QStringList {"Message: Error in Decryption function."});
    }
    EXPECT_EQ(box.call("enc", {"ALICE", "abc"}).value, "abc"); // the entry point it has still works

    const Answer cdec = box.call("cdec", {"00"});
    EXPECT_EQ(cdec.value, "");
    EXPECT_EQ(cdec.messages, QStringList {"Message: Error in Quillo custom decryption function."});
    const Answer cenc = box.call("cenc", {"value"});
    EXPECT_FALSE(cenc.ok);
    EXPECT_EQ(cenc.value, "Customer key has expired");
}

TEST(FieldEncryption, ModesRoundTripWithTheSampleLibrary)
{
    Sandbox box(Sandbox::Standard | Sandbox::Custom);
    const std::string value = "Secret Value \x01\xfe";
    const std::string standard = box.call("enc", {"BOB", value}).value;
    const std::string custom = box.call("cenc", {value}).value;
    EXPECT_NE(custom, value);
    EXPECT_EQ(box.call("cdec", {custom}).value, value);

    struct Case {
        int mode;
        std::string expected;
    };
    const Case cases[] = {
        {0, standard},
        {1, custom},
        {2, box.call("cenc", {standard}).value}, // the owner's encryption first, then the custom one
    };
    for (const auto& c : cases) {
        const QString line = QStringLiteral("encode\t%1\t%2\t%3").arg(c.mode).arg(hex("BOB"), hex(value));
        const Answer enc = box.send(line);
        ASSERT_TRUE(enc.ok) << c.mode;
        EXPECT_EQ(enc.value, c.expected) << c.mode;
        const Answer dec = box.send(QStringLiteral("decode\t%1\t%2\t%3").arg(c.mode).arg(hex("BOB"), hex(enc.value)));
        EXPECT_EQ(dec.value, value) << c.mode;
    }
    // Deterministic, so stored names can be found by comparing texts.
    EXPECT_EQ(box.call("cenc", {value}).value, custom);
    const Answer bad = box.call("cdec", {"XYZ"});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value, "Invalid custom text");
}

TEST(FieldEncryption, DoubleModeWithoutCustomLibraryGivesEmptyResult)
{
    Sandbox box(Sandbox::Standard);
    const Answer dec = box.send(QStringLiteral("decode\t2\t%1\t%2").arg(hex("BOB"), hex("0011")));
    EXPECT_TRUE(dec.ok);
    EXPECT_EQ(dec.value, "");
    EXPECT_TRUE(dec.messages.isEmpty());
}

// A cached library must not hide a replaced or removed file.
TEST(FieldEncryption, ReplacedOrRemovedLibraryIsNoticedAtTheNextCall)
{
    for (const char* caching : {"1", "0"}) {
        Sandbox box(Sandbox::Standard);
        box.send(QStringLiteral("caching\t%1").arg(caching));
        const std::string enc = box.call("enc", {"ALICE", "abc"}).value;
        EXPECT_EQ(box.call("dec", {"ALICE", enc}).value, "abc");

        box.install(Sandbox::NoGetField);
        EXPECT_EQ(box.call("dec", {"ALICE", enc}).messages, QStringList {"Message: Error in Decryption function."});

        box.remove("libqilo32.so");
        const Answer gone = box.call("dec", {"ALICE", enc});
        EXPECT_TRUE(gone.ok && gone.value.empty() && gone.messages.isEmpty()) << caching;

        box.install(Sandbox::Standard);
        EXPECT_EQ(box.call("dec", {"ALICE", enc}).value, "abc") << caching;
    }
}

// Rewriting the loaded file in place must not change the code the program runs.
TEST(FieldEncryption, ALibraryRewrittenInPlaceIsNoticedWithoutHarm)
{
    Sandbox box(Sandbox::Standard);
    box.send(QStringLiteral("caching\t1"));
    const std::string enc = box.call("enc", {"ALICE", "abc"}).value;
    EXPECT_EQ(box.call("dec", {"ALICE", enc}).value, "abc");
    box.overwrite(kBuildDir + "/tests/fixtures/no-getfield/libqilo32.so", "libqilo32.so");
    EXPECT_EQ(box.call("dec", {"ALICE", enc}).messages, QStringList {"Message: Error in Decryption function."});
    box.overwrite(kBuildDir + "/bin/libqilo32.so", "libqilo32.so");
    EXPECT_EQ(box.call("dec", {"ALICE", enc}).value, "abc");
}

TEST(FieldEncryption, ModuleFileNameIsTheRunningProgram)
{
    Sandbox box(0);
    EXPECT_EQ(box.call("module").value, QFileInfo(box.path("encdll_probe")).canonicalFilePath().toStdString());
}

} // namespace
