// The rules of the active-script editor window (QuilloAS), without widgets:
// file extensions and the language they choose, the Save As name, what Run does
// in each state, and the error line a run reports.
#pragma once

#include "activescript/ScriptRun.h"

#include <QString>
#include <QStringList>

namespace activescript {

// The open and save dialogs' filters, in the dialogs' order.
QString scriptFileFilter();

// The text after the last "." of a file name; empty when there is none or a
// folder separator ("/" or "\") follows it.
QString scriptExtension(const QString& fileName);
// JScript for "js" and "jse" (any case), VBScript for anything else or no file.
Language scriptLanguage(const QString& fileName);
// The name Save As writes: unchanged with an extension, else ".vbs" for the
// first filter, ".js" for the second, nothing for the others.
QString saveAsName(const QString& chosen, const QString& selectedFilter);
// "[Error] (3:5): description", line and character counted from 1.
QString scriptErrorLine(int line, int column, const QString& description);

// The window's state: the file the editor belongs to and the run mode.
class ScriptEditorState {
public:
    QString CurrentFile;
    bool IsNewScript = false;
    bool UseWSH = false;
    QStringList RunTempFiles;

    // What Run does now.
    enum class RunKind {
        NoScript,  // "No script is currently open."
        WshTemp,   // write the editor to a temporary ".vbs" file and start the script host on it
        WshFile,   // start the script host on CurrentFile as saved
        InProgram, // run the editor's text in the program
    };
    RunKind runKind() const;
    Language language() const { return scriptLanguage(CurrentFile); }
    // Where a new script is written for the script host.
    static QString tempScriptPath();
    // Removes the temporary files of runs that still exist.
    void removeTempFiles();
};

} // namespace activescript
