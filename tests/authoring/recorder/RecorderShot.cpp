// A picture of a recording in progress (not a test): recorder_shot OUTPUT.png, run
// under a display (xvfb-run). The page is the local test site's record page; the
// address is typed, a name typed into a field and the form submitted with real
// input events, so the pane shows the lines written so far.
#include "authoring/Recorder.h"
#include "recording/RecordingEngine.h"
#include "tests/support/LoopWait.h"
#include "tests/authoring/recorder/UserInput.h"

#include "core/Session.h"
#include "tests/support/TestDataFolder.h"
#include "demo-site/DemoSite.h"
#include "browser/WebEngineDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace quillo;

namespace {


void pause(int ms)
{
    test::WaitInLoop([] { return false; }, ms);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    test::DataFolder folder;
    qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
    DataDir = folder.data();
    GenericDir = DataDir + "_Generic/";
    CurrentUser = "ALICE";
    EnterUserSession();
    demosite::DemoSite site;
    if (!site.start())
        return 1;

    authoring::TRecordForm& recorder = authoring::RecordForm();
    recorder.show();
    recorder.activateWindow();
    bool ok = test::WaitInLoop([&] { return recorder.edURL->text() == QLatin1String("about:blank"); });
    recorder.bnRecord->click();
    QTest::keyClicks(recorder.edURL, site.url("/pages/record.html").toString());
    QTest::keyClick(recorder.edURL, Qt::Key_Return);
    ok = test::WaitInLoop([&] { return !recorder.engine().LoadSnapshot.isEmpty(); }) && ok;
    recorder::test::UserInput input(*recorder.WebRecBrowser);
    ok = input.click("input[name=user]") && ok;
    input.type("O'Neil");
    ok = input.click("input[name=news]") && ok;
    ok = input.click("input[type=submit]") && ok;
    ok = test::WaitInLoop([&] { return recorder.scriptLines().filter("  if IsPartOf(").size() == 2; }) && ok;
    pause(1000);
    ok = recorder.grab().save(QString::fromLocal8Bit(argv[1])) && ok;
    authoring::FreeRecordForm();
    return ok ? 0 : 1;
}
