// The stand-alone browser as the settings store describes it (section BROWSER):
// the one place that turns settings into a Chromium configuration.
#pragma once

#include "browser/ChromiumProcess.h"

namespace quillo::script {

// Program, debugging port and profile folder from the settings store.
browser::ChromiumConfig ChromiumConfigFromSettings();

// For a run nobody watches: the configured program, headless, DevTools on a
// pipe, the given profile folder of its own.
browser::ChromiumConfig UnattendedChromiumConfig(const QString& profileDir);

// Opens the address in a new window of the user's stand-alone browser (the
// configured program, port and profile; the one place that opens a port); does
// not wait for it.
bool OpenInNewBrowser(const QString& address);

} // namespace quillo::script
