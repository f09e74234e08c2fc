#include "ProgramEnd.h"

#include "LangForm.h"
#include "Script.h"
#include "ScriptEditor.h"
#include "Users.h"
#include "timeout.h"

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
