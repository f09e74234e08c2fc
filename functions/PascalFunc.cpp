/*
 * Pascal-style string and file helpers for scripts, working on byte strings. PosEx, MidStr and the
 * trims hand their work to the Pascal runtime routines. The file functions call the POSIX API
 * after every "\" is turned into "/". They report failure as false or an empty string, never by
 * exception.
 */
#include "functions/PascalFunc.h"

#include "pascal/rtl/StrRoutines.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::pascalfunc {

namespace {

bool isDelimiter(char c)
{
    return c == '/' || c == '\\';
}

// Index of the last path delimiter, or npos.
size_t lastDelimiter(const std::string& s)
{
    // Counting down with i-- > 0 visits size-1 to 0 without taking the unsigned index below zero.
    for (size_t i = s.size(); i-- > 0;)
        if (isDelimiter(s[i]))
            return i;
    return std::string::npos;
}

// Native form of a path: "\" becomes "/".
std::string native(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}


} // namespace

int64_t PosEx(const std::string& subStr, const std::string& s, int64_t offset)
{
    return pascal::rtl::Pos(subStr, s, offset);
}

std::string MidStr(const std::string& text, int64_t start, int64_t count)
{
    return pascal::rtl::Copy(text, start, count);
}

std::string RightStr(const std::string& text, int64_t count)
{
    if (count <= 0)
        return {};
    if (count >= int64_t(text.size()))
        return text;
    // RightStr("abcdef", 2) gives "ef"; a count of 10 gives the whole text.
    return text.substr(text.size() - size_t(count));
}

std::string TrimRight(const std::string& s)
{
    return pascal::rtl::TrimRight(s);
}

std::string TrimLeft(const std::string& s)
{
    return pascal::rtl::TrimLeft(s);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st { };
    return !path.empty() && ::stat(native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat st { };
    // Anything that exists and is not a directory counts, pipes and devices included; stat follows
    // symbolic links.
    return !path.empty() && ::stat(native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string GetCurrentDir()
{
    char buf[PATH_MAX];
    // An empty string means failure, such as a path longer than PATH_MAX.
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool SetCurrentDir(const std::string& dir)
{
    return !dir.empty() && ::chdir(native(dir).c_str()) == 0;
}

bool CreateDir(const std::string& dir)
{
    // Only one level is made: a missing parent or an existing entry makes the call fail. The
    // process umask reduces the mode.
    return !dir.empty() && ::mkdir(native(dir).c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& dir)
{
    return !dir.empty() && ::rmdir(native(dir).c_str()) == 0;
}

bool ForceDirectories(const std::string& dir)
{
    std::string path = native(dir);
    // For "a/b/c/" the trailing slash goes, then recursion makes "a" and "a/b" first; a lone "/"
    // is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    if (DirectoryExists(path))
        return true;
    const size_t slash = path.rfind('/');
    // slash > 0 keeps "/x" from recursing into an empty parent.
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(path.substr(0, slash)))
        return false;
    // EEXIST together with an existing directory covers a directory made elsewhere between the
    // check and mkdir.
    return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(path));
}

std::string ExtractFileDir(const std::string& fileName)
{
    const size_t at = lastDelimiter(fileName);
    if (at == std::string::npos)
        return {};
    // The root keeps its delimiter; other folders lose it.
    size_t end = at;
    while (end > 0 && isDelimiter(fileName[end - 1]))
        --end;
    // "/file" gives "/", and "a/b//c" gives "a/b".
    return end == 0 ? fileName.substr(0, 1) : fileName.substr(0, end);
}

std::string ExtractFilePath(const std::string& fileName)
{
    const size_t at = lastDelimiter(fileName);
    // The delimiter stays: "a/b/c" gives "a/b/".
    return at == std::string::npos ? std::string() : fileName.substr(0, at + 1);
}

std::string ExtractFileName(const std::string& fileName)
{
    const size_t at = lastDelimiter(fileName);
    // "a/b/" gives an empty name; without a delimiter the whole string is returned.
    return at == std::string::npos ? fileName : fileName.substr(at + 1);
}

} // namespace quillo::pascalfunc
