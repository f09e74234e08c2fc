// The script editor as the plug-in shows it: modal, on the script host's
// selected script, and back when the user closes it.
#pragma once

namespace quillo::band {

void ShowBandEditor();

} // namespace quillo::band
