#include "platform/ConsoleOutput.h"

#include "platform/Secrets.h"

#include <QByteArray>

#include <cstdlib>

namespace quillo {

namespace {

bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString escaped(char16_t c)
{
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c < 0x80)
        return QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
}

} // namespace

QString EscapeControls(const QString& text, LineBreaks breaks)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || isBidiControl(c);
        if (!control) {
            out += QChar(c);
            continue;
        }
        if (breaks == LineBreaks::Keep) {
            if (c == u'\n' || c == u'\t') {
                out += QChar(c);
                continue;
            }
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue; // "\r\n" is one line break
        }
        out += escaped(c);
    }
    return out;
}

namespace {
KeptLine* g_keptLine = nullptr;
}

void SetKeptLine(KeptLine* line)
{
    g_keptLine = line;
}

void PrintLine(const QString& line, std::FILE* out)
{
    const QByteArray bytes = EscapeControls(MaskSecrets(line), LineBreaks::Keep).toUtf8();
    if (g_keptLine)
        g_keptLine->hide();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
    if (g_keptLine)
        g_keptLine->show();
}

void TerminateProgram(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace quillo
