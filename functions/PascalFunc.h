// Run-time routines offered to scripts: string positions and parts (those of the
// engine's run-time library), folders and file names. Positions and counts are
// 1-based; "/" is the path delimiter and "\" is accepted as one too.
#pragma once

#include <cstdint>
#include <string>

namespace quillo::pascalfunc {

int64_t PosEx(const std::string& subStr, const std::string& s, int64_t offset = 1);
std::string MidStr(const std::string& text, int64_t start, int64_t count);
std::string RightStr(const std::string& text, int64_t count);
std::string TrimRight(const std::string& s);
std::string TrimLeft(const std::string& s);

bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);
bool CreateDir(const std::string& dir);
bool RemoveDir(const std::string& dir);
bool ForceDirectories(const std::string& dir);

std::string ExtractFileDir(const std::string& fileName);
std::string ExtractFilePath(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);

} // namespace quillo::pascalfunc
