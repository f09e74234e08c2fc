// The script wizard's rules, without widgets: the template it starts from, the
// line operations that fill it in, the program-name checks and the save rules.
// TWizardForm (ScriptWiz.h) applies them to the text of its editor.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quillo::authoring {

// The nine lines each showing of the wizard starts from; the address goes into line 8.
QStringList WizardTemplate();

// Every line that contains word (letter case ignored) and no "{" becomes text.
void ReplaceLines(QStringList& lines, const QString& word, const QString& text);
// Inserts text before the line at the zero-based index (at the end when index
// is the line count).
void InsertLine(QStringList& lines, int index, const QString& text);
// The zero-based index of the last line containing text (case ignored), or -1.
int FindLastLine(const QStringList& lines, const QString& text);

// Why a program name (trimmed) cannot be used, or nothing.
QString ProgramNameError(const QString& name);
// Writes the program name into the "program" line; an empty name changes nothing.
void ApplyProgramName(QStringList& lines, const QString& name);
// Writes the start address into the "navigate" line.
void ApplyAddress(QStringList& lines, const QString& address);
// The event procedure after the comment line.
void AddEventProcedure(QStringList& lines);

enum class Condition {
    IsPartOf,
    UrlEqual
};
// A condition block right after the event procedure's "begin": later blocks
// stand above earlier ones. As in recorded scripts, each block tests the
// global Step beside the address (declared and started with the first block),
// and the block before it moves Step on.
void AddCondition(QStringList& lines, Condition kind, const QString& address);

enum class ScriptAccess {
    User,
    Generic
};
enum class ScriptType {
    Logon,
    Search
};
// The file a script name is saved as: in UserDir or GenericDir, the name as
// typed when it contains ".nbl" or ".nbs" (exact case), else with the type's
// extension.
QString WizardScriptFile(const QString& name, ScriptAccess access, ScriptType type);

// Saves lines as the script file of name (each line ended by CR LF): creates
// the folder, asks before replacing a file, rebuilds the tree through
// rebuildTree and says where it went. The file, or empty when the user kept
// the existing one.
QString SaveWizardScript(const QStringList& lines, const QString& name, ScriptAccess access, ScriptType type,
                         const std::function<void()>& rebuildTree);

} // namespace quillo::authoring
