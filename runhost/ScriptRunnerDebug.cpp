// The runner's debug runs: compiling into the debugger (which then gets the
// page loads), running the main block under it, and stopping it.
#include "runhost/ScriptRunner.h"

#include "locale/Lang.h"
#include "functions/ScriptText.h"
#include "functions/SystemFunctions.h"

namespace quillo::script {

bool ScriptRunner::DebugCompile(const QStringList& lines)
{
    PSScript.SetScript({});
    std::vector<std::string> script;
    for (const QString& line : lines)
        script.push_back(toScript(line));
    ScriptDebugger.SetScript(std::move(script));
    const bool ok = ScriptDebugger.Compile();
    emit outputCleared();
    traceCompilerMessages(ScriptDebugger);
    if (ok)
        trace(TranslateText(QStringLiteral("SCRIPT_MSG_COMPILED_SUCCESSFULLY")));
    return ok;
}

bool ScriptRunner::DebugExecute()
{
    const bool ok = ScriptDebugger.Execute();
    if (ok) {
        trace(TranslateText(QStringLiteral("SCRIPT_MSG_SUCCESSFULLY_EXEC")));
        return true;
    }
    traceRuntimeError(ScriptDebugger.ExecError());
    return false;
}

void ScriptRunner::DebugStop()
{
    if (!ScriptDebugger.Running())
        return;
    ScriptDebugger.Stop();
    EndScriptWaits();
}

} // namespace quillo::script
