#include "app/ProgramEnd.h"

#include "admin/LangForm.h"
#include "authoring/Script.h"
#include "runhost/RunHost.h"
#include "authoring/ScriptEditor.h"
#include "admin/Users.h"
#include "admin/LockWindow.h"

namespace quillo {

void EndProgramWindows()
{
    // The views of the run host go before it.
    authoring::FreeScriptEditor();
    delete authoring::ScriptFormIfCreated();
    script::EndProcessRunHost();
    FreeTimeoutForm();
    FreeUsersForm();
    FreeLangForm();
}

} // namespace quillo
