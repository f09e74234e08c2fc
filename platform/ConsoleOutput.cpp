#include "ConsoleOutput.h"

#include <QByteArray>

#include <cstdlib>

namespace quillo {

void PrintLine(const QString& line, std::FILE* out)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void TerminateProgram(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace quillo
