// The main window as a user meets it: roles, the address box and history, the
// secure icon, quick links and function links that run their script.
#include "platform/ProgramFolder.h"
#include "tests/app/WindowFixture.h"

#include "app/About.h"
#include "app/BusyIndicator.h"
#include "chromium-panel/BrowserButton.h"
#include "admin/ChangeCUD.h"
#include "app/FunctionLinkPage.h"
#include "locale/Lang.h"
#include "params/ParamsDataModuleUnit.h"
#include "app/QuickLinks.h"
#include "app/RunOutputPanel.h"
#include "platform/Secrets.h"
#include "authoring/Script.h"
#include "authoring/ScriptEditor.h"
#include "core/Settings.h"
#include "demo-site/DemoSite.h"
#include "core/UserAdmin.h"
#include "browser/WebEngineDriver.h"
#include "widgets/BrowserView.h"
#include "admin/LockWindow.h"

#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSet>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace quillo;
using namespace quillo::test;

namespace {

// Runs once for an administrator and once for an ordinary user. The window is destroyed and
// rebuilt on each pass, so each check sees the menu state of a window opened after that login.
TEST_F(WindowTest, AdministratorItemsFollowTheRole)
{
    // Menu actions that only an administrator may use. Each is checked twice: the "roleAllows"
    // property and isEnabled() must both equal the admin flag, so setting only one of them fails.
    const QStringList items = {"mnuUserAddNewUser", "mnuUserManageUsers", "mnuToolsEncryptConfig",
                               "mnuToolsLangConfig"};
    for (const auto& [user, admin] : {std::pair {QString("boss"), true}, std::pair {QString("clerk"), false}}) {
        // Drops the previous pass's window before the next login, so no window built for the other
        // role is still alive.
        window.reset();
        login(user, admin);
        openWindow();
        // CurrentRole is set by login(): "ADMIN" when the admin flag is true, otherwise "USER".
        EXPECT_EQ(CurrentRole, admin ? "ADMIN" : "USER");
        // The title ends with the user's full name. For these fixture users that is the login name
        // followed by " Tester".
        EXPECT_EQ(window->windowTitle(), "Quillo 2.4b - logged in as " + user + " Tester");
        for (const QString& item : items) {
            EXPECT_EQ(window->action(item)->property("roleAllows").toBool(), admin) << item.toStdString();
            EXPECT_EQ(window->action(item)->isEnabled(), admin) << item.toStdString();
        }
        // Change User Info stays enabled for both roles, unlike the administrator items above.
        EXPECT_TRUE(window->action("mnuUserChangeInfo")->isEnabled());
    }
}

// Checks that the inactivity lock takes its time-out from the stored user record and counts mouse
// movement as activity. It then checks that a user without a time-out gets neither the timer nor
// the lock form.
TEST_F(WindowTest, TheLockStartsWithTheUsersTimeOutAndSeesMouseMoves)
{
    login("clerk", false);
    // The user record is stored under the upper-cased login, "CLERK". The time-out is changed
    // before the window opens because the window reads it when it is built.
    UserInfo info = *LoadUserInfo(GetDataModule(), "CLERK");
    info.timeout = "1";
    ASSERT_TRUE(SaveUserInfo(GetDataModule(), "CLERK", info));
    openWindow();
    ASSERT_TRUE(window->tiTimeOut->isActive());
    // The timer's interval is 3000 ms whatever the time-out is, so it only polls. The length of
    // the time-out itself is held by the lock form.
    EXPECT_EQ(window->tiTimeOut->interval(), 3000);
    TTimeoutForm& lock = GetTimeoutForm();
    // A stored time-out of "1" becomes 60 seconds, so the stored value is read as minutes.
    EXPECT_EQ(lock.lock().TimeoutSeconds, 60);
    EXPECT_EQ(lock.pnUser->text(), "clerk Tester");
    // A fixed clock set well after the real time puts the last recorded activity far in the past,
    // so TimedOut() is true before any input arrives.
    const QDateTime later(QDate(2030, 1, 2), QTime(3, 4, 5));
    lock.lock().SetClock([&] { return later; });
    EXPECT_TRUE(lock.lock().TimedOut());
    // The moves go to the address box, a child widget, so activity is seen anywhere in the window
    // and not only on the main form.
    QTest::mouseMove(window->URLs, QPoint(5, 5));
    QTest::mouseMove(window->URLs, QPoint(9, 9));
    // The last activity is taken from the injected clock as seconds since midnight: 3*3600 + 4*60
    // + 5 = 11045 for 03:04:05.
    EXPECT_EQ(lock.lock().LastActivitySeconds, 3 * 3600 + 4 * 60 + 5);
    EXPECT_FALSE(lock.lock().TimedOut());
    // Releases the shared lock form so the second half can check that no new one is created.
    FreeTimeoutForm();

    // No time-out: no lock.
    window.reset();
    // login() is called here without the admin flag and without setting a time-out, so the window
    // opens with the timer stopped and no lock form.
    login("boss");
    openWindow();
    EXPECT_FALSE(window->tiTimeOut->isActive());
    EXPECT_FALSE(TimeoutFormExists());
}

// Checks the Tools item that adds or removes the browser button. It is offered only when the
// extension can be installed or an entry already exists.
TEST_F(WindowTest, BrowserButtonIsOfferedOnlyWithThePlugInHostOrToRemoveIt)
{
    login("boss");
    openWindow();
    QMenu* tools = window->findChild<QMenu*>("mnuTools");
    ASSERT_TRUE(tools);
    QAction* item = window->action("mnuToolsAddQuilloToIE");
    // The item's enabled and checked state is recomputed when the Tools menu is about to show.
    // Emitting the signal runs that update without opening the menu.
    emit tools->aboutToShow();
    // No plug-in host beside the test program: nothing to add.
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(item->isChecked());

    // A button written earlier (as the command writes it) can be removed.
    band::SetBrowserButton(true);
    QFile entry(band::BrowserButtonEntryPath());
    // The entry must lie under the fixture's config folder, so the test never touches the real
    // user's browser settings.
    EXPECT_TRUE(entry.fileName().startsWith(folder.config())) << entry.fileName().toStdString();
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The entry is JSON naming the extension package in the program folder and its version.
    const QJsonObject json = QJsonDocument::fromJson(entry.readAll()).object();
    entry.close();
    EXPECT_EQ(json["external_crx"].toString(), ProgramDir() + "extension.crx");
    EXPECT_EQ(json["external_version"].toString(), "1.3");
    // The browser runs as its own process and reads the entry, so the file must be readable by
    // others.
    EXPECT_TRUE(entry.permissions() & QFile::ReadOther);
    emit tools->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    // With the entry present, the checked item removes it when triggered.
    item->trigger();
    EXPECT_FALSE(entry.exists());
    EXPECT_EQ(answers.texts(),
              QStringList({"You will need to restart Chromium in order to see the Quillo button.",
                           "The Quillo button will no longer be available in Chromium after you restart it."}));
    // With the entry gone and still no plug-in host, the item is disabled again.
    emit tools->aboutToShow();
    EXPECT_FALSE(item->isEnabled());
}

// Another top-level window stays open, so Qt's last-window-closed rule cannot end the loop. exec()
// returns 0 only if closing the main window ends the program itself.
TEST_F(WindowTest, ClosingTheMainWindowEndsTheProgramWhileOtherWindowsAreOpen)
{
    login("boss");
    openWindow();
    QWidget other; // the script or parameter window, say
    other.show();
    // Deferred to the first event-loop turn so the close happens inside exec() below.
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    QTimer fallback;
    fallback.setSingleShot(true);
    // Exits with 7 after ten seconds, so a close that does not end the program fails the check
    // below instead of hanging the test.
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// The program's end after the script editor, the calendar panel, Change User
// Info, Manage Users and Language Configuration were open (ExitChild.cpp),
// with the user's inactivity lock running: a clean exit, nothing on standard
// error about objects deleted twice or a damaged heap.
TEST_F(WindowTest, ExitIsCleanAfterTheEditorCalendarAndUserWindows)
{
    // Prepares a user, a script, a calendar file and mail settings for a separate process that
    // opens those windows and exits. Faults at exit would otherwise end or pollute this test
    // process.
    login("alice");
    UserInfo info = *LoadUserInfo(*dmQuillo, CurrentUser);
    // A non-empty time-out makes the window start the inactivity lock, so the lock is also torn
    // down during the child's exit.
    info.timeout = "5"; // the inactivity lock comes with the window
    ASSERT_TRUE(SaveUserInfo(*dmQuillo, CurrentUser, info));
    writeFile(userDir() + "One.nbs", "program One;\nbegin\n  WriteLn('one');\nend.\n");
    writeFile(folder.config() + "/calendar.ics", "BEGIN:VCALENDAR\nVERSION:2.0\nEND:VCALENDAR\n");
    // Points the calendar setting at the empty calendar written above, so the calendar panel has a
    // readable file to open.
    SettingsStore().writeString("OUTLOOK", "CALENDAR", folder.config() + "/calendar.ics");
    SettingsStore().writeString("OUTLOOK", "MAILDIR", folder.config() + "/no-maildir");
    // Releases this process's data module, so the saved user record is left for the child to open
    // on its own.
    FreeDataModule();

    QProcess child;
    // kBuildDir locates the helper program built alongside the tests.
    child.setProgram(kBuildDir + "/tests/app_window_exit_child");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits the system environment with its data and config folders redirected to the
    // fixture's, so it sees the user, script and settings written above.
    env.insert("QUILLO_DATA_DIR", folder.data());
    env.insert("QUILLO_CONFIG_DIR", folder.config());
    env.insert("XDG_CONFIG_HOME", folder.config());
    child.setProcessEnvironment(env);
    child.start();
    // Closes the child's standard input so it reads end-of-file if it tries to read from it.
    child.closeWriteChannel();
    // Waits up to two minutes for the child to exit.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    // Scans the child's standard error for Qt object and widget warnings, allocator messages and
    // sanitizer reports. Each must be absent.
    for (const char* fault : {"QObject:", "malloc", "free()", "AddressSanitizer", "runtime error", "QWidget:"})
        EXPECT_FALSE(err.contains(fault)) << fault << "\n" << err.toStdString();
}

// A user without a full name is named by his login name; a full name given in
// Change User Info shows at once.
TEST_F(WindowTest, TheTitleNamesTheUserWithOrWithoutAFullName)
{
    // Logs in a user that has a full name first, so the title for the next user cannot come from
    // leftover state.
    login("boss"); // a user with a full name logged in before
    GetDataModule();
    // The two empty strings leave the new user without a full name. The last argument makes this
    // user a non-administrator.
    ASSERT_TRUE(AddNewUser(*dmQuillo, "nonam", "secret1", "", "", false));
    // LoginUser() reads the login name and password from these simulated command-line arguments.
    CommandLineArguments = {"/LOGIN", "nonam", "/PASSWORD", "secret1"};
    ASSERT_TRUE(dmQuillo->LoginUser());
    openWindow();
    // Without a full name, the title shows the login name in upper case, as the user record is
    // keyed.
    EXPECT_EQ(window->windowTitle(), "Quillo 2.4b - logged in as NONAM");
    bool seen = false;
    // The Change User Info dialog is modal, so trigger() below blocks in the dialog's own event
    // loop. This timer fires inside that loop and fills in the form.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TChangeUserInfo*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda only returns from the lambda, so "seen" is checked
        // afterwards to prove the dialog was reached.
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_TRUE(form->FullNameEdit->text().isEmpty());
        form->FullNameEdit->setText("Nora Name");
        form->OKButton->click();
    });
    window->action("mnuUserChangeInfo")->trigger();
    EXPECT_TRUE(seen);
    // The new full name replaces the login name in the title as soon as OK is pressed, without
    // reopening the window.
    EXPECT_EQ(window->windowTitle(), "Quillo 2.4b - logged in as Nora Name");
    // No message box may appear on the way.
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
}

