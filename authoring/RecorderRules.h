// The recorder window's rules, without widgets: its four states and what each
// one enables, the save dialog's filters and name rules, and the arithmetic of
// its panes and of Auto Fit. TRecordForm (Recorder.h) applies them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillo::authoring {

enum class RecorderState {
    Idle,      // after showing
    Recording,
    Playing,
    Stopped    // idle after Stop
};

enum class RecorderCommand {
    Record,
    Stop,
    Play
};

// What a state enables, and the key of its status text.
struct RecorderControls {
    bool record = false;
    bool stop = false;
    bool play = false;
    bool address = false; // edURL and GoButton
    bool timer = false;   // tiRunScript running
    QString statusKey;
};

RecorderControls ControlsOf(RecorderState state);
// The state a command leads to; nothing when the command is not offered in the
// state (its button is disabled there).
std::optional<RecorderState> After(RecorderState state, RecorderCommand command);

// The save dialog: its title and its two filters (login, search), in order.
inline const QString kSaveScriptTitle = QStringLiteral("Save Quillo Script");
QStringList RecordedScriptFilters();
// The file for the chosen name: the filter's extension is appended unless the
// name already holds it (exact case).
QString SaveScriptFileName(const QString& chosen, int filterIndex);
// The program name for a file: its name without folder and last extension,
// every blank removed, and made a Pascal identifier (other characters become
// "_", a leading digit or a reserved word gets one more).
QString ScriptNameOfFile(const QString& file);
// In each line holding the placeholder "Quillo_Script_Name" (exact case) its
// first occurrence becomes name.
void ApplyScriptName(QStringList& lines, const QString& name);

// Asks for a file through the prompts (starting in the user's data folder when
// it exists), names the script after it in lines and writes them. The file, or
// empty when the user cancelled; a file that cannot be written throws FileError
// and lines keep the name.
QString SaveRecordedScript(QStringList& lines);

// To the nearest integer, halves to the even neighbour.
int RoundHalfEven(double value);
// The browser's width while the script pane is shown: three quarters.
int RecorderBrowserWidth(int windowWidth);
// Auto Fit's page zoom in percent for the browser's and the screen's heights.
int AutoFitZoom(int browserHeight, int screenHeight);

} // namespace quillo::authoring
