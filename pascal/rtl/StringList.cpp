// TStringList (StringList.h), with its files.

#include "pascal/rtl/StringList.h"

#include "pascal/rtl/RtlError.h"
#include "pascal/rtl/StrRoutines.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pascal::rtl {

namespace {

char lower(char c)
{
    // Only the ASCII letters A to Z are shifted by 32 to a to z; every other byte, including bytes
    // above 127, is returned unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Case-insensitive order on lower-cased ASCII, as Delphi's locale-aware
// comparison puts '_' and '[' before letters.
int compareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned char makes bytes above 127 sort after all ASCII rather than as
        // negative values; for "B" against "a" the lowered codes are 98 and 97, so "B" sorts after
        // "a".
        const int ca = static_cast<unsigned char>(lower(a[i]));
        const int cb = static_cast<unsigned char>(lower(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    // When one string is a prefix of the other, the shorter sorts first, so "ab" comes before
    // "abc".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

[[noreturn]] void fileError(const char* what, const std::string& path, int err)
{
    throw RtlError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

// A single write may store fewer bytes than asked, so this loops until all are written and retries
// after EINTR; on false, errno still holds the failing write's error.
bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int StringList::Compare(std::string_view a, std::string_view b) const
{
    return caseSensitive_ ? CompareStr(a, b) : compareNoCase(a, b);
}

void StringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw RtlError("List index (" + std::to_string(index) + ") out of bounds");
}

// Index starts at Count, so an unsorted list appends; in a sorted list Find replaces it with the
// position that keeps the order.
int StringList::Add(const std::string& s)
{
    int index = Count();
    if (sorted_) {
        if (Find(s, index)) {
            if (duplicates_ == Duplicates::Ignore)
                return index;
            if (duplicates_ == Duplicates::Error)
                throw RtlError("String list does not allow duplicates");
        }
    }
    // With Duplicates::Accept, Find returns the first equal item, so the new string goes in before
    // the equal strings already there.
    items_.insert(items_.begin() + index, s);
    return index;
}

// Unlike CheckIndex, this accepts index == Count, which appends.
void StringList::Insert(int index, const std::string& s)
{
    if (sorted_)
        throw RtlError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        throw RtlError("List index (" + std::to_string(index) + ") out of bounds");
    items_.insert(items_.begin() + index, s);
}

void StringList::Delete(int index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void StringList::Clear()
{
    items_.clear();
}

// The reference points into items_ and is invalid after any later insert, erase or Clear.
const std::string& StringList::Get(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
}

void StringList::Put(int index, const std::string& s)
{
    // Refused on sorted lists because an arbitrary value could break the order that Find relies
    // on.
    if (sorted_)
        throw RtlError("Operation not allowed on sorted list");
    CheckIndex(index);
    items_[static_cast<size_t>(index)] = s;
}

// Every line, the last included, gets '\n'; an empty list gives "" and a list holding one empty
// string gives "\n".
std::string StringList::GetText() const
{
    std::string out;
    for (const auto& s : items_) {
        out += s;
        out += '\n';
    }
    return out;
}

// Lines go through Add, so a sorted list orders them and applies its duplicates rule. A break of
// \r\n, \r or \n counts once, and a final break adds no empty line: "a\n\nb\r\n" gives "a", "",
// "b".
void StringList::SetText(std::string_view text)
{
    Clear();
    size_t p = 0;
    while (p < text.size()) {
        size_t e = p;
        while (e < text.size() && text[e] != '\n' && text[e] != '\r')
            ++e;
        Add(std::string(text.substr(p, e - p)));
        if (e < text.size() && text[e] == '\r')
            ++e;
        if (e < text.size() && text[e] == '\n')
            ++e;
        p = e;
    }
}

std::string StringList::GetCommaText() const
{
    return GetDelimitedText(',', '"');
}

void StringList::SetCommaText(std::string_view text)
{
    SetDelimitedText(text, ',', '"');
}

std::string StringList::GetDelimitedText(char delimiter, char quoteChar) const
{
    std::string out;
    for (size_t i = 0; i < items_.size(); ++i) {
        const std::string& s = items_[i];
        // An item is quoted when it holds a byte at or below space, the quote character or the
        // delimiter; for ["a b", "c"] this gives "a b" in quotes, then ",c".
        const bool quote = std::any_of(s.begin(), s.end(), [&](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == quoteChar || c == delimiter;
        });
        out += quote ? QuotedStr(s, quoteChar) : s;
        if (i + 1 < items_.size())
            out += delimiter;
    }
    // A single empty item would otherwise produce the same empty text as an empty list, so it is
    // written as two quote characters.
    if (out.empty() && items_.size() == 1)
        out = std::string(2, quoteChar);
    return out;
}

void StringList::SetDelimitedText(std::string_view text, char delimiter, char quoteChar)
{
    Clear();
    const size_t len = text.size();
    size_t i = 0;
    bool notFirst = false;
    auto skipBlanks = [&] {
        while (i < len && static_cast<unsigned char>(text[i]) <= ' ')
            ++i;
    };
    while (i < len) {
        // A delimiter is consumed only after the first item; a leading delimiter yields an empty
        // first item through the unquoted branch.
        if (notFirst && text[i] == delimiter)
            ++i;
        skipBlanks();
        // A trailing delimiter adds a final empty item, so "a," gives "a" and "".
        if (i >= len) {
            if (notFirst)
                Add(std::string());
        } else if (text[i] == quoteChar) {
            // Quoted: up to the next single quote character; doubled ones
            // stand for one.
            size_t j = i + 1;
            std::string item;
            // The scan stops at a quote character that is not doubled; a doubled one copies one
            // quote and skips two. Unterminated quoting runs to the end of the text.
            while (j < len && (text[j] != quoteChar || (j + 1 < len && text[j + 1] == quoteChar))) {
                item += text[j];
                j += text[j] == quoteChar ? 2 : 1;
            }
            Add(item);
            // Skips the closing quote; text after it that is not a delimiter starts a new item.
            i = j + 1;
        } else {
            size_t j = i;
            // Unquoted items also end at any blank, so "a b,c" gives three items: "a", "b", "c".
            while (j<len&& static_cast<unsigned char>(text[j])> ' ' && text[j] != delimiter)
                ++j;
            Add(std::string(text.substr(i, j - i)));
            i = j;
        }
        skipBlanks();
        notFirst = true;
    }
}

int StringList::IndexOf(std::string_view s) const
{
    // Sorted lists use binary search under the same case rule; the unsorted scan returns the first
    // match.
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (Compare(items_[static_cast<size_t>(i)], s) == 0)
            return i;
    }
    return -1;
}

int StringList::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[static_cast<size_t>(i)];
        const size_t at = s.find(nameValueSeparator_);
        // Only the text before the first separator is compared, and lines without a separator are
        // skipped, so a name containing the separator never matches.
        if (at != std::string::npos && Compare(name, std::string_view(s).substr(0, at)) == 0)
            return i;
    }
    return -1;
}

std::string StringList::Names(int index) const
{
    const std::string& s = Get(index);
    const size_t at = s.find(nameValueSeparator_);
    return at == std::string::npos ? std::string() : s.substr(0, at);
}

std::string StringList::ValueFromIndex(int index) const
{
    const std::string& s = Get(index);
    const size_t at = s.find(nameValueSeparator_);
    // A line without a separator yields the whole line as its value.
    return at == std::string::npos ? s : s.substr(at + 1);
}

std::string StringList::GetValue(std::string_view name) const
{
    const int i = IndexOfName(name);
    // An absent name and a name with an empty value both yield "".
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void StringList::SetValue(std::string_view name, std::string_view value)
{
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    // The line is rebuilt from the name as passed, so the stored name takes this call's spelling.
    std::string line = std::string(name) + nameValueSeparator_ + std::string(value);
    if (i < 0)
        Add(line);
    else
        Put(i, line);
}

void StringList::SetSorted(bool on)
{
    // Sorting happens before the flag is set; switching on keeps existing duplicates whatever the
    // duplicates mode, and switching off keeps the current order.
    if (on && !sorted_)
        Sort();
    sorted_ = on;
}

void StringList::Sort()
{
    // The stable sort keeps items that compare equal, such as "A" and "a" without case
    // sensitivity, in their previous relative order.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
}

bool StringList::Find(std::string_view s, int& index) const
{
    if (!sorted_)
        throw RtlError("Cannot use find on unsorted list");
    bool found = false;
    int l = 0;
    int r = Count() - 1;
    while (l <= r) {
        const int i = l + (r - l) / 2;
        const int c = Compare(s, items_[static_cast<size_t>(i)]);
        if (c > 0) {
            l = i + 1;
        } else {
            r = i - 1;
            // With Accept the search keeps moving left to reach the first equal item; otherwise l
            // = i makes l exceed r, so the loop ends on this match.
            if (c == 0) {
                found = true;
                if (duplicates_ != Duplicates::Accept)
                    l = i;
            }
        }
    }
    // When nothing matches, l is the insertion point: for ["a", "c"] and "b" the search ends with
    // l = 1.
    index = l;
    return found;
}

void StringList::SetCaseSensitive(bool on)
{
    if (on == caseSensitive_)
        return;
    caseSensitive_ = on;
    // Order depends on the comparison, so a sorted list is re-sorted under the new case rule.
    if (sorted_)
        Sort();
}

void StringList::LoadFromFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fileError("Unable to open file", path, errno);
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved before close because close may overwrite it.
            const int err = errno;
            ::close(fd);
            fileError("Unable to read file", path, err);
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    std::string_view text(data);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // SetText clears the list first, so the file replaces the contents and passes through the
    // sorted and duplicates rules.
    SetText(text);
}

void StringList::SaveToFile(const std::string& path) const
{
    const std::string data = GetText();

    // Follow a symbolic link so that the file it names is replaced.
    std::string target = path;
    struct stat st { };
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // An existing path that is not a regular file, such as a folder, is refused with EISDIR.
    if (exists && !S_ISREG(st.st_mode))
        fileError("Unable to create file", path, EISDIR);
    if (exists) {
        // If realpath fails, the path is used as given.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }

    static std::atomic<unsigned> counter {0};
    // The process id and a shared counter keep temporary names apart across processes and
    // concurrent calls; O_EXCL refuses a name that already exists.
    const std::string temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A folder we may not create in, but a file we may write: write in place.
        const int tempErr = errno;
        // Unlike the temporary-file path, this truncates the target before writing to it.
        const int direct = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (direct < 0)
            fileError("Unable to create file", path, exists ? errno : tempErr);
        const bool ok = writeAll(direct, data);
        const int err = errno;
        if (::close(direct) != 0 || !ok)
            fileError("Unable to write file", path, ok ? errno : err);
        return;
    }
    bool ok = writeAll(fd, data);
    int err = errno;
    // The temporary file was created with 0666 masked by the umask; copying the old mode bits
    // keeps the file's permissions. A failure here is ignored.
    if (ok && exists)
        (void)::fchmod(fd, st.st_mode & 07777);
    // The data is flushed to disk before the rename makes the new file visible under the target's
    // name.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // The temporary file is removed, and the target is left as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        fileError("Unable to write file", path, err);
    }
}

} // namespace pascal::rtl
