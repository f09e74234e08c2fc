// Page dialogs (alert, confirm, prompt, leaving a page) go to the user through
// the prompts seam: real boxes in the windows, printed and answered with their
// default in unattended runs, scripted in tests.
#pragma once

namespace quillo::script {

void RoutePageDialogsToPrompts();

} // namespace quillo::script
