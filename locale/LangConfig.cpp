/*
 * Holds the rules behind the language dialog. It lists the languages found in the shipped and the
 * user's folders and the table keys. For each key it shows the translation, falling back to the
 * table. It remembers which entry is on screen so that an edit can be written to the user's copy
 * of the language when the user moves on. The remembered language, key and shown value are set by
 * remember, cleared by forgetKey or forget, and read by savePendingEdit, so remember must follow
 * each display for a later save to know its target.
 */
#include "locale/LangConfig.h"

#include "platform/IniStore.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace quillo {

namespace {

// Regular files only: sub-folders are not languages.
QStringList filesIn(const QString& dir)
{
    // Hidden and system files count as languages, sorted by name. Without QDir::Dirs, sub-folders
    // and the "." and ".." entries are left out.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

QStringList LangConfig::languageNames(QString* missingFolder) const
{
    QStringList names;
    const QString shipped = LanguageDir();
    // A missing shipped folder leaves the list empty. The folder is reported only when the caller
    // passed a target.
    if (QFileInfo(shipped).isDir())
        names = filesIn(shipped);
    else if (missingFolder)
        *missingFolder = QDir::cleanPath(shipped) + QStringLiteral(" does not exist.");
    // User files are added unless the shipped folder has the same name, compared with letter case.
    for (const QString& own : filesIn(UserLanguageDir()))
        if (!names.contains(own))
            names << own;
    // The sort ignores case. The built-in name is then removed, also as a file name, and put
    // first. For example, german, Dutch becomes English (built in), Dutch, german.
    names.sort(Qt::CaseInsensitive);
    names.removeAll(kBuiltInLanguage);
    names.prepend(kBuiltInLanguage);
    return names;
}

QStringList LangConfig::keys() const
{
    QStringList keys;
    for (const QString& entry : TextTable())
        keys << TextKey(entry);
    // The keys are sorted with QStringList's default case-sensitive order, independent of table
    // order.
    keys.sort();
    return keys;
}

LanguageEntry LangConfig::translation(const QString& language, const QString& key) const
{
    // The file's value and description come first. A blank value is replaced by the table's text
    // and description, and a key missing from the table gives both empty.
    LanguageEntry shown = ReadLanguageEntry(language, key);
    if (shown.value.isEmpty())
        if (const auto entry = FindTextEntry(key))
            shown = {entry->defaultText, entry->description};
    return shown;
}

void LangConfig::remember(const QString& language, const QString& key, const QString& shownValue)
{
    m_language = language;
    m_key = key;
    m_shownValue = shownValue;
}

void LangConfig::forgetKey()
{
    // The language stays remembered, so the next key in the same language can be remembered
    // without it.
    m_key.clear();
    m_shownValue.clear();
}

void LangConfig::forget()
{
    m_language.clear();
    forgetKey();
}

bool LangConfig::savePendingEdit(const QString& value, const QString& description)
{
    // Nothing is written when no language or key is remembered, when the language is the built-in
    // one, or when the value equals what was shown. An untouched default text is therefore never
    // copied into a file.
    if (m_language.isEmpty() || m_language == kBuiltInLanguage || m_key.isEmpty() || value == m_shownValue)
        return false;
    // The user's folder is created first, since the shipped folder may be read-only. mkpath's
    // result is not checked.
    QDir().mkpath(UserLanguageDir());
    // The write always goes to the user's file of that name, which LanguageFilePaths then reads
    // before the shipped one.
    IniStore file(UserLanguageDir() + m_language);
    file.writeString(m_key, QStringLiteral("VALUE"), value);
    file.writeString(m_key, QStringLiteral("DESC"), description);
    // The saved value becomes the shown one, so a repeated call with the same value writes nothing
    // more.
    m_shownValue = value;
    return true;
}

void LangConfig::confirm(const QString& name)
{
    // The built-in language is stored as an empty LanguageFile, which means no file for
    // TranslateText.
    LanguageFile = name == kBuiltInLanguage ? QString() : name;
    SaveLanguageSetting();
}

QString LangConfig::confirmationText(const QString& name)
{
    // The built-in language is named ENGLISH, and any other name is upper-cased.
    return QStringLiteral("You have selected ") +
           (name == kBuiltInLanguage ? QStringLiteral("ENGLISH") : name.toUpper()) +
           QStringLiteral(". Changes will take effect after restarting Quillo.");
}

QString LangConfig::noLanguageText()
{
    return QStringLiteral("Please select a default language.");
}

} // namespace quillo