// The editor follows the tree's selection; a selected script that cannot be
// read (gone since the tree was built) is said once and changes nothing: Save
// then writes the script the editor shows, to its own file.
TEST_F(WindowTest, AScriptThatCannotBeReadDoesNotBecomeTheEditorsFile)
{
    login("boss");
    const QString one = userDir() + "One.nbs", two = userDir() + "Two.nbs";
    writeFile(one, "program One;\nbegin\nend.\n");
    writeFile(two, "program Two;\nbegin\nend.\n");
    openWindow();
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("One.nbs"));
    // Opens the script editor. FormActivate() then loads whatever script the tree has selected.
    window->action("ScriptAction")->trigger();
    authoring::TScriptEditor* editor = authoring::ScriptEditorIfCreated();
    ASSERT_NE(editor, nullptr);
    editor->FormActivate();
    authoring::TScriptForm& host = authoring::ScriptForm();
    ASSERT_EQ(host.ScriptFileName.toStdString(), one.toStdString());

    // The file is removed after the tree was built, so its node is still there to select while the
    // file cannot be read.
    ASSERT_TRUE(QFile::remove(two));
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("Two.nbs"));
    // The first activation with the unreadable selection reports the failure by throwing. It
    // leaves the editor's file name and title on One.nbs.
    EXPECT_THROW(editor->FormActivate(), std::exception);
    EXPECT_EQ(host.ScriptFileName.toStdString(), one.toStdString());
    EXPECT_EQ(editor->windowTitle(), "Quillo Script Editor - One.nbs");
    // A second activation with the same selection does not throw again, so the failure is reported
    // once and not at every focus change.
    EXPECT_NO_THROW(editor->FormActivate()); // said once, not at every activation
    EXPECT_EQ(host.editorLines().first(), "program One;");

    // Edits the shown text and saves. The save must go to One.nbs and must not recreate the
    // removed Two.nbs.
    host.setEditorLines({"program One;", "begin", "  WriteLn('edited');", "end."});
    editor->mnuSaveClick();
    EXPECT_FALSE(QFile::exists(two));
    QFile saved(one);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("edited"));
    editor->close();
}

