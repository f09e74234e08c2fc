// The rules of the "Language Configuration" dialog (TLangForm), without widgets:
// which languages and keys it lists, what it shows for a key, when an edit is
// written and what confirming a language does.
#pragma once

#include "locale/Lang.h"

#include <QString>
#include <QStringList>

namespace quillo {

// The maker's page where translators share their files.
inline constexpr const char* kTranslationPage = "https://quillo.example.org/translations.html";

// The language the program's texts are written in, listed first: choosing
// it uses no language file, and it is not edited.
inline const QString kBuiltInLanguage = QStringLiteral("English (built in)");

class LangConfig {
public:
    // The built-in language, then every file of the program's Language folder
    // and of the user's own one, each name once. When the program's folder is
    // missing, missingFolder receives its full name followed by " does not exist.".
    QStringList languageNames(QString* missingFolder = nullptr) const;
    // Every key of the text table.
    QStringList keys() const;

    // What the dialog shows for key in language: the file's description and
    // value, or the table's default text and description when the value is blank.
    LanguageEntry translation(const QString& language, const QString& key) const;

    // The shown entry, whose edit is saved when the user moves elsewhere.
    void remember(const QString& language, const QString& key, const QString& shownValue);
    void forgetKey();
    void forget();
    const QString& rememberedLanguage() const { return m_language; }
    const QString& rememberedKey() const { return m_key; }

    // Writes VALUE = value and DESC = description into the remembered key's
    // section of the user's file of the remembered language, when a key is shown
    // and value differs from what was shown. True when it wrote.
    bool savePendingEdit(const QString& value, const QString& description);

    // Makes name the active language (kBuiltInLanguage: none) and stores the choice.
    static void confirm(const QString& name);
    static QString confirmationText(const QString& name);
    static QString noLanguageText();

private:
    QString m_language;
    QString m_key;
    QString m_shownValue;
};

} // namespace quillo
