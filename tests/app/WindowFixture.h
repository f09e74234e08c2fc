// A logged-in user with a fresh Data folder and an empty settings folder, and
// the main window built for that user, with scripted prompts.
#pragma once

#include "params/FieldText.h"
#include "tests/support/TestDataFolder.h"

#include "app/Main.h"
#include "core/NewUser.h"
#include "core/QuilloDM.h"
#include "authoring/Script.h"
#include "runhost/RunHost.h"
#include "tests/support/ScriptedPrompts.h"
#include "app/ScriptTree.h"
#include "core/Session.h"
#include "admin/Users.h"
#include "admin/LockWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace quillo::test {

// Creates any missing parent folders, then replaces the file's contents; ASSERT_TRUE only returns
// from this function, so a caller sees the failure through HasFatalFailure and is not stopped.
inline void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

class WindowTest : public ::testing::Test {
protected:
    // Points the data, config and Chromium folders at the fresh folder before anything reads them,
    // and resets the command-line globals and the run host's ScriptEnded flag, which outlive a
    // single test in this process.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLO_DATA_DIR", folder.data().toUtf8());
        qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
        qputenv("XDG_CONFIG_HOME", folder.config().toUtf8());
        qputenv("QUILLO_CHROMIUM_SYSTEM_DIR", (folder.config() + "/chromium-system").toUtf8());
        DataDir = folder.data();
        GenericDir = DataDir + "_Generic/";
        CmdScript.clear();
        CmdAutoClose = false;
        CmdExecInIE = 0;
        if (script::RunHost* host = script::ProcessRunHostIfCreated())
            host->runner().state().ScriptEnded = false;
    }

    void TearDown() override
    {
        // The window goes before the forms and the data module are freed.
        window.reset();
        FreeTimeoutForm();
        FreeUsersForm();
        FreeDataModule();
    }

    // Adds the user (password "secret1") and logs in as that user.
    void login(const QString& name, bool admin = true, const QString& homePage = {})
    {
        GetDataModule();
        // Adds the user only when no control record carries its owner tag, so a second login with
        // the same name reuses that user.
        if (!dmQuillo->ClientDataSetCtrls.locate("F1", OwnerTag(name))) {
            ASSERT_TRUE(AddNewUser(*dmQuillo, name, "secret1", name + " Tester", homePage, admin));
        }
        // LoginUser takes its credentials from CommandLineArguments.
        CommandLineArguments = {"/LOGIN", name, "/PASSWORD", "secret1"};
        ASSERT_TRUE(dmQuillo->LoginUser());
    }

    void openWindow()
    {
        window = std::make_unique<TMainForm>();
        window->resize(1000, 700);
        window->show();
    }

    QString userDir() const { return DataDir + CurrentUser + "/"; }

    DataFolder folder;
    ScriptedPrompts answers;
    // Declared after answers, so the scope is built on an existing answers and torn down before
    // it.
    PromptsScope scope {answers};
    std::unique_ptr<TMainForm> window;
};

} // namespace quillo::test