// The labels of the address box and the quick links come from the text table.
TEST_F(WindowTest, TheAddressAndLinksLabelsAreTranslated)
{
    QTemporaryDir share;
    // Points the user data folder at a temporary directory, so UserLanguageDir() resolves inside
    // it and the German text table can be placed there.
    qputenv("XDG_DATA_HOME", share.path().toUtf8());
    QDir().mkpath(UserLanguageDir());
    ASSERT_TRUE(QFile::copy(kSourceDir + "/locale/Language/Deutsch.lng", UserLanguageDir() + "Deutsch.lng"));
    // The language file is chosen before the window opens, so the address and quick-link labels
    // are built from that table.
    LanguageFile = "Deutsch.lng";
    login("boss");
    openWindow();
    EXPECT_EQ(window->findChild<QLabel*>("lbAddress")->text(), "Adresse");
    EXPECT_EQ(window->findChild<QLabel*>("lbLinks")->text(), "Schnelllinks");
    // Restores the language and data folder for the tests that follow.
    LanguageFile.clear();
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(WindowTest, OnlyHiddenParametersAndTheLoginPasswordAreMasked)
{
    // Empties the list of values to mask, so only the values added in this test are hidden.
    ClearSecrets();
    login("alice");
    openWindow();
    const QString site = "http://127.0.0.1:8080/";
    // The third argument is true only for site-pw, the hidden parameter. The address stays
    // visible, and the copy is masked only because it equals the login password.
    ASSERT_TRUE(AddParameter("DEMO_SITE_ADDRESS", site, false, true));
    ASSERT_TRUE(AddParameter("site-pw", "S3cr3t-value", true, true));
    ASSERT_TRUE(AddParameter("copy", "secret1", false, true)); // the login password, kept plainly
    const QString log = userDir() + "visits.log";
    // One script sends each value to every output channel: output lines, the log file, a message
    // box, and a file-open error. Reset on a file named by the secret provokes an error whose text
    // would contain it.
    writeFile(userDir() + "masks.nbs",
              QStringLiteral("program masks;\nbegin\n"
                             "  Writeln(GetParam('DEMO_SITE_ADDRESS') + 'pages/links.html');\n"
                             "  Writeln('pw ' + GetParam('site-pw'));\n"
                             "  Writeln('login ' + GetParam('copy'));\n"
                             "  WriteToLog('%1', '', GetParam('DEMO_SITE_ADDRESS') + ' ' + GetParam('site-pw'));\n"
                             "  ShowMessage('box ' + GetParam('site-pw') + ' ' + GetParam('DEMO_SITE_ADDRESS'));\n"
                             "  Reset(GetParam('site-pw'));\n"
                             "end.\n")
                  .arg(log)
                  .toUtf8());
    // Rebuilds the tree so the script written after the window opened can be selected.
    window->tvQuillo->BuildScriptTree(CurrentUser);
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("masks.nbs"));
    authoring::TScriptForm& host = authoring::ScriptForm();
    QStringList placed;
    // Collects each error line the script form places in the output. The Reset failure must be the
    // only one.
    QObject::connect(&host, &authoring::TScriptForm::errorPlaced, window.get(),
                     [&](const QString& line) { placed << line; });
    // The run reports failure because the script ends in the Reset error.
    EXPECT_FALSE(window->RunSelectedScript(RunWhere::Embedded));
    const QStringList out = host.outputLines();
    EXPECT_TRUE(out.contains(site + "pages/links.html")) << out.join('\n').toStdString();
    EXPECT_TRUE(out.contains("pw ***")) << out.join('\n').toStdString();
    EXPECT_TRUE(out.contains("login ***")) << out.join('\n').toStdString();
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The log line joins the address and the hidden value. Only the hidden value is replaced by
    // "***".
    EXPECT_EQ(QString::fromUtf8(written.readAll()).trimmed(), site + " ***");
    ASSERT_FALSE(answers.records().isEmpty());
    EXPECT_EQ(answers.records().first().text, "box *** " + site);
    ASSERT_EQ(placed.size(), 1);
    // The file name inside the error message is masked like every other occurrence.
    EXPECT_TRUE(placed.first().contains("Cannot open file \"***\"")) << placed.first().toStdString();
    // Neither the hidden value nor the login password may appear anywhere in the output or the
    // error lines.
    EXPECT_FALSE((out + placed).join('\n').contains("S3cr3t")) << (out + placed).join('\n').toStdString();
    EXPECT_FALSE((out + placed).join('\n').contains("secret1"));
}

// Each case runs a script from the tree and compares the panel's lines exactly. The cases are a
// clean run, a compile error and a runtime error.
TEST_F(WindowTest, ARunFromTheTreeShowsItsOutputUnderTheBrowser)
{
    login("alice");
    openWindow();
    writeFile(userDir() + "hello.nbs", "program hello;\nbegin\n  Writeln('hello from the tree');\nend.\n");
    writeFile(userDir() + "broken.nbs", "program broken;\nbegin\n  Writeln('x');\n  Undefined;\nend.\n");
    writeFile(userDir() + "fails.nbs", "program fails;\nvar i: Integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    // The panel is found by object name and stays hidden until the first run.
    auto* panel = window->findChild<TRunOutputPanel*>("pnlRunOutput");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible()); // nothing ran yet
    struct Case {
        const char* script;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"hello.nbs", {"Compiling...", "Compiled successfully", "hello from the tree", "Successfully executed"}},
        {"broken.nbs",
         {"Compiling...", "broken.nbs(4,3) Error: Undeclared identifier: 'Undefined'", "Compilation failed"}},
        {"fails.nbs", {"Compiling...", "Compiled successfully", "fails.nbs(5,3) Runtime error: Division by zero"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(window->tvQuillo->SelectNodeByText(c.script));
        window->RunSelectedScript(RunWhere::Embedded);
        // Under the browser, in the window the user ran it from, with the placed form of its errors.
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(window->WebBrowser1View->isVisible());
        // The browser view must stay taller than the output panel.
        EXPECT_GT(window->WebBrowser1View->height(), panel->height()); // the page keeps the larger part
        // The panel's top, in window coordinates, must lie at or below the browser view's bottom
        // edge, so the panel sits under the page and not beside it.
        EXPECT_GE(panel->mapTo(window.get(), QPoint(0, 0)).y(),
                  window->WebBrowser1View->mapTo(window.get(), QPoint(0, window->WebBrowser1View->height())).y());
        EXPECT_EQ(panel->lines(), c.lines) << panel->lines().join('\n').toStdString();
        // Closed, it stays closed until the next run.
        panel->findChild<QToolButton*>("btnCloseRunOutput")->click();
        EXPECT_FALSE(panel->isVisible());
    }
}

// Checks that destroying the window deletes the temporary script files it knows of and clears the
// shared lists of files and inline lines.
TEST_F(WindowTest, TemporaryScriptFilesGoWithTheWindow)
{
    login("boss");
    openWindow();
    // As ExecuteInlineVBScript leaves them: a file that may hold parameter values.
    const QString file = folder.config() + "/TmpActiveScript.vbs";
    writeFile(file, "WScript.Echo \"secret\"");
    // The second path was never written, so the cleanup must also cope with files that do not
    // exist.
    authoring::ScriptForm().state().TempFiles << file << folder.config() + "/never-written.js";
    authoring::ScriptForm().state().InlineScriptLines << "WScript.Echo 1";
    // Destroying the window is what triggers the cleanup checked below.
    window.reset();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(authoring::ScriptForm().state().TempFiles.isEmpty());
    EXPECT_TRUE(authoring::ScriptForm().state().InlineScriptLines.isEmpty());
}

TEST_F(WindowTest, DefaultWindowShowsTheWholeToolBarAndNamesTheStandAloneBrowser)
{
    login("boss");
    openWindow(); // no stored position or size
    // Waits for the toolbar to be shown, then processes events so its layout settles before the
    // buttons are checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->ToolBar1->isVisible(); }, 5000));
    QApplication::processEvents();
    const QStringList buttons = {"BackBtn",  "ForwardBtn", "StopBtn",    "RefreshBtn", "HomeBtn",    "ScriptBtn",
                                 "ParamBtn", "RunBtn",     "CaptureBtn", "WizardBtn",  "TaskManBtn", "RecorderBtn"};
    for (const QString& name : buttons)
        EXPECT_TRUE(window->button(name)->isVisible()) << name.toStdString() << " is in the overflow menu";
    // qt_toolbar_ext_button is Qt's overflow button. It stays hidden only when every button fits
    // on the toolbar.
    for (QToolButton* b : window->ToolBar1->findChildren<QToolButton*>("qt_toolbar_ext_button"))
        EXPECT_FALSE(b->isVisible());
    // The default width must be wider than 600 pixels and still fit the screen's available width.
    EXPECT_GT(window->width(), 600);
    EXPECT_LE(window->width(), window->screen()->availableGeometry().width());

    // Expected texts include the "&" mnemonic markers exactly as the actions hold them.
    const QList<QPair<QString, QString>> texts = {{"pmnuLaunchwithIE", "&Launch in Chromium"},
                                                  {"mnuToolsAddQuilloToIE", "&Add Quillo to the Chromium Toolbar"}};
    for (const auto& [item, text] : texts)
        EXPECT_EQ(window->action(item)->text(), text);
    // The tooltip must not name the old browser.
    EXPECT_FALSE(window->action("mnuToolsAddQuilloToIE")->toolTip().contains("Internet Explorer"));
}

TEST_F(WindowTest, WebsitesCollapsesTheTreeAndBringsItBack)
{
    login("boss");
    openWindow();
    // The F3 shortcut only reaches the window when it is active, so the test waits for activation
    // first.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QAction* websites = window->action("mnuViewWebsites");
    ASSERT_TRUE(websites->isChecked());
    // The first F3 press unchecks Websites and the second checks it again, so the loop expects
    // false and then true.
    for (const bool on : {false, true}) {
        QTest::keyClick(window.get(), Qt::Key_F3);
        EXPECT_EQ(websites->isChecked(), on);
        // The panel is 185 pixels wide when open and 3 when collapsed. The width is polled because
        // it may change only after the key event has been handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->pnlTreeView->width() == (on ? 185 : 3); }, 5000))
            << window->pnlTreeView->width();
        // The tree and the status bar follow the same toggle.
        EXPECT_EQ(window->tvQuillo->isVisible(), on);
        EXPECT_EQ(window->statusBar()->isVisible(), on);
    }
}

TEST_F(WindowTest, FunctionLinkPagesGoToTheUsersOwnFolder)
{
    login("boss");
    openWindow();
    // One link declaration is enough to make the window write a list page and a frame page.
    writeFile(userDir() + "funcs.nbs", "begin\n  QuilloFunction('Find', 'page1.htm');\nend.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("funcs.nbs"));
    // Keeps the environment values so they can be restored at the end. isNull() later tells an
    // unset variable apart from an empty one.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), cache = qgetenv("XDG_CACHE_HOME");
    QDir().mkpath(folder.config() + "/run");
    // Creates an owner-only runtime folder for the first case.
    QFile::setPermissions(folder.config() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    struct Case {
        QByteArray runtimeDir; // empty: none
        QString expectedUnder;
    };
    // With a runtime folder the pages go under it. With none they go under the cache folder set
    // below.
    const Case cases[] = {{(folder.config() + "/run").toUtf8(), folder.config() + "/run/"},
                          {QByteArray(), folder.config() + "/cache/"}};
    qputenv("XDG_CACHE_HOME", (folder.config() + "/cache").toUtf8());
    // Left by earlier programs in this folder; this window must write none.
    QFile::remove(ProgramDir() + "functemp.html");
    QFile::remove(ProgramDir() + "NBFunc.html");
    for (const Case& c : cases) {
        // The runtime folder is set or unset before each call, so each case decides where its
        // pages go.
        if (c.runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtimeDir);
        window->ShowSelectedScriptFunctions();
        const QString list = FunctionLinkPage().listPath();
        EXPECT_TRUE(list.startsWith(c.expectedUnder)) << list.toStdString();
        EXPECT_TRUE(QFile::exists(list));
        EXPECT_TRUE(QFile::exists(FunctionLinkPage().framePath()));
    }
    EXPECT_FALSE(QFile::exists(ProgramDir() + "functemp.html"));
    EXPECT_FALSE(QFile::exists(ProgramDir() + "NBFunc.html"));
    // Restores both variables to their state before the test, unsetting any that were unset.
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    cache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", cache);
}

TEST_F(WindowTest, DemoScriptsSayWhatTheyNeedWhenRunFromTheTree)
{
    login("boss");
    openWindow();
    // Copies the shipped demo scripts into the user's folder so they appear in the tree.
    for (const QString name : {"DemoLogin.nbl", "DemoSearch.nbs", "DemoTable.nbs"})
        ASSERT_TRUE(QFile::copy(kSourceDir + "/data/DEMOADMIN/" + name, userDir() + name));
    window->tvQuillo->BuildScriptTree(CurrentUser);
    struct Case {
        QString script;
        QStringList needs;
    };
    const Case cases[] = {{"DemoLogin.nbl", {"DEMO_SITE_ADDRESS", "DEMO_SITE_PASSWORD"}},
                          {"DemoSearch.nbs", {"DEMO_SITE_ADDRESS"}},
                          {"DemoTable.nbs", {"DEMO_SITE_ADDRESS"}}};
    authoring::TScriptForm& host = authoring::ScriptForm();
    for (const Case& c : cases) {
        ASSERT_TRUE(window->tvQuillo->SelectNodeByText(c.script));
        // Cleared before each run so the wait below sees this run's end and not the previous
        // one's.
        host.state().ScriptEnded = false;
        EXPECT_TRUE(window->RunSelectedScript(RunWhere::Embedded)) << c.script.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.state().ScriptEnded; }, 10000)) << c.script.toStdString();
        const QString out = host.outputLines().join('\n');
        // section('.', 0, 0) keeps the text before the first dot: "DemoLogin.nbl" gives
        // "DemoLogin", so the output must contain "DemoLogin needs ".
        EXPECT_TRUE(out.contains(c.script.section('.', 0, 0) + " needs ")) << out.toStdString();
        for (const QString& parameter : c.needs)
            EXPECT_TRUE(out.contains(parameter)) << out.toStdString();
        // The output must also point the user to a README.
        EXPECT_TRUE(out.contains("README")) << out.toStdString();
        // Nowhere to go: the browser was never sent to a relative address.
        EXPECT_FALSE(window->WebBrowser1->url().toString().contains("pages/")) << c.script.toStdString();
        EXPECT_TRUE(window->History.filter("pages/").isEmpty()) << window->History.join(' ').toStdString();
    }
}

