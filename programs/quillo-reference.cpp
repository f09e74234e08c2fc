// quillo-reference: writes the function reference or the samples page as
// Markdown (the build makes the documentation from them); a file that would not
// change is left alone.
//   quillo-reference functions OUT.md
//   quillo-reference samples DATA_FOLDER OUT.md
#include "runhost/FunctionReference.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QString text;
    QString out;
    if (argc == 3 && QByteArray(argv[1]) == "functions") {
        text = quillo::script::FunctionReferenceMarkdown();
        out = QString::fromLocal8Bit(argv[2]);
    } else if (argc == 4 && QByteArray(argv[1]) == "samples") {
        text = quillo::script::SamplesMarkdown(QString::fromLocal8Bit(argv[2]));
        out = QString::fromLocal8Bit(argv[3]);
    } else {
        std::fprintf(stderr, "usage: quillo-reference functions OUT.md\n"
                             "       quillo-reference samples DATA_FOLDER OUT.md\n");
        return 64;
    }
    const QByteArray bytes = text.toUtf8();
    // An unchanged page keeps its time, so the build does not typeset it again.
    QFile existing(out);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return 0;
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "quillo-reference: cannot write %s: %s\n", qPrintable(out),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
