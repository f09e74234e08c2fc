/*
 * Splits each text-table entry at '|' into key, default text and description, and finds entries by
 * key. Language files are looked for in the user's folder first, then in the shipped folder, and
 * VALUE and DESC are read from the section named by the key. TranslateText tries the active
 * language's value, then the table's default text, then an empty string. Nothing is cached, so
 * every call reads the files and scans the table again.
 */
#include "locale/Lang.h"

#include "platform/AtomicFile.h"
#include "platform/IniStore.h"
#include "platform/ProgramFolder.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace quillo {

namespace {

QString part(const QString& entry, int index)
{
    // Passing the same start and end returns that single field, trimmed. A missing field gives an
    // empty string, so "A|b" at index 2 yields "". A '|' inside a text would shift every later
    // part.
    return entry.section(QLatin1Char('|'), index, index).trimmed();
}

} // namespace

QString TextKey(const QString& entry)
{
    return part(entry, 0);
}
QString DefaultText(const QString& entry)
{
    return part(entry, 1);
}
QString TextDescription(const QString& entry)
{
    return part(entry, 2);
}

std::optional<TextEntry> FindTextEntry(const QString& key)
{
    // The table is scanned in order and the first matching key wins, so a later duplicate is never
    // found.
    for (const QString& entry : TextTable())
        if (TextKey(entry) == key)
            return TextEntry {DefaultText(entry), TextDescription(entry)};
    return std::nullopt;
}

QString LanguageDir()
{
    return ResourceDir() + QStringLiteral("Language/");
}

QString UserLanguageDir()
{
    // The user's folder is the writable generic data location with "/quillo/Language/" appended.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quillo/Language/");
}

QStringList LanguageFilePaths(const QString& name)
{
    QStringList files;
    // An empty name returns no paths without touching the disk.
    if (name.isEmpty())
        return files;
    // The user's folder comes first, so a user file of the same name is read before the shipped
    // one.
    for (const QString& dir : {UserLanguageDir(), LanguageDir()})
        if (QFileInfo(dir + name).isFile())
            files << dir + name;
    return files;
}

LanguageEntry ReadLanguageEntry(const QString& name, const QString& key)
{
    // A file whose VALUE is blank or unreadable falls through to the next. A user file with an
    // empty VALUE still lets the shipped file's value show.
    for (const QString& file : LanguageFilePaths(name)) {
        try {
            const IniStore ini(file);
            // Trimming makes a VALUE of only spaces count as blank.
            const QString value = ini.readString(key, QStringLiteral("VALUE")).trimmed();
            if (!value.isEmpty())
                return {value, ini.readString(key, QStringLiteral("DESC")).trimmed()};
        } catch (const FileError&) {
            // an unreadable language file counts as a missing one
        }
    }
    return {};
}

QString TranslateText(const QString& key)
{
    // LanguageFile is empty when the built-in language is active. No file path is then found, and
    // the table default is used.
    const QString value = ReadLanguageEntry(LanguageFile, key).value;
    if (!value.isEmpty())
        return value;
    const auto entry = FindTextEntry(key);
    return entry ? entry->defaultText : QString();
}

} // namespace quillo