// Adds the local demo site to the window fixture. Every browsing test starts with the site running
// and a window opened for the alice login.
class BrowsingTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(site.start());
        login("alice");
        openWindow();
    }
    // Full address of a demo-site page, as the browser will report it.
    QString page(const QString& name) { return site.url("/pages/" + name).toString(); }
    // Types the address and presses Enter; waits until the page is there.
    void typeAddress(const QString& address)
    {
        // Fills the address box's edit text and presses Return in its line edit, as a user would.
        window->URLs->setEditText(address);
        QTest::keyClick(window->URLs->lineEdit(), Qt::Key_Return);
        waitFor(address);
    }
    void waitFor(const QString& address)
    {
        // Done when the browser's address equals the expected text exactly and it is no longer
        // busy. The wait is bounded at 15 seconds.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->WebBrowser1->url().toString() == address && !window->WebBrowser1->isBusy(); }, 15000))
            << address.toStdString();
        // A further 50 ms of event processing lets handlers queued after the load run before the
        // caller checks.
        QTest::qWait(50);
    }
    demosite::DemoSite site;
};

// Visits a then b, goes back to a, then types c. The forward entry b must be dropped: the history
// becomes {a, c} with the index on c.
TEST_F(BrowsingTest, HistoryIsCutWhenNavigatingAfterGoingBack)
{
    const QString a = page("index.html"), b = page("links.html"), c = page("form.html");
    typeAddress(a);
    typeAddress(b);
    // Back is enabled after the second page. Forward stays disabled until Back has been used.
    EXPECT_TRUE(window->button("BackBtn")->isEnabled());
    EXPECT_FALSE(window->button("ForwardBtn")->isEnabled());
    window->button("BackBtn")->click();
    waitFor(a);
    // HistoryIndex counts from 0, so 0 is the first page.
    EXPECT_EQ(window->HistoryIndex, 0);
    EXPECT_TRUE(window->button("ForwardBtn")->isEnabled());
    typeAddress(c);
    EXPECT_EQ(window->History, QStringList({a, c}));
    EXPECT_EQ(window->HistoryIndex, 1);
    EXPECT_EQ(window->URLs->currentText(), c);
}

// Checks that the address list keeps each typed address once, most recent first, and leaves out
// pages the page itself navigates to.
TEST_F(BrowsingTest, AddressListKeepsTypedAddressesOnceMostRecentFirst)
{
    const QString a = page("index.html"), b = page("links.html");
    typeAddress(a);
    typeAddress(b);
    // Chosen from the list: moved to the top, not added twice.
    const int at = window->URLs->findText(a);
    ASSERT_GE(at, 0);
    // Emits the combo box's activated signal for the found row, as choosing from the list does.
    window->URLs->activated(at);
    waitFor(a);
    // Choosing a moves it to the front: {b, a} becomes {a, b}, with no second entry for a.
    EXPECT_EQ(window->addressList(), QStringList({a, b}));
    // A page the page itself goes to is in the history but not in the list.
    const QString target = page("target.html");
    // Navigation started by the page's own script, not by typing or choosing.
    window->WebBrowser1->page()->runJavaScript(QString("location.href = '%1';").arg(target));
    waitFor(target);
    // The list is unchanged, while the history and the address box text follow the new page.
    EXPECT_EQ(window->addressList(), QStringList({a, b}));
    EXPECT_TRUE(window->History.contains(target));
    EXPECT_EQ(window->URLs->currentText(), target);
}

