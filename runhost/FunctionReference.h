// The function reference and the samples page, written from the catalogue of
// the function library itself (Markdown; the build turns it into HTML and into
// the manual's last chapters), so that they say what scripts can call.
#pragma once

#include <QString>

namespace quillo::script {

// Every declaration of the catalogue with its description, by group, then an
// index in registration order.
QString FunctionReferenceMarkdown();

// The sample scripts below dataDir (*.nbs, *.nbl): each with the comment that
// opens it, the library functions it calls and its text.
QString SamplesMarkdown(const QString& dataDir);

} // namespace quillo::script
