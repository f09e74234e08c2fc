/*
 * Tests StringList. It covers reading and writing comma text and line text, name=value access, and
 * sorted lists with their duplicate modes and case sensitivity. It also covers saving and loading
 * files. Helpers build lists and turn a thrown RtlError into its message, so error texts compare
 * as strings. A fixture gives the file tests a temporary directory of their own.
 */
#include "pascal/rtl/RtlError.h"
#include "pascal/rtl/StringList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace pascal::rtl;

namespace {

std::vector<std::string> listOf(std::initializer_list<const char*> items)
{
    // Empty braces give an empty vector, used for the empty-list expectations.
    return {items.begin(), items.end()};
}

StringList make(std::initializer_list<const char*> items)
{
    StringList l;
    for (const char* s : items)
        l.Add(s);
    return l;
}

std::string errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const RtlError& e) {
        return e.what();
    }
    // When fn does not throw, the result is this marker, so a missing error shows as a mismatch
    // and later checks still run; exceptions other than RtlError propagate.
    return "(no error)";
}

TEST(StringList, CommaTextReadsDelphiQuoting)
{
    struct Case {
        const char* text;
        std::vector<std::string> items;
        const char* back;
    };
    // Unquoted items end at a comma or any blank, so "a b,c" gives three items. Blanks around
    // items are dropped, and blanks alone do not make empty items, though commas do. Inside quotes
    // a doubled quote is one quote, and an unterminated quote takes the rest of the text. Text
    // right after a closing quote starts a new item, and a quote in the middle of an item is
    // literal. On output, a lone empty item is written as "\"\"" so it reads back as one item, but
    // empty items among others are written bare.
    const Case cases[] = {
        {"a,b,c", listOf({"a", "b", "c"}), "a,b,c"},
        {"a b,c", listOf({"a", "b", "c"}), "a,b,c"},
        {" a , b ", listOf({"a", "b"}), "a,b"},
        {"\"a b\",c", listOf({"a b", "c"}), "\"a b\",c"},
        {"\"a\"\"b\",c", listOf({"a\"b", "c"}), "\"a\"\"b\",c"},
        {"a,,b", listOf({"a", "", "b"}), "a,,b"},
        {",", listOf({"", ""}), ","},
        {"", listOf({}), ""},
        {"\"", listOf({""}), "\"\""},
        {"\"abc", listOf({"abc"}), "abc"},
        {"a\"b,c", listOf({"a\"b", "c"}), "\"a\"\"b\",c"},
        {"\"a\"b,c", listOf({"a", "b", "c"}), "a,b,c"},
        {"a,b,", listOf({"a", "b", ""}), "a,b,"},
        {" ", listOf({}), ""},
        {"\"\"", listOf({""}), "\"\""},
        {"\"\",\"\"", listOf({"", ""}), ","},
        {"a\tb", listOf({"a", "b"}), "a,b"},
        {"x=1,y=\"2 3\"", listOf({"x=1", "y=\"2", "3\""}), "x=1,\"y=\"\"2\",\"3\"\"\""},
        {"\"a,b\"", listOf({"a,b"}), "\"a,b\""},
        {"a ,", listOf({"a", ""}), "a,"},
        {", a", listOf({"", "a"}), ",a"},
    };
    for (const auto& c : cases) {
        StringList l;
        l.SetCommaText(c.text);
        EXPECT_EQ(l.Items(), c.items) << c.text;
        EXPECT_EQ(l.GetCommaText(), c.back) << c.text;
    }
}

TEST(StringList, CommaTextQuotesWhatNeedsIt)
{
    StringList l = make({"a b", "", "c\"d", "e,f", "g", "\"h\"", "x\x01y"});
    const std::string text = l.GetCommaText();
    // Quoting is triggered by a blank, a comma, a quote or a control byte such as 0x01; such items
    // are wrapped and their quotes doubled.
    EXPECT_EQ(text, "\"a b\",,\"c\"\"d\",\"e,f\",g,\"\"\"h\"\"\",\"x\x01y\"");
    StringList back;
    back.SetCommaText(text);
    // Reading the produced text back must give the original items.
    EXPECT_EQ(back.Items(), l.Items());
    EXPECT_EQ(make({""}).GetCommaText(), "\"\"");
    EXPECT_EQ(make({}).GetCommaText(), "");
}

