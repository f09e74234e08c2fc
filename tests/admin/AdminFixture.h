// A fresh data folder with the users ALICE (administrator) and BOBBY, scripted
// prompts, and helpers to act on modal windows as they open.
#pragma once

#include "params/FieldText.h"
#include "core/NewUser.h"
#include "params/ParamsDataModuleUnit.h"
#include "core/QuilloDM.h"
#include "tests/support/ScriptedPrompts.h"
#include "core/Session.h"
#include "tests/support/TestDataFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace quillo::test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_admin";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv); // lives until the process ends
    return *instance;
}

// Runs action on the modal window of type W as soon as it is shown.
template <class W> void whenShown(std::function<void(W&)> action)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*w);
        }
    });
    timer->start(10);
}

class AdminFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
        DataDir = folder.data();
        scope = std::make_unique<PromptsScope>(prompts);
        ASSERT_TRUE(AddNewUser(GetDataModule(), "alice", "secret1", "Alice Smith", "http://127.0.0.1/a", true));
        ASSERT_TRUE(AddNewUser(GetDataModule(), "bobby", "secret2", "Bob Jones", "http://127.0.0.1/b", false));
        CurrentUser = QStringLiteral("ALICE");
        CurrentPassword = QStringLiteral("secret1");
        EnterUserSession();
    }
    void TearDown() override
    {
        FreeParamsDataModule();
        FreeDataModule();
        scope.reset();
    }

    // Every record of a store file in the data folder, as another process sees it.
    QList<QStringList> fileRecords(const QString& name)
    {
        RecordStore s;
        s.setFiles(DataDir + name.toLower() + ".nbi", DataDir + name + "Dp.xtr", DataDir + name + "Xl.xtr");
        s.open();
        QList<QStringList> out;
        for (s.first(); !s.eof(); s.next()) {
            QStringList r;
            for (int i = 1; i <= s.fieldCount(); ++i)
                r << s.fieldValue(QStringLiteral("F%1").arg(i));
            out << r;
        }
        return out;
    }
    int ownedRecords(const QString& store, const QString& user)
    {
        int n = 0;
        for (const QStringList& r : fileRecords(store))
            n += r.value(0) == OwnerTag(user) ? 1 : 0;
        return n;
    }

    DataFolder folder;
    ScriptedPrompts prompts;
    std::unique_ptr<PromptsScope> scope;
};

} // namespace quillo::test
