// The end of a program that showed the main window.
#pragma once

namespace quillo {

// The windows that outlive the main window go while the application still
// exists, each before what it shows: the script editor, the script window, then
// the run host (with the stand-alone browsers it started), the inactivity lock, Manage
// Users and Language Configuration.
void EndProgramWindows();

} // namespace quillo