TEST_F(BrowsingTest, SecureIconShowsForHttpsInAnyLetterCase)
{
    EXPECT_FALSE(window->SecureIcon->isVisible());
    // Nothing listens there: the icon follows the address, not the answer.
    window->URLs->setEditText("hTTpS://127.0.0.1:9/");
    // Starts the navigation directly instead of through the Return key.
    window->GoToAddress();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->SecureIcon->isVisible(); }, 15000));
    // An http address hides the icon again.
    typeAddress(page("index.html"));
    EXPECT_FALSE(window->SecureIcon->isVisible());
}

TEST_F(BrowsingTest, QuickLinksPerUser)
{
    TQuickLinks& links = *window->QuickLinks;
    // A user with no links of their own shows one default button.
    ASSERT_EQ(links.buttons().size(), 1);
    EXPECT_EQ(links.buttons().first()->text(), "Quillo");

    // No address: message; a blank description: message; nothing stored.
    window->URLs->setEditText("  ");
    // A blank address is refused with a message before any description is asked for.
    links.mnuAddLinkClick(window->URLs->currentText());
    // answers.answer() queues the reply for the next prompt: a description made only of spaces.
    answers.answer(QString("   "));
    links.mnuAddLinkClick(page("index.html"));
    // Three texts in order: the missing-address message, the description prompt, and the
    // missing-description message. The button count shows nothing was added.
    EXPECT_EQ(answers.texts(), QStringList({"URL Address is required when adding a Quick Link.",
                                            "Enter Description: ", "A description of the Quick Link is required."}));
    EXPECT_EQ(links.buttons().size(), 1);

    // A description with leading spaces is accepted, and the button shows it untrimmed.
    answers.answer(QString("  Site"));
    links.mnuAddLinkClick(page("index.html"));
    ASSERT_EQ(links.buttons().size(), 2);
    EXPECT_EQ(links.buttons().at(1)->text(), "  Site");
    // Clicking the new button navigates to its address.
    links.buttons().at(1)->click();
    waitFor(page("index.html"));

    // The default button cannot be deleted.
    links.ContextPopup(links.buttons().first());
    // The deletion is confirmed, yet the default button stays.
    answers.answer(true);
    links.mnuDeleteLinkClick();
    EXPECT_EQ(links.buttons().size(), 2);

    // Another user with the same link sees and deletes only their own.
    window.reset();
    // Releases the data module so the next login reopens the stored data.
    FreeDataModule();
    login("bob");
    openWindow();
    // A second user starts with only the default button, not the first user's link.
    ASSERT_EQ(window->QuickLinks->buttons().size(), 1);
    answers.answer(QString("Site"));
    window->QuickLinks->mnuAddLinkClick(page("index.html"));
    ASSERT_EQ(window->QuickLinks->buttons().size(), 2);
    window->QuickLinks->ContextPopup(window->QuickLinks->buttons().at(1));
    answers.answer(true);
    // Confirmed deletion removes only this user's link.
    window->QuickLinks->mnuDeleteLinkClick();
    EXPECT_EQ(window->QuickLinks->buttons().size(), 1);

    // Alice's link is still there, trimmed now.
    window.reset();
    FreeDataModule();
    login("alice");
    openWindow();
    // Reopened for the first user, the stored link is the only button and no default is added. Its
    // caption is now trimmed and its tooltip holds the address.
    ASSERT_EQ(window->QuickLinks->buttons().size(), 1);
    EXPECT_EQ(window->QuickLinks->buttons().first()->text(), "Site");
    EXPECT_EQ(window->QuickLinks->buttons().first()->toolTip(), page("index.html"));
}

TEST_F(BrowsingTest, DeleteLinkRemovesTheLinkItWasAskedForAndItsRecord)
{
    TQuickLinks& links = *window->QuickLinks;
    // Queues the description for the prompt, then adds the link.
    const auto add = [&](const QString& caption, const QString& address) {
        answers.answer(caption);
        links.mnuAddLinkClick(address);
    };
    // Marks the button with the given caption as the menu's target, confirms, and deletes.
    const auto remove = [&](const QString& caption) {
        for (QToolButton* b : links.buttons())
            if (b->text() == caption)
                links.ContextPopup(b);
        answers.answer(true);
        links.mnuDeleteLinkClick();
    };
    // Lists the current button captions in order.
    const auto captions = [](TQuickLinks& l) {
        QStringList out;
        for (QToolButton* b : l.buttons())
            out << b->text();
        return out;
    };
    // After A is removed, the later buttons shift position. Removing C and then "  Spaced" checks
    // that each deletion hits the button that was asked for.
    add("A", page("index.html"));
    add("B", page("links.html"));
    remove("A");
    add("C", page("tables.html"));
    remove("C");
    // The caption is shown with its spaces but stored trimmed. Removing it must still find and
    // delete the stored record.
    add("  Spaced", page("form.html")); // shown untrimmed, stored trimmed
    remove("  Spaced");
    // The default button stays on screen for this window.
    EXPECT_EQ(captions(links), QStringList({"Quillo", "B"}));

    window.reset();
    FreeDataModule();
    login("alice");
    openWindow();
    // After reopening, only B's record remains, and no default button is shown beside a stored
    // link.
    EXPECT_EQ(captions(*window->QuickLinks), QStringList({"B"}));
}

TEST_F(BrowsingTest, RunWhileAnotherWaitsStopsThatOneAndStartsTheNewOne)
{
    // The script sleeps for 60 seconds between two lines. The OnDocumentComplete handler makes it
    // a script that waits for page events.
    writeFile(userDir() + "slow.nbs",
              "program slow;\nprocedure OnDocumentComplete(URL : string);\nbegin\nend;\n"
              "begin\n  Writeln('slow starts');\n  Sleep(60000);\n  Writeln('slow woke');\nend.\n");
    writeFile(userDir() + "quick.nbs", "program quick;\nprocedure OnDocumentComplete(URL : string);\nbegin\nend;\n"
                                       "begin\n  Writeln('quick ran');\nend.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    authoring::TScriptForm& host = authoring::ScriptForm();
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("slow.nbs"));
    bool started = false;
    // Fires 300 ms into the blocking run below, which still processes events. It records whether
    // the first script had started, then starts the second through the Run action.
    QTimer::singleShot(300, window.get(), [&] {
        started = host.outputLines().contains("slow starts");
        window->tvQuillo->SelectNodeByText("quick.nbs");
        window->action("RunAction")->trigger();
    });
    // Blocks while the script runs. The return value is ignored here.
    window->RunSelectedScript(RunWhere::Embedded); // returns once the waiting run has been stopped
    EXPECT_TRUE(started);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.outputLines().contains("quick ran"); }, 15000))
        << host.outputLines().join('\n').toStdString();
    // The first script never reached the line after its sleep.
    EXPECT_FALSE(host.outputLines().contains("slow woke"));
}

// Ends the script from a thread of its own when nothing in the window could.
class Rescue {
public:
    // Members are built in declaration order and m_thread comes last, so the mutex, the condition
    // and both flags exist before the thread starts.
    explicit Rescue(pascal::Engine& engine)
        : m_thread([this, &engine] {
              std::unique_lock lock(m_mutex);
              // Waits up to 20 seconds for finish(). The predicate also covers spurious wake-ups
              // and a finish() that came before the wait began.
              if (!m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; })) {
                  m_needed = true;
                  engine.Stop();
              }
          })
    {
    }
    // Joins the thread even when the test leaves early through a failed ASSERT, so no thread
    // outlives the engine it watches.
    ~Rescue() { finish(); }
    bool needed()
    {
        // Finishes first, so the answer cannot change after it is returned.
        finish();
        return m_needed;
    }

private:
    // Sets m_done under the lock before notifying, so the waiting thread cannot miss the change. A
    // second call finds the thread no longer joinable and skips the join.
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    // Written on the watchdog thread and read on the test thread.
    std::atomic<bool> m_needed {false};
    std::thread m_thread;
};

