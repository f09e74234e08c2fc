// The real side panel in a Chromium window on an X server of its own: the
// toolbar button's panel is opened, the user logs in through the login window,
// the tree shows, a run's output and a script's function links show under it,
// and the screen is saved as band-side-panel.png in the build folder for a
// person to look at.
#include "tests/chromium-panel/BandFixture.h"
#include "tests/chromium-panel/ChromiumWithExtension.h"
#include "browser/PageDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::band;
using namespace quillo::band::test;

namespace {

TEST(SidePanel, ShowsTheTreeBesideThePageAfterLogin)
{
    // The user added below gets the test site's index page as its URL; the later check on hostPage
    // expects the host to be driving that page.
    BandSession session;
    ScriptedPrompts prompts;
    PromptsScope scope(prompts);
    ChromiumWithExtension b;
    QString error;
    // Any start failure stops the test and shows the reason in error.
    ASSERT_TRUE(b.start(false, &error)) << error.toStdString();
    ASSERT_TRUE(session.addUser("alice", "secret1", b.site.url("/pages/index.html").toString(), false));
    // Four scripts for alice. The two in Orders stay inside a folder that the tree later shows
    // collapsed. Find.nbs writes the page title to its output, and Prices.nbs declares two
    // function links.
    const struct {
        const char* name;
        QByteArray text;
    } scripts[] = {
        {"Orders/Place.nbl", "program P;\nbegin\nend.\n"},
        {"Orders/Cancel.nbl", "program P;\nbegin\nend.\n"},
        {"Find.nbs", "program Find;\nbegin\n  Writeln('Page: ' + GetWebPageTitle);\nend.\n"},
        {"Prices.nbs", "program Prices;\nbegin\n  QuilloFunction('First price', 'first.htm');\n"
                       "  QuilloFunction('All prices', 'all.htm');\nend.\n"},
    };
    for (const auto& script : scripts) {
        const QString path = session.userDir("alice") + script.name;
        // Creates the Orders subfolder before its files are written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.text);
    }

    // The panel opens as the toolbar button opens it: from an extension page, on
    // the user's action.
    const QString page = b.chromium->openPage(QUrl(ExtensionOrigin() + "website.html"), &error);
    ASSERT_FALSE(page.isEmpty()) << error.toStdString();
    const QString pageSession = b.attachTo(page);
    // The chrome APIs are only called once website.html has loaded completely.
    ASSERT_TRUE(waitUntil([&] {
        return b.evaluate(pageSession, "location.pathname + ' ' + document.readyState").toString() ==
               "/website.html complete";
    }));
    // The promise's result is not checked; the panel's target is waited for below. The opening
    // page is then closed, since it served only to open the panel.
    b.evaluate(pageSession, "chrome.windows.getCurrent().then(w => chrome.sidePanel.open({windowId: w.id}))"
                            ".then(() => 'open')");
    b.chromium->connection()->call("Target.closeTarget", {{"targetId", page}}, {}, &error);

    QString panel;
    // Polls the targets until one whose URL ends in /panel.html appears.
    ASSERT_TRUE(waitUntil([&] { return !(panel = b.targetEndingWith("/panel.html")).isEmpty(); }));
    const QString panelSession = b.attachTo(panel);
    // Waits both for the host to exist and for the panel's login label to be in the page.
    ASSERT_TRUE(waitUntil(
        [&] { return b.host && b.evaluate(panelSession, "!!document.getElementById('lblLogin')").toBool(); }));
    // The form-filling callback is set up before the click, so it is ready when the login window
    // shows.
    whenLoginShown([](TLoginForm& form) {
        form.UserNameEdit->setText("alice");
        form.PasswordEdit->setText("secret1");
        form.bnOK->click();
    });
    b.evaluate(panelSession, "document.getElementById('lblLogin').click()");
    // Reads the visible tree as the text of each li joined with "|".
    const auto tree = [&] {
        return b
            .evaluate(panelSession,
                      "[...document.querySelectorAll('#tvQuillo li')].map(li => li.textContent).join('|')")
            .toString();
    };
    // Waits until alice's scripts are listed and an "attachedTab" message has gone out, so the
    // checks that follow see a finished login.
    ASSERT_TRUE(waitUntil([&] { return tree().contains("Find.nbs") && b.sentTypes.contains("attachedTab"); }))
        << tree().toStdString();
    // Expected tree: a collapsed Generic, an expanded Alice, a collapsed Orders (so its two files
    // are not listed), then the scripts at the top level.
    EXPECT_EQ(tree(), "\u25b8Generic|\u25beAlice|\u25b8Orders|Find.nbs|Prices.nbs");
    // The panel drives the page beside it, not itself.
    EXPECT_EQ(b.host->hostPage()->url().path(), "/pages/index.html");

    // The pop-up menu of a folder and of a script, as the panel draws it.
    const auto popupOn = [&](const QString& caption) {
        // Opens the context menu on the li whose last child has the caption; the last child is
        // used because the arrow comes before it.
        b.evaluate(panelSession,
                   QStringLiteral("[...document.querySelectorAll('#tvQuillo li')].find(li => li.lastChild.textContent "
                                  "=== '%1').dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, "
                                  "clientX: 60, clientY: 60}))")
                       .arg(caption));
        QString items;
        // Waits until the menu is shown. Each item reads as its id plus "-" when disabled or "+"
        // when enabled.
        waitUntil([&] {
            items = b.evaluate(panelSession, "document.getElementById('pmTreeView').hidden ? '' : "
                                             "[...document.querySelectorAll('#pmTreeView .item')].map(i => i.id + "
                                             "(i.classList.contains('disabled') ? '-' : '+')).join(' ')")
                        .toString();
            return !items.isEmpty();
        });
        // Hiding the menu again means the next call's wait cannot read this menu.
        b.evaluate(panelSession, "document.getElementById('pmTreeView').hidden = true");
        return items;
    };
    // On a folder, the script commands are disabled and Delete folder is enabled; on a script it
    // is the other way round.
    EXPECT_EQ(popupOn("Orders"), "pmnuExecuteScript- pmnuViewScript- pmnuDeleteScript- pmnuRefresh+ "
                                 "pmnuCreateFolder+ pmnuDeleteFolder+");
    EXPECT_EQ(popupOn("Prices.nbs"), "pmnuExecuteScript+ pmnuViewScript+ pmnuDeleteScript+ pmnuRefresh+ "
                                     "pmnuCreateFolder+ pmnuDeleteFolder-");

    // F5 rebuilds the tree and keeps the selection by its text.
    b.evaluate(panelSession,
               "[...document.querySelectorAll('#tvQuillo li')].find(li => li.textContent === 'Find.nbs').click()");
    // Added.nbs is created empty after Find.nbs is selected, so the F5 refresh must list it and
    // still keep Find.nbs selected.
    QFile added(session.userDir("alice") + "Added.nbs");
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    added.close();
    b.evaluate(
        panelSession,
        "document.getElementById('tvQuillo').dispatchEvent(new KeyboardEvent('keydown', {key: 'F5', bubbles: true}))");
    const QString selected =
        "[...document.querySelectorAll('#tvQuillo li.selected')].map(li => li.textContent).join('|')";
    EXPECT_TRUE(waitUntil([&] { return tree().contains("Added.nbs"); })) << tree().toStdString();
    EXPECT_EQ(b.evaluate(panelSession, selected).toString(), "Find.nbs");

    // A run's output under the tree, then a script's function links above it,
    // and the script selected, as the picture shows them; then let it paint.
    b.evaluate(panelSession, "[...document.querySelectorAll('#tvQuillo li')].find(li => li.textContent === "
                             "'Find.nbs').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}))");
    // Returns the element's innerText, or "" while the element is hidden.
    const auto shown = [&](const QString& id) {
        return b
            .evaluate(panelSession, QStringLiteral("document.getElementById('%1').hidden ? '' : "
                                                   "document.getElementById('%1').innerText")
                                        .arg(id))
            .toString();
    };
    EXPECT_TRUE(waitUntil([&] { return shown("output").contains("Page: Quillo Test Site"); }))
        << shown("output").toStdString();
    b.evaluate(panelSession,
               "[...document.querySelectorAll('#tvQuillo li')].find(li => li.textContent === 'Prices.nbs').click()");
    // The functions area lists the script's name, then one line per function caption.
    EXPECT_TRUE(waitUntil([&] { return shown("functions") == "Prices\nFirst price\nAll prices"; }))
        << shown("functions").toStdString();
    // Waits two animation frames so the latest changes are painted before the screen is grabbed.
    b.evaluate(panelSession, "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))");
    // Window 0 is the root window, so the whole screen of the X server is saved.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = QStringLiteral(QUILLO_BUILD_DIR "/band-side-panel.png");
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Without Xvfb the tests cannot get an X server of their own, so the program exits with 1.
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        std::fprintf(stderr, "Xvfb is not installed\n");
        return 1;
    }
    QProcess xvfb;
    // -displayfd 1 makes Xvfb write its display number to its stdout, which is read below;
    // waitForReadyRead allows it 10 seconds.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(10000)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // DISPLAY and QT_QPA_PLATFORM are set before app() is called, so Qt and Chromium use this
    // server.
    qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status;
    {
        app();
        status = RUN_ALL_TESTS();
    }
    // Xvfb is stopped after the tests and given up to 3 seconds to exit.
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return status;
}
