// Pictures of the script wizard's pages and of the language dialog with the
// German translation active (not a test): wizard_shots OUTPUT_FOLDER, run under
// a display (xvfb-run). Uses a copy of the shipped data folder.
#include "admin/LangForm.h"
#include "authoring/ScriptWiz.h"

#include "platform/ProgramFolder.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "tests/support/TestDataFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace quillo;

namespace {

// Waits so pending paint and layout work can run, then grabs the widget's rendering into an image
// file. Returns false when the image can't be written. The 300 ms default suits plain pages; the
// web preview's caller passes a longer wait.
bool save(QWidget& w, const QString& file, int waitMs = 300)
{
    QTest::qWait(waitMs);
    return w.grab().save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Exactly one argument, the output folder, is expected; anything else exits with status 2
    // before any window is made.
    if (argc != 2)
        return 2;
    // The trailing slash lets each picture name be appended directly, as in out + "language.png".
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    test::DataFolder folder;
    // The config variable and the global folders are set before EnterUserSession, so the session
    // runs against the copied data folder.
    qputenv("QUILLO_CONFIG_DIR", folder.config().toUtf8());
    DataDir = folder.data();
    GenericDir = DataDir + "_Generic/";
    CurrentUser = "ALICE";
    EnterUserSession();

    // The shipped German file beside this program, chosen as the active language.
    QDir().mkpath(LanguageDir());
    // QFile::copy does not overwrite an existing file, so a copy left from an earlier run is
    // removed first.
    QFile::remove(LanguageDir() + "Deutsch.lng");
    QFile::copy(test::kSourceDir + "/locale/Language/Deutsch.lng", LanguageDir() + "Deutsch.lng");
    LanguageFile = "Deutsch.lng";

    TLangForm& lang = LangForm();
    lang.show();
    QTest::qWait(100);
    // Selects the middle row, for example row 50 of 100, so the picture shows a selected entry.
    lang.lstTranString->setCurrentRow(lang.lstTranString->count() / 2);
    // ok gathers every save; later results are combined as "call && ok", so each picture is still
    // taken after one fails, and the exit status is 1 if any failed.
    bool ok = save(lang, out + "language.png");
    lang.hide();

    // A local page is written one level above the data folder, so the preview page can show it
    // through a file URL.
    QFile page(folder.data() + "../page.html");
    page.open(QIODevice::WriteOnly);
    page.write("<html><body><h1>Quillo Shop</h1><p>Welcome to the demo shop.</p>"
               "<form>Name <input> Password <input type=password> <button>Log in</button></form></body></html>");
    page.close();
    const QString address = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()).toString();

    authoring::TWizardForm& wizard = authoring::WizardForm();
    wizard.show();
    wizard.activateWindow();
    // The wait is written before "&& ok" so it still runs when an earlier save has failed.
    ok = QTest::qWaitForWindowActive(&wizard) && ok;
    QTest::keyClicks(wizard.edProgName, "Shop");
    wizard.edURL->setText(address);
    ok = save(wizard, out + "wizard1-url.png") && ok;
    wizard.bnNext->click();
    wizard.chkOnDocComplete->click();
    wizard.bnAddIsPartOf->click();
    ok = save(wizard, out + "wizard2-events.png") && ok;
    wizard.bnNext->click();
    // The web preview gets 3000 ms to load and draw before it is grabbed.
    ok = save(wizard, out + "wizard3-webpage.png", 3000) && ok;
    wizard.bnNext->click();
    QTest::keyClicks(wizard.edScriptName, "shop");
    ok = save(wizard, out + "wizard4-saveas.png") && ok;
    authoring::FreeWizardForm();
    return ok ? 0 : 1;
}
