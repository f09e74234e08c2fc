// The language dialog through its window: the two language folders, what it
// shows for a key, when an edit is written, and confirming; and the shipped
// German translation. The binary has a program folder of its own (its Language
// folder is changed by the cases), so its cases run one after another.
#include "admin/EncryptForm.h"
#include "platform/IniStore.h"
#include "admin/LangForm.h"
#include "platform/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "core/Settings.h"
#include "admin/Users.h"
#include "admin/LockWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quillo;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_lang_window";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void click(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->scrollToItem(found[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
}

class LangWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", (home.path() + "/share").toUtf8());
        qputenv("QUILLO_CONFIG_DIR", (home.path() + "/config").toUtf8());
        QDir().mkpath(home.path() + "/config");
        QDir(LanguageDir()).removeRecursively();
        QDir().mkpath(LanguageDir());
        LanguageFile.clear();
        scope = std::make_unique<PromptsScope>(prompts);
    }
    void TearDown() override
    {
        FreeLangForm();
        scope.reset();
        QDir(LanguageDir()).removeRecursively();
        LanguageFile.clear();
    }

    // Shows the dialog, as the Tools menu does, without blocking.
    TLangForm& open()
    {
        TLangForm& form = LangForm();
        form.show();
        QTest::qWait(20);
        return form;
    }
    // The sections of the user's own file of a language, as text.
    QByteArray userFile(const QString& name)
    {
        QFile f(UserLanguageDir() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
    ScriptedPrompts prompts;
    std::unique_ptr<PromptsScope> scope;
};

TEST_F(LangWindow, ListsBothFoldersAndSelectsTheActiveLanguage)
{
    writeFile(LanguageDir() + "zulu.lng", "[MAIN_MENU_FILE]\nVALUE=&Ifayela\n");
    writeFile(LanguageDir() + "Espanol.lng", "");
    QDir().mkpath(LanguageDir() + "sub.lng"); // a folder is not a language
    writeFile(UserLanguageDir() + "mine.lng", "");
    writeFile(UserLanguageDir() + "zulu.lng", ""); // the same language, listed once
    LanguageFile = "ZULU.LNG";
    TLangForm& form = open();
    EXPECT_EQ(form.windowTitle(), "Language Configuration");
    EXPECT_EQ(form.bnOK->text(), "&OK");
    EXPECT_EQ(texts(form.lstLanguage), QStringList({kBuiltInLanguage, "Espanol.lng", "mine.lng", "zulu.lng"}));
    ASSERT_EQ(form.lstLanguage->selectedItems().size(), 1);
    EXPECT_EQ(form.lstLanguage->selectedItems()[0]->text(), "zulu.lng");
    // The key list is filled for the selected language, sorted.
    const QStringList keys = texts(form.lstTranString);
    EXPECT_EQ(keys.size(), TextTable().size());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_TRUE(form.lstTranString->selectedItems().isEmpty());
    EXPECT_TRUE(prompts.texts().isEmpty());
}

TEST_F(LangWindow, AKeyShowsTheFilesTextOrTheTablesWhenBlank)
{
    writeFile(LanguageDir() + "fr.lng", "[MAIN_MENU_FILE]\nVALUE=  &Fichier \nDESC=Menu Fichier\n"
                                        "[MAIN_MENU_VIEW]\nVALUE=   \nDESC=own note\n");
    TLangForm& form = open();
    click(form.lstLanguage, "fr.lng");
    click(form.lstTranString, "MAIN_MENU_FILE");
    EXPECT_EQ(form.edTransValue->text(), "&Fichier");
    EXPECT_EQ(form.moDesc->toPlainText(), "Menu Fichier");
    EXPECT_EQ(form.htmlPreview->text(), "&Fichier");
    // A blank value: the table's text and description, not the file's note.
    click(form.lstTranString, "MAIN_MENU_VIEW");
    EXPECT_EQ(form.edTransValue->text(), "&View");
    EXPECT_EQ(form.moDesc->toPlainText(), "View Menu option");
    QTest::keyClicks(form.edTransValue, "<b>x</b>");
    EXPECT_EQ(form.htmlPreview->text(), "&View<b>x</b>");
    EXPECT_EQ(form.htmlPreview->textFormat(), Qt::RichText);
}

TEST_F(LangWindow, AnEditIsWrittenWhenTheUserMovesOnUnlessItWasUndone)
{
    writeFile(LanguageDir() + "de.lng", "[MAIN_MENU_FILE]\nVALUE=&Datei\nDESC=Datei-Menü\n");
    TLangForm& form = open();
    click(form.lstLanguage, "de.lng");

    // Changed and changed back before moving on: nothing written.
    click(form.lstTranString, "MAIN_MENU_FILE");
    form.edTransValue->setText("&Akte");
    form.edTransValue->setText("&Datei");
    click(form.lstTranString, "MAIN_MENU_VIEW");
    EXPECT_FALSE(QFile::exists(UserLanguageDir() + "de.lng"));

    // Changed, then another key: written with the shown description.
    QTest::keyClicks(form.edTransValue, "ansicht");
    EXPECT_EQ(form.edTransValue->text(), "&Viewansicht");
    form.edTransValue->setText("&Ansicht");
    click(form.lstTranString, "MAIN_MENU_FILE");
    IniStore own(UserLanguageDir() + "de.lng");
    EXPECT_EQ(own.readString("MAIN_MENU_VIEW", "VALUE"), "&Ansicht");
    EXPECT_EQ(own.readString("MAIN_MENU_VIEW", "DESC"), "View Menu option");
    EXPECT_EQ(ReadLanguageEntry("de.lng", "MAIN_MENU_FILE").value, "&Datei"); // the shipped file still answers
    EXPECT_EQ(ReadLanguageEntry("de.lng", "MAIN_MENU_VIEW").value, "&Ansicht");

    // Changed, then another language: written too.
    form.edTransValue->setText("&Dateien");
    writeFile(LanguageDir() + "it.lng", "");
    form.lstLanguage->addItem("it.lng");
    click(form.lstLanguage, "it.lng");
    EXPECT_EQ(own.readString("MAIN_MENU_FILE", "VALUE"), "&Dateien");
    EXPECT_TRUE(form.edTransValue->text().isEmpty());
    // Typing with no key shown writes nowhere.
    form.edTransValue->setText("lost");
    click(form.lstTranString, "MAIN_MENU_HELP");
    EXPECT_FALSE(QFile::exists(UserLanguageDir() + "it.lng"));

    // Cancel drops the pending edit.
    form.edTransValue->setText("&Aiuto");
    QTest::mouseClick(form.bnCancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(QFile::exists(UserLanguageDir() + "it.lng"));
    EXPECT_TRUE(LanguageFile.isEmpty());
}

TEST_F(LangWindow, ConfirmingStoresTheLanguageAndSaysSoInUpperCase)
{
    writeFile(LanguageDir() + "Deutsch.lng", "[MAIN_MENU_FILE]\nVALUE=&Datei\n");
    TLangForm& form = open();
    click(form.lstLanguage, "Deutsch.lng");
    click(form.lstTranString, "MAIN_MENU_FILE");
    form.edTransValue->setText("&Ablage");
    QTest::mouseClick(form.bnOK, Qt::LeftButton);
    EXPECT_EQ(prompts.texts(),
              QStringList({"You have selected DEUTSCH.LNG. Changes will take effect after restarting Quillo."}));
    EXPECT_EQ(prompts.records().last().messageKind, MessageKind::Information);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(LanguageFile, "Deutsch.lng");
    EXPECT_EQ(IniStore(SettingsFilePath()).readString("LANG", "VALUE"), "Deutsch.lng");
    EXPECT_EQ(TranslateText("MAIN_MENU_FILE"), "&Ablage"); // the pending edit was saved first
    LanguageFile.clear();
    LoadLanguageSetting();
    EXPECT_EQ(LanguageFile, "Deutsch.lng");
}

TEST_F(LangWindow, AMissingFolderIsReportedAndOkAsksForALanguage)
{
    QDir(LanguageDir()).removeRecursively();
    TLangForm& form = open();
    EXPECT_EQ(prompts.texts(), QStringList({QDir::cleanPath(LanguageDir()) + " does not exist."}));
    EXPECT_EQ(texts(form.lstLanguage), QStringList({kBuiltInLanguage})); // the built-in language is always there
    form.lstLanguage->clearSelection();
    prompts.clear();
    QTest::mouseClick(form.bnOK, Qt::LeftButton);
    EXPECT_EQ(prompts.texts(), QStringList({"Please select a default language."}));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(LanguageFile.isEmpty());
}

// English, the language the program is written in, is a choice: the way back
// from a translation. Its texts are shown, not edited.
TEST_F(LangWindow, EnglishIsListedFirstAndChoosingItLeavesTheTranslation)
{
    writeFile(LanguageDir() + "Deutsch.lng", "[MAIN_MENU_FILE]\nVALUE=&Datei\n");
    LanguageFile = "Deutsch.lng";
    TLangForm& form = open();
    EXPECT_EQ(texts(form.lstLanguage), QStringList({kBuiltInLanguage, "Deutsch.lng"}));
    EXPECT_EQ(form.lstLanguage->selectedItems()[0]->text(), "Deutsch.lng");
    click(form.lstLanguage, kBuiltInLanguage);
    click(form.lstTranString, "MAIN_MENU_FILE");
    EXPECT_EQ(form.edTransValue->text(), "&File");
    EXPECT_TRUE(form.edTransValue->isReadOnly());
    QTest::mouseClick(form.bnOK, Qt::LeftButton);
    EXPECT_EQ(prompts.texts(),
              QStringList({"You have selected ENGLISH. Changes will take effect after restarting Quillo."}));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(LanguageFile.isEmpty());
    EXPECT_EQ(IniStore(SettingsFilePath()).readString("LANG", "VALUE", "unset"), "");
    EXPECT_EQ(TranslateText("MAIN_MENU_FILE"), "&File");
    EXPECT_FALSE(QFile::exists(UserLanguageDir() + kBuiltInLanguage));

    // Shown again: English is the active one.
    form.show();
    QTest::qWait(20);
    EXPECT_EQ(form.lstLanguage->selectedItems()[0]->text(), kBuiltInLanguage);
    click(form.lstLanguage, "Deutsch.lng");
    click(form.lstTranString, "MAIN_MENU_FILE");
    EXPECT_FALSE(form.edTransValue->isReadOnly());
}

// The shipped German translation, as the build places it beside the program.
class German : public LangWindow {
protected:
    void SetUp() override
    {
        LangWindow::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLO_SOURCE_DIR "/locale/Language/Deutsch.lng"),
                                LanguageDir() + "Deutsch.lng"));
    }
};

