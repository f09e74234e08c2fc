// The lines of a QScintilla editor as script lines, so that the recording
// engine writes straight into the recorder's script pane.
#pragma once

#include "recording/ScriptLines.h"

class QsciScintilla;

namespace quillo::authoring {

class EditorLines : public script::ScriptLines {
public:
    explicit EditorLines(QsciScintilla& editor) : m_editor(editor) { }
    int count() const override;
    QString line(int index) const override;
    void insert(int index, const QString& text) override;
    void replace(int index, const QString& text) override;
    void setLines(const QStringList& lines) override;

private:
    QsciScintilla& m_editor;
};

} // namespace quillo::authoring
