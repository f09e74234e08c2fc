/*
 * Loads libcups on the first print and sends a PDF file to the default CUPS destination. The
 * function pointers live in one Cups object built by a function-local static, so the library is
 * looked up once per process; a failed load is reported again on every later call and is not
 * retried. PrintOnDefaultPrinter finds the destination, copies its options, adds the PDF format,
 * submits the file and frees what CUPS allocated.
 */
#include "functions/PrintSpooler.h"
#include "platform/LibraryOnDemand.h"

#include <QFile>

#include <cups/cups.h>

namespace quillo::script {

namespace {

// The CUPS functions used, from libcups loaded on the first print.
struct Cups {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsPrintFile2) printFile2 = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    LibraryOnDemand library {"libcups.so.2"};
    bool loaded = false;

    Cups()
    {
        loaded = library.load({{"cupsGetNamedDest", SymbolSlot(getNamedDest)},
                               {"cupsAddOption", SymbolSlot(addOption)},
                               {"cupsPrintFile2", SymbolSlot(printFile2)},
                               {"cupsLastErrorString", SymbolSlot(lastErrorString)},
                               {"cupsFreeOptions", SymbolSlot(freeOptions)},
                               {"cupsFreeDests", SymbolSlot(freeDests)}});
    }
};

const Cups& cups()
{
    static const Cups loaded;
    return loaded;
}

} // namespace

SpooledJob PrintOnDefaultPrinter(const QString& pdfPath, const QString& title)
{
    SpooledJob job;
    const Cups& c = cups();
    if (!c.loaded) {
        job.error = QString::fromStdString(c.library.error());
        return job;
    }
    cups_dest_t* dest = c.getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest)
        return job;
    job.printer = QString::fromUtf8(dest->name);
    // A named instance follows a slash: printer "office" with instance "duplex" gives
    // "office/duplex".
    if (dest->instance)
        job.printer += QLatin1Char('/') + QString::fromUtf8(dest->instance);
    cups_option_t* options = nullptr;
    int count = 0;
    for (int i = 0; i < dest->num_options; ++i)
        count = c.addOption(dest->options[i].name, dest->options[i].value, count, &options);
    // This is added after the destination's own options, and cupsAddOption replaces a value
    // already present under that name, so the job is always sent as PDF.
    count = c.addOption("document-format", CUPS_FORMAT_PDF, count, &options);
    const QByteArray path = QFile::encodeName(pdfPath);
    job.id = c.printFile2(CUPS_HTTP_DEFAULT, dest->name, path.constData(), title.toUtf8().constData(), count, options);
    if (job.id == 0)
        job.error = QString::fromUtf8(c.lastErrorString());
    c.freeOptions(count, options);
    c.freeDests(1, dest);
    return job;
}

} // namespace quillo::script
