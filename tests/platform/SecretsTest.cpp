// What leaves for a terminal: parameter values masked, control characters
// escaped; core dumps off; passwords read from a private file or a line.
#include "platform/ConsoleOutput.h"
#include "platform/CoreDumps.h"
#include "platform/SecretInput.h"
#include "platform/Secrets.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace quillo;

namespace {

class SecretsTest : public ::testing::Test {
protected:
    void TearDown() override { ClearSecrets(); }
};

// What PrintLine writes, read back from a temporary file.
QString printed(const QString& line)
{
    std::FILE* f = std::tmpfile();
    PrintLine(line, f);
    std::rewind(f);
    QByteArray bytes;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(f);
    return QString::fromUtf8(bytes);
}

TEST_F(SecretsTest, HeldValuesAreMaskedLongestFirst)
{
    AddSecret("S3cr3t-value");
    AddSecret("S3cr3t");
    AddSecret("abc"); // too short to hold
    AddSecret("");
    struct Case {
        QString text, masked;
    };
    const Case cases[] = {
        {"pw S3cr3t-value end", "pw *** end"},
        {"S3cr3t and S3cr3t-value", "*** and ***"},
        {"\"S3cr3t-value\" is an invalid integer", "\"***\" is an invalid integer"},
        {"abc stays", "abc stays"},
        {"s3cr3t-value differs in case", "s3cr3t-value differs in case"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.text.toStdString();
    ClearSecrets();
    EXPECT_EQ(MaskSecrets("S3cr3t-value"), "S3cr3t-value");
}

TEST_F(SecretsTest, ControlCharactersAreWrittenOut)
{
    struct Case {
        QString text, oneLine, keepingBreaks;
    };
    const Case cases[] = {
        {"plain text", "plain text", "plain text"},
        {QString("a\x1b[2Jb"), "a\\x1b[2Jb", "a\\x1b[2Jb"},
        {"one\nquillo: forged", "one\\nquillo: forged", "one\nquillo: forged"},
        {"cr\r\nlf", "cr\\r\\nlf", "cr\nlf"},
        {"over\rwrite", "over\\rwrite", "over\\rwrite"},
        {"tab\there", "tab\\there", "tab\there"},
        {QString("nul") + QChar(0) + "bel\a", "nul\\x00bel\\x07", "nul\\x00bel\\x07"},
        {QString("del") + QChar(0x7f), "del\\x7f", "del\\x7f"},
        {QString("c1") + QChar(0x9b) + "2J", "c1\\u009b2J", "c1\\u009b2J"},
        {QString("txt") + QChar(0x202e) + "lmx.exe", "txt\\u202elmx.exe", "txt\\u202elmx.exe"},
        {QString("iso") + QChar(0x2066) + QChar(0x2069), "iso\\u2066\\u2069", "iso\\u2066\\u2069"},
        {QString::fromUtf8("Grüße € 日本"), QString::fromUtf8("Grüße € 日本"), QString::fromUtf8("Grüße € 日本")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oneLine.toStdString());
        EXPECT_EQ(EscapeControls(c.text), c.oneLine);
        EXPECT_EQ(EscapeControls(c.text, LineBreaks::Keep), c.keepingBreaks);
        // Escaped text is left as it is when it passes again.
        EXPECT_EQ(EscapeControls(c.oneLine), c.oneLine);
    }
}

TEST_F(SecretsTest, PrintLineMasksAndEscapes)
{
    AddSecret("S3cr3t-value");
    EXPECT_EQ(printed(QString("pw S3cr3t-value\x1b[2J\nnext")), "pw ***\\x1b[2J\nnext\n");
    AddSecret(QString("ab\x1b"
                      "cd"));
    EXPECT_EQ(printed(QString("x ab\x1b"
                              "cd y")),
              "x *** y\n");
}

TEST(CoreDumps, AreOffAndTheProcessIsNotDumpable)
{
    ASSERT_TRUE(DisableCoreDumps());
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, 0u);
    EXPECT_EQ(limit.rlim_max, 0u);
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

TEST(SecretInput, APasswordFileMustBeTheUsersOwnAndPrivate)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray content;
        QFile::Permissions mode;
        QString password; // empty: refused
        QString error;    // part of the refusal
    };
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const Case cases[] = {
        {"pass word\n", owner, "pass word", {}},
        {"first\r\nsecond\n", QFile::ReadOwner, "first", {}},
        {"no line break", owner, "no line break", {}},
        {"pw\n",
         owner | QFile::ReadGroup,
         {},
         "can be read or changed by others (mode 0640); make it mode 0600 or 0400"},
        {"pw\n", owner | QFile::ReadOther, {}, "(mode 0604)"},
        {"pw\n", owner | QFile::WriteGroup, {}, "(mode 0620)"},
        {"\nsecond\n", owner, {}, "holds no password"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString("pw%1").arg(n++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        ASSERT_TRUE(f.setPermissions(c.mode));
        SCOPED_TRACE(c.content.toStdString());
        const SecretRead read = ReadSecretFile(path);
        if (c.password.isEmpty()) {
            EXPECT_FALSE(read.value);
            EXPECT_TRUE(read.error.contains(c.error)) << read.error.toStdString();
            EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();
        } else {
            ASSERT_TRUE(read.value) << read.error.toStdString();
            EXPECT_EQ(*read.value, c.password);
        }
    }
    EXPECT_TRUE(ReadSecretFile(dir.path()).error.contains("not a regular file"));
    EXPECT_TRUE(ReadSecretFile(dir.filePath("none")).error.contains("cannot open"));
    // A file of another user is refused whatever its mode (root can make one).
    if (::geteuid() == 0) {
        const QString other = dir.filePath("other");
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pw\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(owner));
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        EXPECT_TRUE(ReadSecretFile(other).error.contains("belongs to another user"));
    }
}

TEST(SecretInput, TheFirstLineOfAStream)
{
    struct Case {
        QByteArray input;
        QString line;
    };
    const Case cases[] = {{"from stdin\nrest\n", "from stdin"}, {"crlf\r\n", "crlf"}, {"", {}}, {"\n", {}}};
    for (const Case& c : cases) {
        std::FILE* f = std::tmpfile();
        std::fwrite(c.input.constData(), 1, size_t(c.input.size()), f);
        std::rewind(f);
        const SecretRead read = ReadSecretLine(f);
        std::fclose(f);
        EXPECT_EQ(read.value.value_or(QString()), c.line) << c.input.toStdString();
        EXPECT_EQ(read.error.isEmpty(), !c.line.isEmpty());
    }
}

} // namespace
