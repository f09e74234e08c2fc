/*
 * Writes whole texts and log lines through stdio, each call opening, writing and closing its file.
 * It also keeps one process-wide ScriptTextFile that scripts open, read or write line by line, and
 * close. Backslashes in file names become slashes before every open. The shared file holds one
 * FILE* and a direction: opening another file closes the current one first. Reading, writing or
 * closing without an open file, or in the wrong direction, throws ScriptFileError.
 */
#include "functions/SystemFiles.h"

#include "pascal/rtl/DateTime.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quillo {

namespace {

std::string nativePath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool writeLine(const std::string& fileName, const char* mode, const std::string& text)
{
    std::FILE* f = std::fopen(nativePath(fileName).c_str(), mode);
    if (!f)
        return false;
    // Flush and close still run after a failed write, so the FILE is always released. The result
    // is true only when the write, the flush and the close all succeeded.
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fputc('\n', f) != EOF;
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

} // namespace

bool TextSaveToFile(const std::string& fileName, const std::string& text)
{
    // An empty name fails at once, without touching the file system.
    return !fileName.empty() && writeLine(fileName, "wb", text);
}

bool TextAppendToFile(const std::string& fileName, const std::string& text)
{
    return !fileName.empty() && writeLine(fileName, "ab", text);
}

bool AppendLogLine(const std::string& fileName, const std::string& dateTimeFormat, const std::string& text, double now)
{
    // A format that is empty or holds only spaces, tabs and line breaks counts as blank.
    const bool blank = dateTimeFormat.find_first_not_of(" \t\r\n") == std::string::npos;
    const std::string line = blank ? text : pascal::rtl::FormatDateTime(dateTimeFormat, now) + " " + text;
    return TextAppendToFile(fileName, line);
}

void DeleteFile(const std::string& fileName)
{
    if (!fileName.empty())
        ::unlink(nativePath(fileName).c_str());
}

int64_t SleepTicks(int64_t ms)
{
    if (ms <= 0)
        return 0;
    // Example: 1000 ms gives 1675000 div 92000 = 18 ticks; any ms of 0 or less gives 0.
    return std::min<int64_t>(ms * 1675 / 92000, 39045157);
}

ScriptTextFile::~ScriptTextFile()
{
    if (file_)
        std::fclose(file_);
}

ScriptTextFile& ScriptTextFile::shared()
{
    static ScriptTextFile file;
    return file;
}

void ScriptTextFile::open(const std::string& fileName, const char* mode, bool forWriting)
{
    // The previous file is closed even when the new open then fails. That leaves no file open,
    // with name_ already set to the new name.
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    name_ = fileName;
    file_ = std::fopen(nativePath(fileName).c_str(), mode);
    if (!file_)
        throw ScriptFileError("Cannot open file \"" + fileName + "\": " + std::strerror(errno));
    writing_ = forWriting;
}

void ScriptTextFile::Rewrite(const std::string& fileName)
{
    open(fileName, "wb", true);
}
void ScriptTextFile::Reset(const std::string& fileName)
{
    open(fileName, "rb", false);
}

void ScriptTextFile::Writefl(const std::string& line)
{
    if (!file_)
        throw ScriptFileError("File not open");
    if (!writing_)
        throw ScriptFileError("File not open for output");
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF)
        throw ScriptFileError("Cannot write to file \"" + name_ + "\": " + std::strerror(errno));
}

std::string ScriptTextFile::Readfl()
{
    if (!file_)
        throw ScriptFileError("File not open");
    if (writing_)
        throw ScriptFileError("File not open for input");
    std::string line;
    for (int c; (c = std::fgetc(file_)) != EOF;) {
        if (c == '\n')
            break;
        line += char(c);
    }
    if (std::ferror(file_))
        throw ScriptFileError("Cannot read file \"" + name_ + "\"");
    // One trailing CR is dropped so that CR LF files read like LF files. At the end of the file,
    // the bytes read so far (possibly none) are returned.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool ScriptTextFile::EndOfFile()
{
    if (!file_)
        throw ScriptFileError("File not open");
    if (writing_)
        return true;
    const int c = std::fgetc(file_);
    if (c == EOF)
        return true;
    std::ungetc(c, file_);
    return false;
}

void ScriptTextFile::CloseFile()
{
    if (!file_)
        throw ScriptFileError("File not open");
    const bool ok = std::fclose(file_) == 0;
    // This is cleared before the check, because after fclose the stream may not be used even when
    // the close failed.
    file_ = nullptr;
    if (!ok)
        throw ScriptFileError("Cannot close file \"" + name_ + "\": " + std::strerror(errno));
}

} // namespace quillo
