// Identifiers of the browser plug-in shared by the script host (which hides the
// plug-in's bar) and the button manifest the main window writes.
#pragma once

namespace quillo {

// The class identifier of the plug-in's bar.
inline constexpr const char* kPluginBarId = "{8D6C0DCD-8D1D-4CCB-9A14-CD88F39B8B1C}";

} // namespace quillo
