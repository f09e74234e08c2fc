// Standard error of a run nobody watches keeps what its user must read: Qt's
// notes about the missing display, graphics and sandbox are dropped, warnings
// and errors of substance pass.
#pragma once

namespace quillo::script {

// Installs the filter; before the QApplication is made.
void QuietHeadlessMessages();

} // namespace quillo::script
