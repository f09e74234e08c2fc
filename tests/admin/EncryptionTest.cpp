// The encryption dialog and its changes of mode against real stores and real
// custom libraries placed beside the program; a change killed on its way.
#include "tests/admin/AdminFixture.h"
#include "core/EncConf.h"
#include "params/EncDLL.h"
#include "admin/EncryptForm.h"
#include "core/Settings.h"

#include <QButtonGroup>
#include <QAbstractButton>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace quillo;
using namespace quillo::test;

namespace {

// Each test puts one of these libraries in place by copying it into kDir as libquilloen.so.
const QString kDir = QStringLiteral(QUILLO_ENCCONF_DIR);
const QString kSample = kBuildDir + "/samples/libquilloen.so";
const QString kBroken = kBuildDir + "/samples/broken/libquilloen.so";
const QString kPlusOne = kDir + "/plus_one/libquilloen.so";
const QString kRawXor = kDir + "/raw_xor/libquilloen.so";
const QString kCrashing = kDir + "/crashing/libquilloen.so";
const QString kRandomised = kDir + "/randomised/libquilloen.so";

class EncryptionTest : public AdminFixture {
protected:
    // Every test starts in mode 0 with the sample library in place. BOBBY owns "pin", ALICE owns
    // "site" and a name with an accent and a control character, and ALICE is the session user at
    // the end.
    void SetUp() override
    {
        AdminFixture::SetUp();
        EncryptionMode = 0;
        useLibrary(kSample);
        asUser("BOBBY");
        WriteParameter("pin", "1234");
        asUser("ALICE");
        WriteParameter("site", "alpha");
        WriteParameter(QString::fromUtf8("caf\xc3\xa9 \x01"), "x");
    }
    void TearDown() override
    {
        // The mode is reset and the copied library removed before the base fixture frees the data
        // modules.
        EncryptionMode = 0;
        QFile::remove(kDir + "/libquilloen.so");
        AdminFixture::TearDown();
    }
    void useLibrary(const QString& source)
    {
        QFile::remove(kDir + "/libquilloen.so");
        // An empty source leaves no library in place.
        if (!source.isEmpty()) {
            ASSERT_TRUE(QFile::copy(source, kDir + "/libquilloen.so"));
        }
    }
    void asUser(const QString& user)
    {
        // The params data module is freed before the user changes, so the next session reads as
        // the new user.
        FreeParamsDataModule();
        CurrentUser = user;
        EnterUserSession();
    }
    QString readAs(const QString& user, const QString& name)
    {
        asUser(user);
        return ReadParameterChecked(name);
    }
    // Chooses the mode in the dialog and presses OK, answering the question Yes.
    void choose(int mode)
    {
        TEncryptForm form;
        form.show();
        // The dialog must open with the current mode checked. Yes is queued before OK is pressed,
        // and the dialog must be hidden afterwards.
        EXPECT_TRUE(form.rgEncryptTypeItems->button(EncryptionMode)->isChecked());
        QTest::mouseClick(form.rgEncryptTypeItems->button(mode), Qt::LeftButton);
        prompts.answer(true);
        QTest::mouseClick(form.bnOK, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    }
    QByteArray paramFile()
    {
        // The raw bytes of the store let a test check that a refused change left it untouched.
        QFile f(DataDir + "param.nbi");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QString setting(const QString& key) { return SettingsStore().readString("PARAM", key); }
    void expectAllReadable()
    {
        EXPECT_EQ(readAs("ALICE", "site"), "alpha");
        EXPECT_EQ(readAs("ALICE", QString::fromUtf8("caf\xc3\xa9 \x01")), "x");
        EXPECT_EQ(readAs("BOBBY", "pin"), "1234");
    }
};

TEST_F(EncryptionTest, AFailedSwitchToCustomChangesNothing)
{
    struct Case {
        QString library;
        QString message;
    };
    // Each bad library, or none at all, shows the question and then its own message. Mode 0, the
    // store's bytes and the empty VALID and SETTING entries must all remain.
    const QList<Case> cases = {
        {kBroken, kRoundTripText}, // encryption fails, no decryption
        {kRawXor, kUnstorableText},
        {kRandomised, kNotDeterministicText},
        {{}, kLibraryMissingText},
    };
    const QByteArray before = paramFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        useLibrary(c.library);
        prompts.clear();
        choose(1);
        EXPECT_EQ(prompts.texts(), (QStringList {kEncryptQuestion, c.message}));
        EXPECT_EQ(EncryptionMode, 0);
        EXPECT_EQ(paramFile(), before);
        EXPECT_TRUE(setting("VALID").isEmpty());
        EXPECT_TRUE(setting("SETTING").isEmpty());
    }
    // The sample library goes back so the final reads can succeed.
    useLibrary(kSample);
    expectAllReadable();
}

TEST_F(EncryptionTest, SameModeAsksNothingAndNoKeepsEverything)
{
    const QByteArray before = paramFile();
    // Choosing the mode already set asks nothing. A No to the question for mode 2 leaves the mode
    // and store as they were.
    choose(0);
    EXPECT_TRUE(prompts.texts().isEmpty());
    prompts.clear();
    TEncryptForm form;
    form.show();
    QTest::mouseClick(form.rgEncryptTypeItems->button(2), Qt::LeftButton);
    prompts.answer(false);
    QTest::mouseClick(form.bnOK, Qt::LeftButton);
    EXPECT_EQ(prompts.texts(), QStringList {kEncryptQuestion});
    EXPECT_EQ(EncryptionMode, 0);
    EXPECT_EQ(paramFile(), before);
}

TEST_F(EncryptionTest, ModesZeroOneTwoZeroReencryptEveryUser)
{
    const QByteArray mode0 = paramFile();
    choose(1);
    EXPECT_EQ(prompts.texts(), (QStringList {kEncryptQuestion, kEncryptionChangedText}));
    EXPECT_EQ(EncryptionMode, 1);
    // Mode 1 writes a certificate to VALID and stores the mode, and the store's bytes change.
    // Reading afterwards raises no prompt.
    const QString certificate = setting("VALID");
    ASSERT_FALSE(certificate.isEmpty());
    EXPECT_EQ(LoadEncryptionMode(), 1);
    const QByteArray mode1 = paramFile();
    EXPECT_NE(mode1, mode0);
    prompts.clear();
    expectAllReadable();
    EXPECT_TRUE(prompts.texts().isEmpty());

    choose(2);
    EXPECT_EQ(EncryptionMode, 2);
    // Going from mode 1 to mode 2 keeps the certificate.
    EXPECT_EQ(setting("VALID"), certificate); // kept
    EXPECT_NE(paramFile(), mode1);
    // Bobby's record too is in double encoding now.
    bool bobbyFound = false;
    // Records are read from the files as another process would. Field one is the owner tag and
    // field three the stored value, which must decode in mode 2.
    for (const QStringList& r : fileRecords("param"))
        if (r[0] == OwnerTag("BOBBY")) {
            bobbyFound = true;
            EXPECT_EQ(DecodeStoredValue(2, "BOBBY", r[2].toStdString()), "1234");
        }
    EXPECT_TRUE(bobbyFound);
    expectAllReadable();

    choose(0);
    EXPECT_EQ(EncryptionMode, 0);
    EXPECT_TRUE(setting("VALID").isEmpty());
    useLibrary({}); // mode 0 needs no custom library and checks no certificate
    prompts.clear();
    expectAllReadable();
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(EncryptionTest, GetParamChecksTheCertificateOfTheLibraryInPlace)
{
    // After the switch to mode 1, three broken set-ups are tried: a different library with the
    // right certificate, the sample library with a certificate built from another phrase, and no
    // certificate. Each read returns empty and shows one Information message.
    choose(1);
    ASSERT_EQ(EncryptionMode, 1);
    const QString certificate = setting("VALID");
    const QString otherKey = QString::fromStdString(
        CustomEncryptField(kCustomProgramName, kCustomLibraryName, EncryptField("*", "9999OtherWords")));
    struct Case {
        QString library, certificate, message;
    };
    const QList<Case> cases = {
        {kPlusOne, certificate, kInvalidCertificateText}, // another library in place
        {kSample, otherKey, kMismatchText},               // a certificate of another key
        {kSample, QString(), kCertificateMissingText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        useLibrary(c.library);
        SaveCertificate(c.certificate);
        prompts.clear();
        EXPECT_EQ(readAs("ALICE", "site"), "");
        EXPECT_EQ(prompts.texts(), QStringList {c.message});
        EXPECT_EQ(prompts.records().value(0).messageKind, MessageKind::Information);
    }
    // Restoring the library and its certificate makes every value readable again without prompts.
    useLibrary(kSample);
    SaveCertificate(certificate);
    prompts.clear();
    expectAllReadable();
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(EncryptionTest, AChangeKilledOnItsWayLeavesOneConsistentMode)
{
    choose(1);
    ASSERT_EQ(EncryptionMode, 1);
    const QByteArray mode1 = paramFile();
    const auto runChild = [&](const char* where) {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The child is asked to go to mode 2. Merged output puts its printed messages in the
        // failure text, and CrashExit shows it was killed.
        child.start(kDir + "/encconf_child", {DataDir, folder.config(), "2", where});
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
    };

    // Killed at the second record, the child leaves the store's bytes and the stored mode 1
    // unchanged, so reconciling keeps mode 1.
    runChild("record"); // killed while re-encrypting: nothing changed
    EXPECT_EQ(paramFile(), mode1);
    EXPECT_EQ(LoadEncryptionMode(), 1);
    ReconcileEncryptionSettings(DataDir);
    EXPECT_EQ(EncryptionMode, 1);
    expectAllReadable();

    // Killed after the store was written but before the mode was stored, the child leaves the
    // stored mode at 1. ReconcileEncryptionSettings follows the store and moves both to 2.
    runChild("store"); // killed after the store was replaced: the next start follows the store
    EXPECT_NE(paramFile(), mode1);
    EXPECT_EQ(LoadEncryptionMode(), 1);
    ReconcileEncryptionSettings(DataDir);
    EXPECT_EQ(EncryptionMode, 2);
    EXPECT_EQ(LoadEncryptionMode(), 2);
    expectAllReadable();
}

// A customer library that crashes on a value ends the read with an error
// naming it; the program goes on (to end the run and write its report).
TEST_F(EncryptionTest, ACrashInTheCustomLibraryIsAnErrorNotTheProgramsEnd)
{
    // The crashing library is in place during the switch, and the new value is written with it.
    useLibrary(kCrashing);
    choose(1);
    ASSERT_EQ(EncryptionMode, 1);
    WriteParameter("bomb", "boom");
    // Two tries show that a crash during one read does not stop the next. A read of another value
    // then succeeds.
    for (int i = 0; i < 2; ++i) {
        try {
            ReadParameterChecked("bomb");
            ADD_FAILURE() << "no error";
        } catch (const EncryptionError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("libquilloen.so crashed (SIGSEGV) in QuilloCustomDecrypt"))
                << e.what();
        }
    }
    EXPECT_EQ(ReadParameterChecked("site"), "alpha");
}

// This process read the store in mode 0, as a run that sleeps; another one
// switches to mode 1 meanwhile, and back after this one wrote.
TEST_F(EncryptionTest, ARunStartedBeforeAChangeOfModeReadsAndWritesInTheNewMode)
{
    ASSERT_EQ(ReadParameterChecked("site"), "alpha");
    // "none" lets the child finish, so it must exit with 3 and print the changed-mode message.
    const auto switchTo = [&](const char* mode) {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(kDir + "/encconf_child", {DataDir, folder.config(), mode, "none"});
        EXPECT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 3) << out.toStdString();
        EXPECT_TRUE(out.contains(kEncryptionChangedText)) << out.toStdString();
    };
    switchTo("1");
    EXPECT_EQ(EncryptionMode, 0); // nothing told this process yet
    EXPECT_EQ(ReadParameterChecked("site"), "alpha");
    // Writing makes this process take up the new mode: EncryptionMode is 1 afterwards, and the
    // deletion is done in mode 1.
    WriteParameter("late", "written after the change");
    EXPECT_EQ(EncryptionMode, 1);
    EXPECT_EQ(ReadParameterChecked("late"), "written after the change");
    DeleteParameter(QString::fromUtf8("caf\xc3\xa9 \x01"));

    // After the switch back to 0, the late value still reads, the deleted name reads empty, and
    // both users' older values survive.
    switchTo("0");
    EXPECT_EQ(ReadParameterChecked("late"), "written after the change");
    EXPECT_EQ(ReadParameterChecked(QString::fromUtf8("caf\xc3\xa9 \x01")), "");
    EXPECT_EQ(readAs("ALICE", "site"), "alpha");
    EXPECT_EQ(readAs("BOBBY", "pin"), "1234");
    EXPECT_EQ(EncryptionMode, 0);
}

} // namespace
