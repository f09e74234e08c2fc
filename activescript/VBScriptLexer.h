// Colouring of VBScript in the editor: comments (' and Rem), strings,
// numbers (&H and &O too), the language's keywords and the rest.
#pragma once

#include <Qsci/qscilexercustom.h>

namespace activescript {

class VBScriptLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style {
        Default,
        Comment,
        String,
        Number,
        Keyword,
    };
    explicit VBScriptLexer(QObject* parent = nullptr);
    const char* language() const override { return "VBScript"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
};

} // namespace activescript
