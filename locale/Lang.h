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

// The folder of the language files: the program's folder + "Language/".
QString LanguageDir();

// The text to show for key: the VALUE of section key in the active language file
// (LanguageFile), trimmed, when the file exists and the value is not empty;
// otherwise the default text (empty for a key the table does not have). The file
// is read anew for every text.
QString TranslateText(const QString& key);

} // namespace quillo
