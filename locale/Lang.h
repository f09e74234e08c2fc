// The built-in text table and its translation through the active language file.
// Each entry is "KEY|default text|description"; windows name their texts by key
// and show TranslateText(key).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quillo {

// Every entry of the table, in table order.
const QStringList& TextTable();

// The first and the second part of an entry, trimmed.
QString TextKey(const QString& entry);
QString DefaultText(const QString& entry);
// The third part, trimmed.
QString TextDescription(const QString& entry);

struct TextEntry {
    QString defaultText;
    QString description;
};
// The entry with that key, searched from the first; nothing when there is none.
std::optional<TextEntry> FindTextEntry(const QString& key);

// The folder of the shipped language files: the program's folder + "Language/".
QString LanguageDir();
// The user's own language folder: $XDG_DATA_HOME/quillo/Language/. It holds the
// user's languages and the user's edits of shipped ones (the program's folder
// may be read-only), and is read before the program's folder.
QString UserLanguageDir();
// The existing files of the language name, the user's first.
QStringList LanguageFilePaths(const QString& name);

// VALUE and DESC of section key in a language, trimmed: from the first of its
// files whose VALUE is not blank; both empty when none has one.
struct LanguageEntry {
    QString value;
    QString description;
};
LanguageEntry ReadLanguageEntry(const QString& name, const QString& key);

// The text to show for key: the VALUE of section key in the active language
// (LanguageFile), trimmed, when it is not empty; otherwise the default text
// (empty for a key the table does not have). The files are read anew for every
// text.
QString TranslateText(const QString& key);

} // namespace quillo
