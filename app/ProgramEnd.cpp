#include "app/ProgramEnd.h"

#include "admin/LangForm.h"
#include "script/Script.h"
#include "authoring/ScriptEditor.h"
#include "admin/Users.h"
#include "admin/timeout.h"

namespace quillo {

void EndProgramWindows()
{
    // The editor shows the host and holds its runner.
    authoring::FreeScriptEditor();
    delete script::ScriptFormIfCreated();
    FreeTimeoutForm();
    FreeUsersForm();
    FreeLangForm();
}

} // namespace quillo
