#include "functions/PrintSpooler.h"

#include <QFile>

#include <cups/cups.h>

namespace quillo::script {

SpooledJob PrintOnDefaultPrinter(const QString& pdfPath, const QString& title)
{
    SpooledJob job;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return job;
    job.printer = QString::fromUtf8(dest->name);
    if (dest->instance)
        job.printer += QLatin1Char('/') + QString::fromUtf8(dest->instance);
    cups_option_t* options = nullptr;
    int count = 0;
    for (int i = 0; i < dest->num_options; ++i)
        count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
    count = cupsAddOption("document-format", CUPS_FORMAT_PDF, count, &options);
    const QByteArray path = QFile::encodeName(pdfPath);
    job.id =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, path.constData(), title.toUtf8().constData(), count, options);
    if (job.id == 0)
        job.error = QString::fromUtf8(cupsLastErrorString());
    cupsFreeOptions(count, options);
    cupsFreeDests(1, dest);
    return job;
}

} // namespace quillo::script
