// The script editor's rules without widgets: the file dialogs' folders and
// filters and the name Save As writes, the caption and caret texts, the find
// message, the debugger's precondition, the completion list, and which script
// the editor shows when it becomes active. TScriptEditor (ScriptEditor.h) uses
// them; tests call them directly.
#pragma once

#include <QString>
#include <QStringList>

namespace quillo::authoring {

// Open: starts in GenericDir with one filter for both script kinds.
QString OpenScriptFolder();
QString OpenScriptFilter();
// Save As: starts in the user's folder (UserDir without its final "/").
QString SaveScriptFolder();
// The three filters, ";;"-separated: login scripts, search scripts, all files.
QString SaveScriptFilters();
// The index (0, 1, 2) of a filter entry of SaveScriptFilters, 0 when unknown.
int SaveFilterIndex(const QString& filterEntry);
// The file Save As writes: the chosen name unchanged when it has an extension,
// else ".nbl" (filter 0), ".nbs" (filter 1) or nothing (filter 2) appended.
QString SaveAsFileName(const QString& chosen, int filterIndex);

// "Quillo Script Editor - " and the file's name without its folder.
QString EditorCaption(const QString& filePath);
// The status panel: " Line 3: 5" (1-based line and column).
QString CaretStatusText(int line, int column);
// The information shown when Find finds nothing: Cannot find "text".
QString CannotFindText(const QString& text);
// The question when another script is to be shown over unsaved changes.
QString SaveChangesQuestion(const QString& oldFilePath);

// The debugger refuses a script that handles page loads but never ends itself.
bool LacksScriptEnd(const QStringList& lines);
QString ScriptEndRequiredText();

// The completion list: "(* functions *)", the functions, "(* procedures *)",
// the procedures, each entry the routine's declaration without its first word.
QStringList CompletionEntries();
// Headers of the list insert nothing.
bool IsCompletionHeader(const QString& entry);
// Characters that end the word the list completes.
inline constexpr const char* kCompletionStops = "()[].";

// Activation: true when the tree's selection (captions node first, root last)
// names a script other than the one loaded, so the editor must load it. Root
// nodes stand for the template; folders and plain files never load.
bool SelectionNamesOtherScript(const QStringList& captionsUp, const QString& scriptFileName);

} // namespace quillo::authoring
