// GetParam, SetParam and DelParam on a real parameter store in a temporary data
// folder.
#include "params/EncDLL.h"
#include "params/FieldText.h"
#include "params/ParamsDataModuleUnit.h"
#include "tests/support/ScriptedPrompts.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "tests/support/ScriptHarness.h"
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using namespace quillo;
using namespace quillo::test;
using quillo::script::test::BrowserKind;
using quillo::script::test::ScriptHarness;

namespace {

class ParamFunctions : public ::testing::Test {
protected:
    // The store depends on the globals DataDir and CurrentUser, so both are set before
    // EnterUserSession opens the user's session.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
        DataDir = folder.data();
        CurrentUser = QStringLiteral("ALICE");
        EnterUserSession();
        EncryptionMode = 0;
    }
    // Releasing the store lets the next test open it fresh from its own folder.
    void TearDown() override { FreeParamsDataModule(); }

    DataFolder folder;
    ScriptHarness h {BrowserKind::None};
    ScriptedPrompts prompts;
    PromptsScope scope {prompts};
};

TEST_F(ParamFunctions, SetGetAndDelete)
{
    ASSERT_TRUE(h.run({
        "begin",
        "  Writeln('[' + GetParam('site') + ']');",
        "  SetParam('site', 'first value');",
        "  SetParam('site', 's3cret pass');",
        "  SetParam('other', 'kept');",
        "  Writeln('[' + GetParam('site') + ']');",
        "  Writeln('[' + GetParam('SITE') + ']');",
        "  DelParam('site');",
        "  DelParam('never there');",
        "  Writeln('[' + GetParam('site') + '][' + GetParam('other') + ']');",
        "  SetParam('site', 'again');",
        "end.",
    })) << h.error().toStdString();
    // An unset name reads as empty. The second SetParam replaces the first, and 'SITE' reads as
    // empty, so names are compared case-sensitively. Deleting a name that was never set is silent.
    EXPECT_EQ(h.written(), (QStringList {"[]", "[s3cret pass]", "[]", "[][kept]"}));
    EXPECT_TRUE(prompts.texts().isEmpty());

    // The store on disk holds the values for this user only, unhidden.
    FreeParamsDataModule();
    // With the module freed, ReadParameter opens the store from disk again and finds the last
    // value written.
    EXPECT_EQ(ReadParameter("site"), "again");
    ASSERT_TRUE(LocateParameter("site"));
    // Field F4, decrypted with the user's name, holds kPlainType, which is the store's mark for a
    // value kept unhidden.
    EXPECT_EQ(DecryptText(CurrentUser, DataModule2().ClientDataSet1.fieldValue("F4")), kPlainType);
    FreeParamsDataModule();
    // Under another user the value that ALICE stored is not found.
    CurrentUser = QStringLiteral("BOB");
    EnterUserSession();
    EXPECT_EQ(ReadParameter("site"), "");
}

} // namespace