TEST(StringList, TextSplitsOnAnyLineBreak)
{
    struct Case {
        const char* text;
        std::vector<std::string> items;
        const char* back;
    };
    // "\n", "\r\n" and a lone "\r" each end one line, so "\n\r" is two breaks and yields an empty
    // item. A final break adds no empty item, and GetText ends every item, the last included, with
    // "\n".
    const Case cases[] = {
        {"a\nb", listOf({"a", "b"}), "a\nb\n"},
        {"a\r\nb\r\n", listOf({"a", "b"}), "a\nb\n"},
        {"a\rb", listOf({"a", "b"}), "a\nb\n"},
        {"a\n\rb", listOf({"a", "", "b"}), "a\n\nb\n"},
        {"", listOf({}), ""},
        {"\n", listOf({""}), "\n"},
        {"a\n\nb", listOf({"a", "", "b"}), "a\n\nb\n"},
        {"a", listOf({"a"}), "a\n"},
    };
    for (const auto& c : cases) {
        StringList l;
        l.SetText(c.text);
        EXPECT_EQ(l.Items(), c.items) << c.text;
        EXPECT_EQ(l.GetText(), c.back) << c.text;
    }
}

TEST(StringList, NamesAndValues)
{
    StringList l = make({"name=value", "Key=x=y", "noeq", "=v", "n2="});
    const char* names[] = {"name", "Key", "", "", "n2"};
    const char* values[] = {"value", "x=y", "noeq", "v", ""};
    // Names is the text before the first '=', and is empty when there is no '='. ValueFromIndex of
    // an item without '=' is the whole item, yet GetValue("noeq") is empty, because lookup by name
    // only matches items that contain '='. Names match case-insensitively.
    for (int i = 0; i < l.Count(); ++i) {
        EXPECT_EQ(l.Names(i), names[i]);
        EXPECT_EQ(l.ValueFromIndex(i), values[i]);
    }
    EXPECT_EQ(l.GetValue("NAME"), "value");
    EXPECT_EQ(l.GetValue("key"), "x=y");
    EXPECT_EQ(l.GetValue("noeq"), "");
    EXPECT_EQ(l.GetValue(""), "v");
    EXPECT_EQ(l.IndexOfName("n2"), 4);

    // Setting an existing name rewrites the whole item with the name as passed, so "Key=x=y"
    // becomes "key=new"; an unknown name is appended.
    l.SetValue("key", "new");
    l.SetValue("add", "1");
    // Delphi removes a pair set to ''; Free Pascal 3.2.2 keeps "NAME=" and
    // appends "missing=".
    l.SetValue("NAME", "");
    l.SetValue("missing", "");
    EXPECT_EQ(l.Items(), listOf({"key=new", "noeq", "=v", "n2=", "add=1"}));
    // IndexOf ignores case by default.
    EXPECT_EQ(l.IndexOf("NOEQ"), 1);
    EXPECT_EQ(l.IndexOf("zz"), -1);
    EXPECT_EQ(errorOf([&] { l.Names(9); }), "List index (9) out of bounds");
}

