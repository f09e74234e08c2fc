/*
 * Pure rules for the recorder window, kept apart from its widgets. A table maps each of the four
 * states to the controls it enables and a status key. After derives the legal transitions from
 * that table, so a command is accepted exactly when its button is enabled. Saving turns the
 * dialog's choice into a file name, patches a Pascal program name derived from it into the script
 * lines, and writes them as UTF-8 with CRLF line ends. The rest is pane and zoom arithmetic that
 * rounds halves to even.
 */
#include "authoring/RecorderRules.h"

#include "platform/AtomicFile.h"
#include "platform/Prompts.h"
#include "core/Session.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace quillo::authoring {

namespace {

const QString kPlaceholder = QStringLiteral("Quillo_Script_Name");
const char* const kExtensions[] = {".nbl", ".nbs"};

} // namespace

// Fields are in declaration order: record, stop, play, address, timer. So Idle and Stopped differ
// only in Play, the address bar is enabled only while Recording, and the timer runs only while
// Playing.
RecorderControls ControlsOf(RecorderState state)
{
    const QString clickRecord = QStringLiteral("WEB_RECORDER_STATUS_CLICK_RECORD");
    switch (state) {
    case RecorderState::Idle:
        return {true, false, false, false, false, clickRecord};
    case RecorderState::Recording:
        return {false, true, false, true, false, QStringLiteral("WEB_RECORDER_STATUS_NOW_RECORDING")};
    case RecorderState::Playing:
        return {false, true, false, false, true, QStringLiteral("WEB_RECORDER_STATUS_NOW_PLAYING")};
    case RecorderState::Stopped:
        return {true, false, true, false, false, clickRecord};
    }
    // Reached only for a value outside the enum; every control is off and the status key is empty.
    return {};
}

// Play from Idle gives nullopt because Idle's play flag is false. Play from Stopped gives Playing.
// Stop gives Stopped from Recording or Playing.
std::optional<RecorderState> After(RecorderState state, RecorderCommand command)
{
    const RecorderControls c = ControlsOf(state);
    switch (command) {
    case RecorderCommand::Record:
        return c.record ? std::optional(RecorderState::Recording) : std::nullopt;
    case RecorderCommand::Stop:
        return c.stop ? std::optional(RecorderState::Stopped) : std::nullopt;
    case RecorderCommand::Play:
        return c.play ? std::optional(RecorderState::Playing) : std::nullopt;
    }
    return std::nullopt;
}

QStringList RecordedScriptFilters()
{
    return {QStringLiteral("Quillo Login Script (*.nbl)"), QStringLiteral("Quillo Search Script (*.nbs)")};
}

QString SaveScriptFileName(const QString& chosen, int filterIndex)
{
    // Index 1 picks ".nbs"; any other index, including 0, picks ".nbl".
    const QString extension = QLatin1String(kExtensions[filterIndex == 1 ? 1 : 0]);
    // The test looks anywhere in the name, so "a.nbl.txt" with index 0 is kept unchanged, while
    // "login" becomes "login.nbl".
    return chosen.contains(extension) ? chosen : chosen + extension;
}

// Example: "2 my-login.nbl" loses its extension, then the blank, and "-" becomes "_", giving
// "2my_login". The leading digit then makes it "_2my_login". "Begin.nbs" gives "Begin_", and
// ".nbl" gives "Recorded_Script".
QString ScriptNameOfFile(const QString& file)
{
    QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    name.remove(QLatin1Char(' '));
    // What is left must be a Pascal identifier for the program line to compile.
    for (QChar& c : name)
        if (!(c.isDigit() || c == QLatin1Char('_') || (c.unicode() < 0x80 && c.isLetter())))
            c = QLatin1Char('_');
    if (name.isEmpty())
        return QStringLiteral("Recorded_Script");
    if (name.front().isDigit())
        name.prepend(QLatin1Char('_'));
    static const QStringList reserved = {
        "and", "array", "as", "asm", "begin", "case", "class", "const", "constructor", "destructor", "div", "do",
        "downto", "else", "end", "except", "exports", "file", "finalization", "finally", "for", "forward",
        "function", "goto", "if", "implementation", "in", "inherited", "initialization", "inline", "interface", "is",
        "label", "library", "mod", "nil", "not", "object", "of", "on", "or", "out", "packed", "procedure", "program",
        "property", "raise", "record", "repeat", "resourcestring", "set", "shl", "shr", "string", "then", "threadvar",
        "to", "try", "type", "unit", "until", "uses", "var", "while", "with", "xor"};
    if (reserved.contains(name, Qt::CaseInsensitive))
        name += QLatin1Char('_');
    return name;
}

void ApplyScriptName(QStringList& lines, const QString& name)
{
    for (QString& line : lines) {
        // Only the first occurrence on each line is replaced; the list is changed in place.
        const qsizetype at = line.indexOf(kPlaceholder);
        if (at >= 0)
            line.replace(at, kPlaceholder.size(), name);
    }
}

QString SaveRecordedScript(QStringList& lines)
{
    const QString userFolder = DataDir + CurrentUser;
    // An empty start path is passed when there is no current user or the folder is missing.
    const QString start = !CurrentUser.isEmpty() && QFileInfo(userFolder).isDir() ? userFolder : QString();
    const QStringList filters = RecordedScriptFilters();
    QString selected = filters.first();
    const QString chosen = prompts().chooseSaveFile(kSaveScriptTitle, start, filters.join(QStringLiteral(";;")),
                                                    &selected);
    if (chosen.isEmpty())
        return {};
    // indexOf returns -1 when the selected text matches no filter; clamping to 0 then picks the
    // login extension.
    const QString file = SaveScriptFileName(chosen, int(std::max<qsizetype>(0, filters.indexOf(selected))));
    ApplyScriptName(lines, ScriptNameOfFile(file));
    // The join leaves no CRLF after the last line, so one is appended to end the file.
    writeSharedFileAtomically(file, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), 0644);
    return file;
}

int RoundHalfEven(double value)
{
    // The default rounding mode of the floating-point environment.
    return int(std::nearbyint(value));
}

int RecorderBrowserWidth(int windowWidth)
{
    // For a width of 1002: 250.5 × 3 = 751.5, which rounds to the even neighbour 752. A width of
    // 1000 gives 750.
    return RoundHalfEven(windowWidth / 4.0 * 3.0);
}

int AutoFitZoom(int browserHeight, int screenHeight)
{
    if (screenHeight <= 0)
        return 100;
    // For browser height 540 and screen height 1080: 50% rounds to 50, then 5 is added, giving 55.
    return RoundHalfEven(double(browserHeight) / screenHeight * 100.0) + 5;
}

} // namespace quillo::authoring
