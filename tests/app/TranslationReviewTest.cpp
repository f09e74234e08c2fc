// Every window in German: no text it shows stays as it is in English, apart
// from names that read the same in both languages.
#include "tests/app/WindowFixture.h"

#include "app/About.h"
#include "app/AddParam.h"
#include "admin/AddUser.h"
#include "admin/ChangeCUD.h"
#include "admin/EncryptForm.h"
#include "authoring/FindDialog.h"
#include "locale/Lang.h"
#include "admin/LangForm.h"
#include "app/Login.h"
#include "calendar/Outlook.h"
#include "app/Params.h"
#include "authoring/Recorder.h"
#include "authoring/ScriptEditor.h"
#include "authoring/ScriptWiz.h"
#include "core/Settings.h"
#include "core/UserAdmin.h"
#include "admin/Users.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>

using namespace quillo;
using namespace quillo::test;

namespace {

// Texts a user reads, by where they stand in the window.
QMap<QString, QString> shownTexts(QWidget* window)
{
    // Each text is stored under a key built from where its widget sits. The same window made in
    // English and in German gives the same keys, so the two maps can be compared entry by entry.
    QMap<QString, QString> texts;
    // Builds the key from the widget up to the window. Each step is the object's name, or if it
    // has none, its class name and its index among its parent's children. An unnamed QLabel that
    // is the third child of a widget named Panel gives "Panel/QLabel2".
    const auto path = [window](QObject* o) {
        QStringList parts;
        for (; o && o != window; o = o->parent())
            parts.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) +
                                                          QString::number(o->parent() ? o->parent()->children().indexOf(o) : 0)
                                                    : o->objectName());
        return parts.join('/');
    };
    // The title is stored under the fixed key "title".
    texts["title"] = window->windowTitle();
    // Facts of the system (the product, the machine) are no texts to translate.
    static const QStringList facts = {"ProductName", "OS", "PhysMem"};
    // Labels that show a picture, and labels that show system facts, are left out, since their
    // text is not meant to be translated.
    for (QLabel* l : window->findChildren<QLabel*>())
        if (!l->text().isEmpty() && l->pixmap().isNull() && !facts.contains(l->objectName()))
            texts[path(l)] = l->text();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            texts[path(b)] = b->text();
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (!e->placeholderText().isEmpty())
            texts[path(e) + "#placeholder"] = e->placeholderText();
    // Group box titles are stored even when empty, so an empty title is also compared.
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        texts[path(g) + "#title"] = g->title();
    for (QTabWidget* t : window->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            texts[path(t) + "#tab" + QString::number(i)] = t->tabText(i);
    for (QTableWidget* t : window->findChildren<QTableWidget*>())
        for (int i = 0; i < t->columnCount(); ++i)
            if (QTableWidgetItem* h = t->horizontalHeaderItem(i))
                texts[path(t) + "#column" + QString::number(i)] = h->text();
    // A menu's title and each of its actions are stored. Separators and actions without text are
    // left out.
    for (QMenu* m : window->findChildren<QMenu*>()) {
        texts[path(m) + "#menu"] = m->title();
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                texts[path(m) + "#" + a->objectName() + a->text().left(0)] = a->text();
    }
    return texts;
}

// Texts that read the same in German.
bool sameInBothLanguages(const QString& text)
{
    // A text passes if it is one of the listed names, with or without its '&' accelerators, or if
    // it has no run of two ASCII letters. "&OK", "OK", "12" and "A:" all pass, and so does an
    // empty text.
    static const QStringList names = {"Quillo", "URL", "&OK", "OK", "Name", "Status", "Start", "&Websites"};
    QString plain = text;
    plain.remove('&');
    return names.contains(text) || names.contains(plain) || !plain.contains(QRegularExpression("[A-Za-z]{2}"));
}