TEST_F(BrowsingTest, StopEscapeAndClosingEndARunningOrWaitingScript)
{
    // The first script loops forever and the second sleeps 60 seconds. The line after each must
    // never appear.
    writeFile(userDir() + "loops.nbs", "program loops;\nvar i: Integer;\nprocedure OnDocumentComplete(URL : string);\n"
                                       "begin\nend;\nbegin\n  Writeln('loop starts');\n  while True do i := i + 1;\n"
                                       "  Writeln('loop ended');\nend.\n");
    writeFile(userDir() + "sleeps.nbs",
              "program sleeps;\nprocedure OnDocumentComplete(URL : string);\nbegin\nend;\n"
              "begin\n  Writeln('sleep starts');\n  Sleep(60000);\n  Writeln('sleep ended');\nend.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    authoring::TScriptForm& host = authoring::ScriptForm();
    struct Case {
        const char* script;
        const char* started;
        std::function<void()> end;
    };
    // The busy loop is ended once by the Stop action and once by Escape, and the sleeping script
    // by Stop.
    const QList<Case> cases = {
        {"loops.nbs", "loop starts", [&] { window->action("StopAction")->trigger(); }},
        {"loops.nbs", "loop starts", [&] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
        {"sleeps.nbs", "sleep starts", [&] { window->action("StopAction")->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Shown again on each pass so Escape reaches the window.
        window->show();
        ASSERT_TRUE(window->tvQuillo->SelectNodeByText(c.script));
        bool started = false;
        // The window answers while the script runs: this timer fires, and ends it.
        QTimer::singleShot(300, window.get(), [&] {
            started = host.outputLines().contains(c.started);
            c.end();
        });
        // Watches the engine that runs the script, in case the window's means of ending it fail.
        Rescue rescue(host.runner().PSScript);
        window->RunSelectedScript(RunWhere::Embedded);
        // The run must end through the window, before the 20-second rescue.
        EXPECT_FALSE(rescue.needed());
        EXPECT_TRUE(started);
        EXPECT_FALSE(host.outputLines().contains("loop ended") || host.outputLines().contains("sleep ended"))
            << host.outputLines().join('\n').toStdString();
        // The engine must have stopped, not only the wait.
        EXPECT_FALSE(host.runner().PSScript.Running());
    }
}

TEST_F(BrowsingTest, ClosingWhileTheScriptSleepsLetsItGoOnThenCloses)
{
    // Two 60-second sleeps would take 120 seconds, well past the 20-second rescue. Finishing
    // without the rescue shows that closing cut both sleeps short.
    writeFile(userDir() + "sleeps.nbs",
              "program sleeps;\nprocedure OnDocumentComplete(URL : string);\nbegin\nend;\n"
              "begin\n  Writeln('sleep starts');\n  Sleep(60000);\n  Writeln('sleep ended');\n"
              "  Sleep(60000);\n  Writeln('second sleep ended');\nend.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    authoring::TScriptForm& host = authoring::ScriptForm();
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("sleeps.nbs"));
    bool closedAtOnce = true;
    QTimer::singleShot(300, window.get(), [&] {
        // Closing during the run does not hide the window at once. The close is held until the
        // script has ended.
        window->close();
        closedAtOnce = !window->isVisible();
    });
    Rescue rescue(host.runner().PSScript);
    window->RunSelectedScript(RunWhere::Embedded);
    EXPECT_FALSE(rescue.needed());
    // The close waited for the script, whose Sleeps returned, and then happened.
    EXPECT_FALSE(closedAtOnce);
    const QStringList out = host.outputLines();
    // The last three lines show that both sleeps returned, the script went on to its end and
    // finished successfully.
    EXPECT_EQ(out.mid(out.size() - 3), (QStringList {"sleep ended", "second sleep ended", "Successfully executed"}))
        << out.join('\n').toStdString();
    // Once the script is done, the held close takes place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 15000));
    // The closing flag is cleared after the close is done.
    EXPECT_FALSE(host.state().Closing);
}

TEST_F(BrowsingTest, StopInsideAPageLoadIsNoError)
{
    // The script navigates to target.html. Its page-load handler sleeps 60 seconds only for that
    // page, so Stop arrives inside a page-load call.
    writeFile(userDir() + "pagewaits.nbs",
              QStringLiteral("program pagewaits;\nprocedure OnDocumentComplete(URL : string);\nbegin\n"
                             "  if IsPartOf('target.html', URL) then\n  begin\n    Writeln('page waits');\n"
                             "    Sleep(60000);\n    Writeln('page woke');\n  end;\nend;\n"
                             "begin\n  Navigate('%1');\nend.\n")
                  .arg(page("target.html"))
                  .toUtf8());
    window->tvQuillo->BuildScriptTree(CurrentUser);
    authoring::TScriptForm& host = authoring::ScriptForm();
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("pagewaits.nbs"));
    int failures = 0;
    // Counts failure signals. A stop must produce none.
    QObject::connect(window.get(), &TMainForm::scriptFailed, window.get(), [&](int) { ++failures; });
    // Stop is pressed while the page load's call sleeps.
    QObject::connect(&host, &authoring::TScriptForm::traced, window.get(), [&](const QString& line) {
        if (line == "page waits")
            QTimer::singleShot(0, window.get(), [&] { window->action("StopAction")->trigger(); });
    });
    window->RunSelectedScript(RunWhere::Embedded);
    // Texts of the error-kind message boxes recorded so far.
    const auto errorBoxes = [&] {
        QStringList texts;
        for (const PromptRecord& r : answers.records())
            if (r.messageKind == MessageKind::Error)
                texts << r.text;
        return texts;
    };
    // Waits for either outcome, so an error box ends the wait at once and fails the next check.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return host.outputLines().contains("Script stopped") || !errorBoxes().isEmpty(); }, 15000));
    EXPECT_TRUE(errorBoxes().isEmpty()) << errorBoxes().join('\n').toStdString();
    // The output ends with "Script stopped" and nothing after it.
    EXPECT_EQ(host.outputLines().last(), "Script stopped") << host.outputLines().join('\n').toStdString();
    EXPECT_FALSE(host.outputLines().contains("page woke"));
    EXPECT_FALSE(host.runner().PSScript.Running());
    EXPECT_EQ(failures, 0);
}

TEST_F(BrowsingTest, AnErrorOfAPageLoadNamesItsScript)
{
    // The page-load handler divides by zero when target.html loads, so the error is raised inside
    // an event call and not in the main block.
    writeFile(userDir() + "raises.nbs",
              QStringLiteral("program raises;\nprocedure OnDocumentComplete(URL : string);\nvar i: Integer;\n"
                             "begin\n  i := 0;\n  i := 1 div i;\nend;\nbegin\n  Navigate('%1');\nend.\n")
                  .arg(page("target.html"))
                  .toUtf8());
    window->tvQuillo->BuildScriptTree(CurrentUser);
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("raises.nbs"));
    window->RunSelectedScript(RunWhere::Embedded);
    const auto boxes = [&] {
        QStringList texts;
        for (const PromptRecord& r : answers.records())
            if (r.messageKind == MessageKind::Error)
                texts << r.text;
        return texts;
    };
    // The error box comes from a page event, so the test polls for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes().isEmpty(); }, 15000));
    // The box text starts with the script's file name and ": ".
    EXPECT_TRUE(boxes().first().startsWith("raises.nbs: ")) << boxes().first().toStdString();
}

TEST_F(BrowsingTest, FunctionLinkRunsItsScript)
{
    // The third declaration has a space before its parenthesis and is not taken as a link, so only
    // two function addresses are collected.
    writeFile(userDir() + "funcs.nbs", "program funcs;\n"
                                       "procedure OnDocumentComplete(URL : string);\n"
                                       "begin\n"
                                       "end;\n"
                                       "begin\n"
                                       "  QuilloFunction('Find', 'page1.htm');\n"
                                       "  QuilloFunction('List', 'page2.htm');\n"
                                       "  QuilloFunction ('Not a link', 'page3.htm');\n"
                                       "  Writeln('chosen ' + GetSelectedFunction);\n"
                                       "end.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("funcs.nbs"));
    window->ShowSelectedScriptFunctions();
    authoring::TScriptForm& host = authoring::ScriptForm();
    EXPECT_EQ(host.FunctionAddresses, QStringList({"page1.htm", "page2.htm"}));
    QFile page(FunctionLinkPage().listPath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // Each link targets the parent frame and names its address unquoted, followed by <BR>.
    EXPECT_TRUE(html.contains("<a target=\"_parent\" href=page1.htm>Find</a><BR>"));
    EXPECT_TRUE(html.contains("<a target=\"_parent\" href=page2.htm>List</a><BR>"));
    // The page starts with the script's name without its extension.
    EXPECT_TRUE(html.startsWith("<b><font size=\"4\" face=\"Arial\" color=\"#800080\">funcs</font></b>"));

    // A web page that happens to end in a function address does not run it.
    const QString web = site.url("/pages/page1.htm").toString();
    // A web address whose path ends in a function address must not run the script. Only the local
    // page is taken as a function link.
    window->WebBrowser1->navigate(QUrl(web));
    waitFor(web);
    EXPECT_FALSE(host.outputLines().join('\n').contains("chosen")) << host.outputLines().join('\n').toStdString();

    // A local page whose name is a function address: the script runs with it selected.
    const QString local = QDir(folder.config()).filePath("page2.htm");
    writeFile(local, "<html><body>two</body></html>");
    // Opening a local file named after a function address runs the script with that function
    // selected.
    window->WebBrowser1->navigate(QUrl::fromLocalFile(local));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.outputLines().contains("chosen page2.htm"); }, 15000))
        << host.outputLines().join('\n').toStdString();
    // The selected function is the address, not the caption.
    EXPECT_EQ(host.state().SelectedFunction, "page2.htm");
}

TEST_F(BrowsingTest, LoggedInWindowShowsTreeLinksAndPage)
{
    writeFile(userDir() + "Alpha/login.nbl", "program a; begin end.");
    writeFile(userDir() + "search.nbs", "program b; begin end.");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    // Expands the tree before the screenshot so the saved picture shows the script nodes.
    window->tvQuillo->topLevelItem(0)->setExpanded(true);
    window->tvQuillo->expandAll();
    // Queued description for the quick link added next.
    answers.answer(QString("Tables"));
    window->QuickLinks->mnuAddLinkClick(page("tables.html"));
    typeAddress(page("tables.html"));
    // Gives the page 500 ms to paint before the grab.
    QTest::qWait(500);
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The page's table borders and text make the browser area far from uniform.
    const QImage view = window->WebBrowser1View->grab().toImage();
    QSet<QRgb> colours;
    // Samples every fourth pixel in both directions. More than three distinct colours shows the
    // page's content was drawn and not a blank area.
    for (int y = 0; y < view.height(); y += 4)
        for (int x = 0; x < view.width(); x += 4)
            colours.insert(view.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    // The screenshot is saved under the build folder.
    const QString dir = QString(QUILLO_BUILD_DIR) + "/tests/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/main_window.png"));
}