TEST(StringList, SortedListsKeepOrderAndDuplicates)
{
    StringList l;
    l.SetSorted(true);
    for (const char* s : {"b", "B", "a", "_", "Z", "\xc3\xa4", "10", "9", "a", "["})
        l.Add(s);
    // Ten adds leave eight items: "B" and the second "a" are dropped as case-insensitive
    // duplicates. '[' and '_' sort before the letters, so letters are compared as lower case here,
    // unlike CompareText. Bytes above 0x7F sort last.
    EXPECT_EQ(l.Items(), listOf({"10", "9", "[", "_", "a", "b", "Z", "\xc3\xa4"}));
    // The ignored duplicate "A" yields the index of the existing "a" instead of a new position.
    EXPECT_EQ(l.Add("A"), 4);
    EXPECT_EQ(l.IndexOf("z"), 6);
    // Positional changes are refused while the list is sorted; index errors quote the index,
    // negative ones included.
    EXPECT_EQ(errorOf([&] { l.Insert(0, "x"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(errorOf([&] { l.Put(0, "x"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(errorOf([&] { l.Get(99); }), "List index (99) out of bounds");
    EXPECT_EQ(errorOf([&] { l.Get(-1); }), "List index (-1) out of bounds");
    EXPECT_EQ(errorOf([&] { l.Delete(50); }), "List index (50) out of bounds");

    l.SetSorted(false);
    EXPECT_EQ(errorOf([&] { l.Insert(50, "x"); }), "List index (50) out of bounds");
    // Once unsorted, the order is kept, Count is a valid insert position, and anything above it is
    // out of bounds.
    l.Insert(l.Count(), "end");
    l.Insert(0, "start");
    EXPECT_EQ(l.Items(), listOf({"start", "10", "9", "[", "_", "a", "b", "Z", "\xc3\xa4", "end"}));

    l.SetDuplicates(StringList::Duplicates::Error);
    l.SetSorted(true);
    // Turning sorting back on re-sorts the existing items, placing "end" and "start" among them.
    EXPECT_EQ(l.Items(), listOf({"10", "9", "[", "_", "a", "b", "end", "start", "Z", "\xc3\xa4"}));
    // In Error mode "END" counts as equal to "end", so it is refused.
    EXPECT_EQ(errorOf([&] { l.Add("END"); }), "String list does not allow duplicates");
    l.SetDuplicates(StringList::Duplicates::Accept);
    l.Add("END");
    // In Accept mode the new equal item lands before the existing one.
    EXPECT_EQ(l.Items(), listOf({"10", "9", "[", "_", "a", "b", "END", "end", "start", "Z", "\xc3\xa4"}));
    l.SetValue("a", "1");
    // "a" has no '=', so no name matches and SetValue adds "a=1", which sorts to index 5.
    EXPECT_EQ(l.IndexOf("a=1"), 5);
    // Now "a=1" matches the name, and changing it in place is refused like Put on a sorted list.
    EXPECT_EQ(errorOf([&] { l.SetValue("A", "5"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(l.GetValue("a"), "1");
}

TEST(StringList, SortAndCaseSensitivity)
{
    StringList l = make({"c", "A", "b", "a", "B"});
    l.Sort();
    // Sort is case-insensitive by default, and in this input the equal pairs keep their input
    // order.
    EXPECT_EQ(l.Items(), listOf({"A", "a", "b", "B", "c"}));
    l.SetCaseSensitive(true);
    l.Sort();
    // With case sensitivity, upper case sorts before lower case by byte, and IndexOf stops
    // matching across case.
    EXPECT_EQ(l.Items(), listOf({"A", "B", "a", "b", "c"}));
    EXPECT_EQ(l.IndexOf("C"), -1);
    EXPECT_EQ(l.IndexOf("c"), 4);
    // Sort orders the items but does not mark the list sorted, so Find still refuses.
    EXPECT_EQ(errorOf([&] {
                  int i;
                  l.Find("a", i);
              }),
              "Cannot use find on unsorted list");
}

class StringListFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes out of each other's directory; TearDown
        // removes it with its contents.
        dir_ = std::filesystem::temp_directory_path() / ("quillo-rtl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static std::string read(const std::filesystem::path& p)
    {
        // Binary mode keeps line ends unchanged, so saved text is compared byte for byte.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

TEST_F(StringListFiles, SaveAndLoadRoundTrip)
{
    const auto file = dir_ / "list.txt";
    StringList l = make({"one", "", "tw\xc3\xb6"});
    l.SaveToFile(file.string());
    // Each item, the last included, is followed by "\n", and no byte order mark is written.
    EXPECT_EQ(read(file), "one\n\ntw\xc3\xb6\n");

    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFx\r\ny\rz";
    StringList back;
    back.Add("old");
    // Loading strips the byte order mark, accepts "\r\n", a lone "\r" and a last line without a
    // break, and replaces the earlier content "old".
    back.LoadFromFile(file.string());
    EXPECT_EQ(back.Items(), listOf({"x", "y", "z"}));
}

TEST_F(StringListFiles, SaveKeepsModeAndFollowsLinks)
{
    const auto file = dir_ / "kept.txt";
    // chmod afterwards sets 0640 regardless of the process umask.
    std::ofstream(file) << "old\n";
    ::chmod(file.c_str(), 0640);
    const auto link = dir_ / "link.txt";
    std::filesystem::create_symlink(file, link);

    make({"new"}).SaveToFile(link.string());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read(file), "new\n");
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Exactly two entries remain, the file and the link, so saving through the link left no extra
    // file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST_F(StringListFiles, FailuresNameTheFileAndKeepTheList)
{
    StringList l = make({"keep"});
    const std::string missing = (dir_ / "none" / "x.txt").string();
    EXPECT_EQ(errorOf([&] { l.LoadFromFile(missing); }),
              "Unable to open file \"" + missing + "\": No such file or directory");
    EXPECT_EQ(l.Items(), listOf({"keep"}));
    EXPECT_EQ(errorOf([&] { l.SaveToFile(missing); }),
              "Unable to create file \"" + missing + "\": No such file or directory");
    EXPECT_EQ(errorOf([&] { l.SaveToFile(dir_.string()); }),
              "Unable to create file \"" + dir_.string() + "\": Is a directory");
}

} // namespace