TEST_F(German, EveryKeyHasAGermanText)
{
    LanguageFile = "Deutsch.lng";
    QStringList untranslated;
    for (const QString& entry : TextTable()) {
        const LanguageEntry de = ReadLanguageEntry(LanguageFile, TextKey(entry));
        if (de.value.isEmpty() || de.description.isEmpty())
            untranslated << TextKey(entry);
        // An access key stays marked once; a literal ampersand stays doubled.
        EXPECT_EQ(DefaultText(entry).contains("&&"), de.value.contains("&&")) << TextKey(entry).toStdString();
    }
    EXPECT_EQ(untranslated, QStringList());
    EXPECT_EQ(TranslateText("MAIN_MENU_FILE"), "&Datei");
    EXPECT_EQ(TranslateText("SCRIPT_WIZARD_CAPTION_NEXT"), "Weiter >>");
    EXPECT_EQ(TranslateText("FORM_CAPTION_ABOUT"), QString::fromUtf8("Über Quillo"));
}

TEST_F(German, WindowsShowGermanOnceItIsChosen)
{
    TEncryptForm before;
    before.show();
    EXPECT_EQ(before.windowTitle(), "Parameter Encryption Configuration");
    before.hide();

    TLangForm& form = open();
    click(form.lstLanguage, "Deutsch.lng");
    QTest::mouseClick(form.bnOK, Qt::LeftButton);
    ASSERT_EQ(LanguageFile, "Deutsch.lng");

    // A window applies its texts when it is shown again.
    before.show();
    EXPECT_EQ(before.windowTitle(), "Verschlüsselung der Parameter einstellen");
    EXPECT_EQ(before.bnCancel->text(), "&Abbrechen");
    form.show();
    EXPECT_EQ(form.windowTitle(), "Spracheinstellung");
    EXPECT_EQ(form.bnOK->text(), "&OK");
    ASSERT_EQ(form.lstLanguage->selectedItems().size(), 1);
    EXPECT_EQ(form.lstLanguage->selectedItems()[0]->text(), "Deutsch.lng");
    EXPECT_EQ(form.findChild<QLabel*>("LANG_LABEL_SELECT")->text(), QString::fromUtf8("Sprache wählen"));
    EXPECT_TRUE(form.lblShare->text().contains(QString::fromUtf8("Teilen Sie Ihre Übersetzung")));

    // The inactivity lock, its labels wide enough for their German texts.
    TTimeoutForm lock;
    lock.show();
    EXPECT_EQ(lock.windowTitle(), QString::fromUtf8("Zeitsperre wegen Inaktivität"));
    EXPECT_EQ(lock.bnLogOff->text(), "Programm beenden");
    EXPECT_TRUE(lock.lbDesc->text().startsWith("Quillo wurde gesperrt"));
    for (const QLabel* label : lock.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    EXPECT_EQ(lock.findChild<QLabel*>("lbUser")->text(), "Aktueller Benutzer");
}

} // namespace