// A window is described by a way to make it shown and a way to end it. The two are used together,
// so that a window made by an accessor is hidden or freed rather than deleted.
struct Window {
    const char* name;
    std::function<QWidget*()> make;   // shown, in the language active now
    std::function<void(QWidget*)> end; // hides or frees it
};

} // namespace

TEST_F(WindowTest, EveryWindowShowsItsTextsInGerman)
{
    QTemporaryDir share;
    // Set before UserLanguageDir is asked for and removed at the end, so the German file is copied
    // under a temporary folder for this test only.
    qputenv("XDG_DATA_HOME", share.path().toUtf8());
    QDir().mkpath(UserLanguageDir());
    // The German language file from the sources is the one every window is checked against.
    ASSERT_TRUE(QFile::copy(kSourceDir + "/locale/Language/Deutsch.lng", UserLanguageDir() + "Deutsch.lng"));
    login("boss");
    const auto own = [](QWidget* w) {
        w->show();
        return w;
    };
    const auto del = [](QWidget* w) { delete w; };
    const QList<Window> windows = {
        {"main window",
         [&] {
             // The main window takes its role from the current login, so the login is repeated
             // before each main window is built.
             login("boss"); // the window takes the login's role
             return own(new TMainForm);
         },
         del},
        {"login", [&] { return own(new TLoginForm); }, del},
        {"about", [&] { return own(new TAboutBox); }, del},
        {"add parameter", [&] { return own(new TAddParamForm); }, del},
        {"parameters", [&] { return own(&ParamsForm()); }, [](QWidget* w) { w->hide(); }},
        {"add user", [&] { return own(new TAddUserForm); }, del},
        {"change user info", [&] { return own(new TChangeUserInfo); }, del},
        {"encryption", [&] { return own(new TEncryptForm); }, del},
        {"users", [&] { return own(&UsersForm()); }, [](QWidget*) { FreeUsersForm(); }},
        {"language", [&] { return own(&LangForm()); }, [](QWidget*) { FreeLangForm(); }},
        {"calendar configuration", [&] { return own(new TOutlookForm); }, del},
        {"find", [&] { return own(new authoring::TFindDialog); }, del},
        {"script editor", [&] { return own(&authoring::ScriptEditor()); }, [](QWidget*) { authoring::FreeScriptEditor(); }},
        {"wizard", [&] { return own(&authoring::WizardForm()); }, [](QWidget*) { authoring::FreeWizardForm(); }},
        {"recorder", [&] { return own(&authoring::RecordForm()); }, [](QWidget*) { authoring::FreeRecordForm(); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        // With no language file set the window is built in English. Each window is built and ended
        // once in each language, so the German build starts from nothing left over.
        LanguageFile.clear();
        QWidget* english = w.make();
        const QMap<QString, QString> before = shownTexts(english);
        w.end(english);
        // Set before the second build, so that this build reads its texts from the German file.
        LanguageFile = "Deutsch.lng";
        QWidget* german = w.make();
        const QMap<QString, QString> after = shownTexts(german);
        // Pictures to look at, whether the texts fit: QUILLO_SHOTS_DIR=folder.
        if (const QString shots = qEnvironmentVariable("QUILLO_SHOTS_DIR"); !shots.isEmpty())
            german->grab().save(shots + "/" + QString::fromLatin1(w.name).replace(' ', '-') + ".png");
        w.end(german);
        QStringList untranslated;
        // Only keys seen in English are checked. A key missing in German reads as an empty text,
        // which counts as translated unless the English text was also empty, and an empty text
        // passes sameInBothLanguages anyway.
        for (auto it = before.begin(); it != before.end(); ++it)
            if (after.value(it.key()) == it.value() && !sameInBothLanguages(it.value()))
                untranslated << it.key() + ": " + it.value();
        EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join('\n').toStdString();
    }
    // The language and the environment are put back so that later tests run in English.
    LanguageFile.clear();
    qunsetenv("XDG_DATA_HOME");
}