TEST_F(BrowsingTest, BusyAnimationPlaysOnlyWhileLoading)
{
    EXPECT_FALSE(window->Animate1->isPlaying());
    EXPECT_TRUE(window->Animate1->isVisible());
    bool playedWhileLoading = false;
    // Records whether the animation was playing when a top-level navigation began. Navigations
    // inside frames, as on frames.html, do not count.
    QObject::connect(window->WebBrowser1, &browser::PageDriver::beforeNavigate, window.get(),
                     [&](const QUrl&, bool top) { playedWhileLoading |= top && window->Animate1->isPlaying(); });
    for (const QString name : {"index.html", "frames.html", "tables.html"}) {
        playedWhileLoading = false;
        typeAddress(page(name));
        EXPECT_TRUE(playedWhileLoading) << name.toStdString();
        // After each load the animation must stop again within ten seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->Animate1->isPlaying(); }, 10000)) << name.toStdString();
    }
}

TEST_F(BrowsingTest, BackAndForwardWaitForHistoryAndTheStatusBarNamesThePage)
{
    EXPECT_FALSE(window->button("BackBtn")->isEnabled());
    EXPECT_FALSE(window->button("ForwardBtn")->isEnabled());
    typeAddress(page("index.html"));
    // Once loaded, the status bar shows the page's title and not its address.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->StatusPanel0->text() == "Quillo Test Site"; }, 5000))
        << window->StatusPanel0->text().toStdString();
    // One page in history: nothing to go back to.
    EXPECT_FALSE(window->button("BackBtn")->isEnabled());
    QString shownOnNavigate;
    // Captures the status text at the moment a top-level navigation begins.
    QObject::connect(window->WebBrowser1, &browser::PageDriver::beforeNavigate, window.get(),
                     [&](const QUrl&, bool top) {
                         if (top)
                             shownOnNavigate = window->StatusPanel0->text();
                     });
    typeAddress(page("links.html"));
    // The location name of the page being left, never the address.
    EXPECT_EQ(shownOnNavigate, "Quillo Test Site");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->StatusPanel0->text() == "Links"; }, 5000))
        << window->StatusPanel0->text().toStdString();
    // Back becomes enabled once a second page is in the history.
    EXPECT_TRUE(window->button("BackBtn")->isEnabled());
}

TEST_F(BrowsingTest, WordsThatAreNoAddressAreExplained)
{
    struct Case {
        QString typed;
        QString said;
    };
    // Plain words are refused with a message quoting them. Text made only of spaces asks for an
    // address.
    const Case cases[] = {{"hello world", "\"hello world\" is not an address"},
                          {"find me a page", "\"find me a page\" is not an address"},
                          {"   ", "Type a web address"}};
    for (const Case& c : cases) {
        window->StatusPanel0->clear();
        window->URLs->setEditText(c.typed);
        QTest::keyClick(window->URLs->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(window->StatusPanel0->text().contains(c.said)) << window->StatusPanel0->text().toStdString();
        // Refused text adds nothing to the history or the address list.
        EXPECT_TRUE(window->History.isEmpty());
        EXPECT_FALSE(window->AddToAddressList);
    }
}

TEST_F(BrowsingTest, FailedLoadKeepsTheAddressAndRefreshRetriesIt)
{
    // A port nobody listens on, for now.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString address = QString("http://127.0.0.1:%1/pages/index.html").arg(port);
    QSignalSpy failed(window->WebBrowser1, &browser::PageDriver::loadFailed);
    QSignalSpy completed(window->WebBrowser1, &browser::PageDriver::documentComplete);
    window->URLs->setEditText(address);
    QTest::keyClick(window->URLs->lineEdit(), Qt::Key_Return);
    // A failed load signals both loadFailed and documentComplete, and the test waits for both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0 && completed.count() > 0; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->WebBrowser1->isBusy(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(window->URLs->currentText(), address);
    // The completion signal carries the failed address, so handlers see the address that was asked
    // for.
    EXPECT_EQ(completed.last().at(0).toUrl().toString(), address);
    EXPECT_EQ(window->WebBrowser1->url().toString(), address);
    EXPECT_EQ(window->History, QStringList({address}));
    // The status bar names the address that could not be loaded.
    EXPECT_TRUE(window->StatusPanel0->text().contains(address)) << window->StatusPanel0->text().toStdString();

    // The site is there now: Refresh loads the address.
    demosite::DemoSite late;
    // Starts a demo site on the same port, so the retried address now answers.
    ASSERT_TRUE(late.start(port));
    // Refresh retries the failed address rather than an empty or earlier page.
    window->button("RefreshBtn")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->WebBrowser1->title() == "Quillo Test Site"; }, 15000))
        << window->WebBrowser1->title().toStdString();
    EXPECT_EQ(window->URLs->currentText(), address);
}

