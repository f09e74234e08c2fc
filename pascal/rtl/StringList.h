#pragma once

// TStringList: a list of strings with optional name=value pairs, kept
// sorted when Sorted is set. Failures throw RtlError with Free Pascal's
// texts, e.g. "List index (5) out of bounds".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pascal::rtl {

class StringList {
public:
    enum class Duplicates {
        Ignore,
        Accept,
        Error
    };

    int Count() const { return static_cast<int>(items_.size()); }

    // Index the string landed at; a sorted list that ignores duplicates
    // returns the index of the equal string already there.
    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear();

    const std::string& Get(int index) const;
    void Put(int index, const std::string& s);

    // Lines joined by "\n", each one terminated; reading accepts \r\n, \n, \r.
    std::string GetText() const;
    void SetText(std::string_view text);

    std::string GetCommaText() const;
    void SetCommaText(std::string_view text);
    std::string GetDelimitedText(char delimiter, char quoteChar) const;
    void SetDelimitedText(std::string_view text, char delimiter, char quoteChar);

    // Comparisons ignore ASCII case unless CaseSensitive is set; -1 when absent.
    int IndexOf(std::string_view s) const;
    int IndexOfName(std::string_view name) const;
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    std::string GetValue(std::string_view name) const;
    // Setting '' removes the pair (as Delphi does); setting an absent name
    // appends it.
    void SetValue(std::string_view name, std::string_view value);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool on);
    void Sort();
    // Position where s is or would go in a sorted list; true when found.
    bool Find(std::string_view s, int& index) const;

    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool on);
    Duplicates DuplicatesMode() const { return duplicates_; }
    void SetDuplicates(Duplicates d) { duplicates_ = d; }

    // Lines as SetText reads them; a UTF-8 byte-order mark is dropped.
    void LoadFromFile(const std::string& path);
    // Each line followed by "\n". The file is replaced as a whole: a failed
    // write leaves the previous content in place.
    void SaveToFile(const std::string& path) const;

    const std::vector<std::string>& Items() const { return items_; }

private:
    int Compare(std::string_view a, std::string_view b) const;
    void CheckIndex(int index) const;

    std::vector<std::string> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    Duplicates duplicates_ = Duplicates::Ignore;
    char nameValueSeparator_ = '=';
};

} // namespace pascal::rtl
