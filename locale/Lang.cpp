#include "Lang.h"

#include "AtomicFile.h"
#include "IniStore.h"
#include "ProgramFolder.h"
#include "Settings.h"

#include <QFileInfo>

namespace quillo {

namespace {

QString part(const QString& entry, int index)
{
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
    for (const QString& entry : TextTable())
        if (TextKey(entry) == key)
            return TextEntry {DefaultText(entry), TextDescription(entry)};
    return std::nullopt;
}

QString LanguageDir()
{
    return ProgramDir() + QStringLiteral("Language/");
}

QString TranslateText(const QString& key)
{
    const auto entry = FindTextEntry(key);
    const QString fallback = entry ? entry->defaultText : QString();
    if (LanguageFile.isEmpty())
        return fallback;
    const QString file = LanguageDir() + LanguageFile;
    if (!QFileInfo(file).isFile())
        return fallback;
    QString value;
    try {
        value = IniStore(file).readString(key, QStringLiteral("VALUE")).trimmed();
    } catch (const FileError&) {
        return fallback; // an unreadable language file counts as a missing one
    }
    return value.isEmpty() ? fallback : value;
}

} // namespace quillo