TEST_F(BrowsingTest, GoHomeInAScriptGoesToTheUsersHomePage)
{
    window.reset();
    FreeDataModule();
    // The third argument gives this user a home page. A fresh login replaces the fixture's.
    login("homer", true, page("index.html"));
    openWindow();
    // The window opens at the user's home page.
    waitFor(page("index.html"));
    // Leaves the home page so GoHome has somewhere to return from.
    typeAddress(page("links.html"));
    writeFile(userDir() + "home.nbs", "program home;\nprocedure OnDocumentComplete(URL : string);\nbegin\nend;\n"
                                      "begin\n  GoHome;\nend.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("home.nbs"));
    ASSERT_TRUE(window->RunSelectedScript(RunWhere::Embedded));
    // GoHome in the script leads back to the user's stored home page, and the address box follows.
    waitFor(page("index.html"));
    EXPECT_EQ(window->URLs->currentText(), page("index.html"));
}

TEST_F(BrowsingTest, FunctionLinkRunsItsScriptWhetherOrNotItsFileExists)
{
    writeFile(userDir() + "links.nbs", "program links;\n"
                                       "procedure OnDocumentComplete(URL : string);\nbegin\nend;\n"
                                       "begin\n"
                                       "  QuilloFunction('There', 'there.htm');\n"
                                       "  QuilloFunction('Missing', 'missing.htm');\n"
                                       "  Writeln('chosen ' + GetSelectedFunction);\n"
                                       "end.\n");
    window->tvQuillo->BuildScriptTree(CurrentUser);
    ASSERT_TRUE(window->tvQuillo->SelectNodeByText("links.nbs"));
    window->ShowSelectedScriptFunctions();
    // The link pages are written to one folder. The link files are placed, or removed, in that
    // same folder.
    const QString dir = QFileInfo(FunctionLinkPage().listPath()).absolutePath();
    writeFile(dir + "/there.htm", "<html><body>there</body></html>");
    QFile::remove(dir + "/missing.htm");
    authoring::TScriptForm& host = authoring::ScriptForm();
    // As a click on the link in the page: the frame's own window goes to the address.
    for (const QString link : {"there.htm", "missing.htm"}) {
        // Navigates the browser as a click on the page's link would. For missing.htm the load
        // fails, yet the script still runs with that function selected.
        window->WebBrowser1->navigate(QUrl::fromLocalFile(dir + "/" + link));
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.outputLines().contains("chosen " + link); }, 15000))
            << host.outputLines().join('\n').toStdString();
        EXPECT_EQ(host.state().SelectedFunction, link);
        // Waits for the browser to be idle before the next link, so the two navigations do not
        // overlap.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->WebBrowser1->isBusy(); }, 5000));
    }
    QFile::remove(dir + "/there.htm");
}

// Help opens the manual with the desktop's opener, and the function reference and
// the samples page in a new browser window; both programs are replaced by ones
// that write down what they were asked to open.
TEST_F(WindowTest, HelpOpensTheBuiltManualAndReferencePages)
{
    login("clerk", false);
    openWindow();
    QTemporaryDir dir;
    const QString asked = dir.filePath("asked.txt");
    // Writes a shell script that saves its last argument to asked.txt. It writes a ".part" file
    // and renames it, so the test's poll never reads a half-written file.
    const auto recorder = [&](const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do last=\"$a\"; done\nprintf '%s' \"$last\" > '%1.part' && mv '%1.part' '%1'\n")
                    .arg(asked)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // QUILLO_OPENER replaces the desktop opener, and the BROWSER/BINARY setting replaces the
    // browser. Both now only record what they were asked to open.
    qputenv("QUILLO_OPENER", recorder("opener").toUtf8());
    SettingsStore().writeString("BROWSER", "BINARY", recorder("browser"));

    // Clears the record, runs the trigger, and waits up to ten seconds for a non-empty record.
    // Returns the recorded argument, or an empty string if the file cannot be read.
    const auto openedBy = [&](const std::function<void()>& trigger) {
        QFile::remove(asked);
        trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(asked).size() > 0; }, 10000));
        QFile f(asked);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString f1OnTree = openedBy([&] {
        // F1 is sent straight to the tree widget, so it must be handled there or passed up to the
        // window.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(window->tvQuillo, &press);
    });
    const QString manual = openedBy([&] { window->action("mnuOnlineHelp")->trigger(); });
    // F1 on the tree opens the same manual as the Help menu item.
    EXPECT_EQ(f1OnTree, manual);
    EXPECT_TRUE(manual.endsWith("/share/doc/quillo/Quillo User's Manual.pdf")) << manual.toStdString();
    QFile pdf(manual);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << manual.toStdString();
    // The manual must be an existing file starting with the five-byte PDF signature.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    const struct {
        const char* item;
        const char* page;
        const char* holds;
    } pages[] = {
        {"mnuHelpPascalFunc", "functions.html", "function SetExecuteBrowser(sBrowser: string) : boolean;"},
        {"mnuHelpSamples", "samples.html", "DemoLogin.nbl"},
    };
    // Each reference item must hand the browser a local file whose HTML contains the expected
    // text, escaped as it would appear in HTML source.
    for (const auto& p : pages) {
        const QUrl url(openedBy([&] { window->action(p.item)->trigger(); }));
        ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), p.page);
        QFile page(url.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QString::fromUtf8(p.holds).toHtmlEscaped())) << p.page;
    }
    // Restores the opener variable for later tests.
    qunsetenv("QUILLO_OPENER");
    // No message box may appear along the way.
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("\n").toStdString();
}

// Without a PDF viewer xdg-open ends with status 3: F1 says so and offers the
// manual's HTML edition, which opens in a new browser window when accepted.
TEST_F(WindowTest, HelpOffersTheHtmlManualWithoutAPdfViewer)
{
    login("clerk", false);
    openWindow();
    QTemporaryDir dir;
    const QString asked = dir.filePath("asked.txt");
    const auto program = [&](const QString& name, const QByteArray& body) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return f.fileName();
    };
    // The replacement opener always exits with status 3. The browser script records its last
    // argument directly.
    const QString opener = program("xdg-open", "exit 3\n");
    qputenv("QUILLO_OPENER", opener.toUtf8());
    SettingsStore().writeString("BROWSER", "BINARY",
                                program("browser", "for a in \"$@\"; do last=\"$a\"; done\nprintf '%s' \"$last\" > '" +
                                                       asked.toUtf8() + "'\n"));
    const auto pressF1 = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(window->tvQuillo, &press);
    };

    // Queues acceptance for the confirmation F1 will show.
    answers.answer(true);
    pressF1();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(asked).size() > 0; }, 10000));
    // Exactly one prompt, a confirmation, naming the opener's path and its exit status.
    ASSERT_EQ(answers.records().size(), 1);
    EXPECT_EQ(answers.records()[0].kind, PromptRecord::Confirm);
    EXPECT_TRUE(answers.records()[0].text.startsWith("No program could show the PDF manual: " + opener +
                                                     " ended with status 3"))
        << answers.records()[0].text.toStdString();
    QFile f(asked);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QUrl url(QString::fromUtf8(f.readAll()));
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    // Accepting opens the HTML edition of the manual in the browser.
    EXPECT_TRUE(url.toLocalFile().endsWith("/share/doc/quillo/Quillo User's Manual.html"))
        << url.toString().toStdString();
    QFile html(url.toLocalFile());
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    // The HTML file must hold the manual's title and a "Getting started" section.
    EXPECT_TRUE(text.contains("<title>Quillo User")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("Getting started", Qt::CaseInsensitive));

    // Declined: nothing more opens.
    QFile::remove(asked);
    // Queues a refusal for the second prompt.
    answers.answer(false);
    pressF1();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.records().size() == 2; }, 10000));
    // Processes pending events, so any opening that followed the refusal would have run before the
    // file is checked.
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(asked));
    qunsetenv("QUILLO_OPENER");
}

TEST_F(BrowsingTest, AboutBoxNamesThisSystem)
{
    // The system text in the About box starts with "Linux ".
    const QString os = OperatingSystemText();
    EXPECT_TRUE(os.startsWith("Linux ")) << os.toStdString();
    // Memory is shown in kilobytes, with a comma separator in the number.
    EXPECT_TRUE(PhysicalMemoryText().endsWith(" KB"));
    EXPECT_TRUE(PhysicalMemoryText().contains(','));
}

} // namespace
