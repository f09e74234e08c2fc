// The text table and translation through language files in the Language folder
// beside the running program (here: the test binary).
#include "locale/Lang.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace quillo;

namespace {

TEST(TextTable, EveryEntryHasAUniqueKeyADefaultAndADescription)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QSet<QString> keys;
    for (const QString& entry : TextTable()) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_EQ(entry.count(QLatin1Char('|')), 2);
        EXPECT_TRUE(keyPattern.match(TextKey(entry)).hasMatch());
        EXPECT_FALSE(DefaultText(entry).isEmpty());
        EXPECT_FALSE(TextDescription(entry).isEmpty());
        EXPECT_FALSE(keys.contains(TextKey(entry))) << "duplicate";
        keys.insert(TextKey(entry));
    }
    EXPECT_GE(keys.size(), 133);
}

TEST(TextTable, DefaultsAndDescriptionsOfNamedEntries)
{
    struct Case {
        const char* key;
        const char* text;
        const char* description;
    };
    const Case cases[] = {
        {"MAIN_TOOLBAR_BUTTON_BACK", "Back", "Button to go back to previous web page"},
        {"MAIN_MENU_FILE", "&File", "File Menu option"},
        {"WEB_RECORDER_STATUS_CLICK_RECORD", "Click the Record button to start",
         "Status text when ready to record script"},
        {"SCRIPT_SAVE_MSG_SPECIFY_SCRIPT_NAME", "Please specify a filename.",
         "Message shown when saving a script with no filename"},
        {"MAIN_MENU_HELP_CUST_DOC_PASCAL_FUNC", "&Pascal Functions && References", nullptr},
        {"SCRIPT_WIZARD_CAPTION_PREV", "<< Prev", nullptr},
        {"SCRIPT_MSG_SAVE_CHANGE_SCRIPT",
         "Changes have been made to the script. Do you want to save changes before closing Script Editor?", nullptr},
        {"FORM_CAPTION_PARAMS", "Encrypted Parameters", nullptr},
        {"PARAM_COLUMN_TITLE_VALUE", "Parameter Value", nullptr},
        {"FORM_CAPTION_SCRIPT_SAVE", "Save Script", nullptr},
        {"OUTLOOK_BAR_UNREAD", "Unread", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto entry = FindTextEntry(QLatin1String(c.key));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->defaultText, QString::fromUtf8(c.text));
        if (c.description) {
            EXPECT_EQ(entry->description, QString::fromUtf8(c.description));
        }
    }
    EXPECT_FALSE(FindTextEntry(QStringLiteral("NO_SUCH_KEY")).has_value());
    EXPECT_FALSE(FindTextEntry(QStringLiteral("main_menu_file")).has_value()); // keys are exact
}

class Translation : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(LanguageDir());
        // Unique per process: test cases run in parallel.
        name = QStringLiteral("Test-%1.lng").arg(QCoreApplication::applicationPid());
        LanguageFile.clear();
    }
    void TearDown() override
    {
        QFile::remove(LanguageDir() + name);
        LanguageFile.clear();
    }
    void writeLanguage(const QByteArray& text)
    {
        QFile f(LanguageDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString name;
};

TEST_F(Translation, WithoutALanguageEveryTextIsTheDefault)
{
    for (const QString& entry : TextTable())
        EXPECT_EQ(TranslateText(TextKey(entry)), DefaultText(entry));
    EXPECT_EQ(TranslateText(QStringLiteral("NO_SUCH_KEY")), QString());
}

TEST_F(Translation, ALanguageFileTranslatesSomeKeys)
{
    writeLanguage("[MAIN_MENU_FILE]\nVALUE=  &Fichier  \nDESC=Menu Fichier\n"
                  "[main_menu_view]\nVALUE=&Affichage\n"
                  "[MAIN_MENU_HELP]\nVALUE=   \n"
                  "[MAIN_MENU_USER]\nDESC=only a description\n"
                  "[CAPTION_BTN_OK]\nVALUE=\"D'accord\"\n"
                  "[FORM_CAPTION_PARAMS]\nVALUE=Param\xc3\xa8tres chiffr\xc3\xa9s\n");
    LanguageFile = name;
    EXPECT_EQ(TranslateText(QStringLiteral("MAIN_MENU_FILE")), "&Fichier");
    EXPECT_EQ(TranslateText(QStringLiteral("MAIN_MENU_VIEW")), "&Affichage"); // section names ignore case
    EXPECT_EQ(TranslateText(QStringLiteral("MAIN_MENU_HELP")), "&Help");      // blanks count as empty
    EXPECT_EQ(TranslateText(QStringLiteral("MAIN_MENU_USER")), "&User");      // no VALUE
    EXPECT_EQ(TranslateText(QStringLiteral("MAIN_MENU_TOOLS")), "&Tools");    // no section
    EXPECT_EQ(TranslateText(QStringLiteral("CAPTION_BTN_OK")), "D'accord");
    EXPECT_EQ(TranslateText(QStringLiteral("FORM_CAPTION_PARAMS")),
              QString::fromUtf8("Param\xc3\xa8tres chiffr\xc3\xa9s"));

    // The file is read for every text: a change shows at once.
    writeLanguage("[MAIN_MENU_FILE]\nVALUE=&Datei\n");
    EXPECT_EQ(TranslateText(QStringLiteral("MAIN_MENU_FILE")), "&Datei");
}

TEST_F(Translation, AMissingLanguageFileGivesTheDefaults)
{
    LanguageFile = name; // never written
    EXPECT_EQ(TranslateText(QStringLiteral("MAIN_MENU_FILE")), "&File");
}

} // namespace
