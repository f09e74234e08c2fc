// A data folder with the shipped empty parameter store, CurrentUser ALICE and
// scripted prompts; the parameter data module is made anew for each case.
#pragma once

#include "params/EncDLL.h"
#include "params/FieldText.h"
#include "params/ParamsDataModuleUnit.h"
#include "tests/support/ScriptedPrompts.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace quillo::test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_paramstore";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv); // lives until the process ends
    return *instance;
}

class ParamFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
        DataDir = folder.data();
        CurrentUser = QStringLiteral("ALICE");
        EnterUserSession();
        EncryptionMode = 0;
        scope = std::make_unique<PromptsScope>(prompts);
        SetParameterListRefresher([this] { ++refreshes; });
    }
    void TearDown() override
    {
        FreeParamsDataModule();
        SetParameterListRefresher({});
        scope.reset();
        EncryptionMode = 0;
    }

    void asUser(const QString& user)
    {
        FreeParamsDataModule();
        CurrentUser = user;
        EnterUserSession();
    }

    // Every record of the file, unfiltered, as a second process would see it.
    QList<QStringList> fileRecords()
    {
        RecordStore s;
        s.setFiles(DataDir + "param.nbi", DataDir + "paramDp.xtr", DataDir + "paramXl.xtr");
        s.open();
        QList<QStringList> out;
        for (s.first(); !s.eof(); s.next())
            out << QStringList {s.fieldValue("F1"), s.fieldValue("F2"), s.fieldValue("F3"), s.fieldValue("F4")};
        return out;
    }

    // Appends a record as the editor's Add does.
    void addRecord(const QString& name, const QString& value, bool hidden)
    {
        RecordStore& s = DataModule2().ClientDataSet1;
        s.append();
        s.setFieldValue("F2", EncodeParamText(name));
        s.setFieldValue("F3", EncodeParamText(value));
        s.setFieldValue("F4", EncryptText(CurrentUser, hidden ? kPasswordType : kPlainType));
        s.post();
        s.applyUpdates();
    }

    DataFolder folder;
    ScriptedPrompts prompts;
    std::unique_ptr<PromptsScope> scope;
    int refreshes = 0;
};

} // namespace quillo::test
