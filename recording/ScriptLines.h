// The lines of a script being written by the recorder or the wizard, wherever they
// are shown, and the line operations both use. Text comparisons ignore letter case.
#pragma once

#include <QString>
#include <QStringList>

namespace quillo::script {

class ScriptLines {
public:
    virtual ~ScriptLines() = default;
    virtual int count() const = 0;
    virtual QString line(int index) const = 0;
    // Inserts before the zero-based index; at the end when it equals count().
    virtual void insert(int index, const QString& text) = 0;
    virtual void replace(int index, const QString& text) = 0;
    virtual void setLines(const QStringList& lines) = 0;
    QStringList lines() const;
};

// Lines kept in memory (the recorder without a window).
class StringScriptLines : public ScriptLines {
public:
    int count() const override { return int(m_lines.size()); }
    QString line(int index) const override { return m_lines.value(index); }
    void insert(int index, const QString& text) override { m_lines.insert(index, text); }
    void replace(int index, const QString& text) override { m_lines[index] = text; }
    void setLines(const QStringList& lines) override { m_lines = lines; }

private:
    QStringList m_lines;
};

// Every line that contains word and no "{" becomes text.
void ReplaceLines(ScriptLines& lines, const QString& word, const QString& text);
// A new line before the zero-based index (at the end when it is the line count).
void InsertLine(ScriptLines& lines, int index, const QString& text);
// The zero-based index of the last line containing text, or -1.
int FindLastLine(const ScriptLines& lines, const QString& text);

} // namespace quillo::script
