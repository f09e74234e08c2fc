// The system's printers, through CUPS: a finished document handed to the
// default destination.
#pragma once

#include <QString>

namespace quillo::script {

struct SpooledJob {
    QString printer; // the destination (name/instance); empty when there is none
    int id = 0;      // the server's job number; 0 when it did not take the job
    QString error;   // why it did not
};

// Sends the PDF file as one job titled title to the default destination (LPDEST,
// PRINTER, the user's lpoptions or the server's default), with that
// destination's options. No destination (no printer, no server to ask, or no
// CUPS library, said in error) is an empty printer, not a failure.
SpooledJob PrintOnDefaultPrinter(const QString& pdfPath, const QString& title);

} // namespace quillo::script
