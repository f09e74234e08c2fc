// String and file wrappers offered to scripts.
#include "functions/PascalFunc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quillo::pascalfunc;
namespace fs = std::filesystem;

// Positions count from 1. An offset of 0 or past the end gives 0, as do an empty substring and a
// match that would run past the end. Searching for "b" in "abcb" from 3 finds 4.
TEST(PascalFunc, StringPositionsAndParts)
{
    struct PosCase {
        const char* sub;
        const char* s;
        int64_t offset;
        int64_t pos;
    };
    const PosCase pos[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4},  {"b", "abcb", 5, 0},    {"b", "abcb", 0, 0},
        {"", "abc", 1, 0},   {"cb", "abcb", 4, 0}, {"abcb", "abcb", 1, 1},
    };
    for (const auto& c : pos)
        EXPECT_EQ(PosEx(c.sub, c.s, c.offset), c.pos) << c.sub << " in " << c.s << " from " << c.offset;

    // MidStr takes count characters from a 1-based start. A start of 0 acts as 1, giving "ab"; a
    // count past the end is cut off; a start past the end or a negative count gives empty.
    EXPECT_EQ(MidStr("abcdef", 2, 3), "bcd");
    EXPECT_EQ(MidStr("abcdef", 5, 10), "ef");
    EXPECT_EQ(MidStr("abcdef", 0, 2), "ab");
    EXPECT_EQ(MidStr("abcdef", 7, 1), "");
    EXPECT_EQ(MidStr("abcdef", 2, -1), "");
    EXPECT_EQ(RightStr("abcdef", 2), "ef");
    EXPECT_EQ(RightStr("ab", 5), "ab");
    EXPECT_EQ(RightStr("ab", 0), "");
    // Control characters such as \t, \r, \n and \x01 are trimmed along with spaces.
    EXPECT_EQ(TrimRight(" a b \t\r\n"), " a b");
    EXPECT_EQ(TrimLeft("\t\x01 a b "), "a b ");
    EXPECT_EQ(TrimLeft("   "), "");
}

TEST(PascalFunc, FileNamesWithEitherDelimiter)
{
    // Both "/" and "\\" delimit. ExtractFileDir drops the last delimiter except at the root, so
    // "/file" gives "/". ExtractFilePath keeps it, and a name that ends in a delimiter has an
    // empty file name.
    struct Case {
        const char* name;
        const char* dir;
        const char* path;
        const char* file;
    };
    const Case cases[] = {
        {"/home/u/file.txt", "/home/u", "/home/u/", "file.txt"},
        {"C:\\Data\\log.txt", "C:\\Data", "C:\\Data\\", "log.txt"},
        {"dir/sub\\x.nbs", "dir/sub", "dir/sub\\", "x.nbs"},
        {"/file", "/", "/", "file"},
        {"name.txt", "", "", "name.txt"},
        {"folder/", "folder", "folder/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    }
}

TEST(PascalFunc, Folders)
{
    // The process id keeps runs that happen at the same time apart; remove_all clears anything an
    // earlier run left.
    const fs::path root = fs::temp_directory_path() / ("pascalfunc-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string deep = (root / "a" / "b" / "c").string();

    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_FALSE(CreateDir(deep)); // parents missing
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep + "/")); // already there
    EXPECT_FALSE(FileExists(deep));

    const std::string file = (root / "a" / "f.txt").string();
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists((root / "a").string() + "\\f.txt")); // "\" as delimiter
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_FALSE(ForceDirectories(file + "/sub")); // a file is in the way

    // The original folder is restored before the test ends, so later tests run where they started.
    const std::string before = GetCurrentDir();
    EXPECT_TRUE(SetCurrentDir(deep));
    // GetCurrentDir gives the canonical path, so it is compared against fs::canonical of the
    // folder just made.
    EXPECT_EQ(GetCurrentDir(), fs::canonical(deep).string());
    EXPECT_TRUE(SetCurrentDir(before));
    EXPECT_FALSE(SetCurrentDir((root / "missing").string()));

    // RemoveDir removes only empty folders, and "a" still holds "b" and f.txt.
    EXPECT_FALSE(RemoveDir((root / "a").string())); // not empty
    EXPECT_TRUE(RemoveDir(deep));
    EXPECT_FALSE(DirectoryExists(deep));
    fs::remove_all(root);
}
