// File functions of the script library that need no page: whole texts, log
// lines, and the one text file that all scripts of a process share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace quillo {

// An input or output error of the shared text file; it becomes a runtime error
// of the script.
struct ScriptFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Creates or truncates the file and writes the text and a line break.
bool TextSaveToFile(const std::string& fileName, const std::string& text);
// Appends the text and a line break, creating the file when needed.
bool TextAppendToFile(const std::string& fileName, const std::string& text);
// Appends one log line: the time formatted with dateTimeFormat (date-time
// format codes such as yyyy-mm-dd hh:nn:ss), a blank and the text; only the text
// when the format is blank. False when the file cannot be written.
bool AppendLogLine(const std::string& fileName, const std::string& dateTimeFormat, const std::string& text, double now);
// Deletes the file when it exists.
void DeleteFile(const std::string& fileName);

// The number of 55 ms clock ticks a wait of ms milliseconds lasts:
// ms * 1675 div 92000, at most 39045157; 0 means no wait at all.
int64_t SleepTicks(int64_t ms);

// The text file shared by every script of the process.
class ScriptTextFile {
public:
    ~ScriptTextFile();
    void Rewrite(const std::string& fileName); // create or truncate, for writing
    void Reset(const std::string& fileName);   // open for reading
    void Writefl(const std::string& line);
    std::string Readfl(); // the next line; "" at the end
    bool EndOfFile();
    void CloseFile();

    static ScriptTextFile& shared();

private:
    void open(const std::string& fileName, const char* mode, bool forWriting);
    std::FILE* file_ = nullptr;
    bool writing_ = false;
    std::string name_;
};

} // namespace quillo
