/*
 * Line helpers built only on the virtual ScriptLines interface, so they work the same on any
 * implementation; text matches ignore case.
 */
#include "recording/ScriptLines.h"

namespace quillo::script {

QStringList ScriptLines::lines() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out.append(line(i));
    return out;
}

void ReplaceLines(ScriptLines& lines, const QString& word, const QString& text)
{
    for (int i = 0; i < lines.count(); ++i) {
        const QString l = lines.line(i);
        // Lines holding "{" are skipped, so comments naming the word stay.
        if (l.contains(word, Qt::CaseInsensitive) && !l.contains(QLatin1Char('{')))
            lines.replace(i, text);
    }
}

void InsertLine(ScriptLines& lines, int index, const QString& text)
{
    // The index is clamped to 0..count(): -2 inserts first, and a past-end index appends.
    lines.insert(qBound(0, index, lines.count()), text);
}

int FindLastLine(const ScriptLines& lines, const QString& text)
{
    for (int i = lines.count() - 1; i >= 0; --i)
        if (lines.line(i).contains(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace quillo::script
