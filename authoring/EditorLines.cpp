/*
 * Presents a QScintilla editor as script lines. line reads one line without its end-of-line
 * characters, and insert puts a new line before an index or appends it past the end. replace swaps
 * one line's text in place, and setLines rewrites the whole text joined with newlines.
 */
#include "authoring/EditorLines.h"

#include <Qsci/qsciscintilla.h>

namespace quillo::authoring {

int EditorLines::count() const
{
    return m_editor.lines();
}

QString EditorLines::line(int index) const
{
    QString text = m_editor.text(index);
    // QScintilla returns a line with its line ending, so both characters are stripped: a CRLF line
    // "abc\r\n" reads "abc".
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

void EditorLines::insert(int index, const QString& text)
{
    if (index >= count()) {
        m_editor.append(QLatin1Char('\n') + text);
        return;
    }
    // The trailing newline makes the text a line of its own, pushing the old line at index down by
    // one.
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    m_editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, m_editor.positionFromLineIndex(index, 0),
                           bytes.constData());
}

void EditorLines::replace(int index, const QString& text)
{
    // Through the target range: the user's caret and selection stay.
    using Sci = QsciScintillaBase;
    const QByteArray bytes = text.toUtf8();
    // The target ends at the line's end position, before its line ending, so the break to the next
    // line survives the replacement.
    m_editor.SendScintilla(Sci::SCI_SETTARGETRANGE, m_editor.positionFromLineIndex(index, 0),
                           m_editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, index));
    // The length is the UTF-8 byte count, not the QString length, since Scintilla counts bytes.
    m_editor.SendScintilla(Sci::SCI_REPLACETARGET, bytes.size(), bytes.constData());
}

void EditorLines::setLines(const QStringList& lines)
{
    m_editor.setText(lines.join(QLatin1Char('\n')));
}

} // namespace quillo::authoring
