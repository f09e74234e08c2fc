// The non-virtual members of TStrings (pascal/Strings.h), done on a copy in
// the runtime library's string list.

#include "pascal/Strings.h"

#include "pascal/rtl/StringList.h"

namespace pascal {

namespace {
// Copies every entry of s, in order, into a fresh rtl::StringList so the read-only members below
// can reuse its parsing and lookups; the copy is rebuilt on every call, so each of them costs time
// proportional to Count().
rtl::StringList snapshot(const Strings& s)
{
    rtl::StringList l;
    for (int i = 0; i < s.Count(); ++i)
        l.Add(s.Get(i));
    return l;
}
// Replaces the whole contents of s with l's items, appending them one by one through Insert at the
// current end; s is cleared first, so an empty l leaves s empty.
void assign(Strings& s, const rtl::StringList& l)
{
    s.Clear();
    for (const auto& item : l.Items())
        s.Insert(s.Count(), item);
}
} // namespace

// Returns the index the new item landed on: with 3 items before the call, Insert goes to position
// 3 and 3 is returned.
int Strings::Add(const std::string& s)
{
    Insert(Count(), s);
    return Count() - 1;
}
std::string Strings::GetText() const
{
    return snapshot(*this).GetText();
}
void Strings::SetText(std::string_view text)
{
    rtl::StringList l;
    l.SetText(text);
    assign(*this, l);
}
std::string Strings::GetCommaText() const
{
    return snapshot(*this).GetCommaText();
}
void Strings::SetCommaText(std::string_view text)
{
    rtl::StringList l;
    l.SetCommaText(text);
    assign(*this, l);
}
int Strings::IndexOf(std::string_view s) const
{
    return snapshot(*this).IndexOf(s);
}
std::string Strings::Names(int index) const
{
    return snapshot(*this).Names(index);
}
std::string Strings::GetValue(std::string_view name) const
{
    return snapshot(*this).GetValue(name);
}
void Strings::SetValue(std::string_view name, std::string_view value)
{
    // Edits a copy and writes all of it back, so s is cleared and refilled even when only one
    // name=value entry changes.
    rtl::StringList l = snapshot(*this);
    l.SetValue(name, value);
    assign(*this, l);
}
void Strings::LoadFromFile(const std::string& path)
{
    // The file is parsed into a separate list first, so s is only cleared once loading has
    // returned.
    rtl::StringList l;
    l.LoadFromFile(path);
    assign(*this, l);
}
void Strings::SaveToFile(const std::string& path) const
{
    snapshot(*this).SaveToFile(path);
}

} // namespace pascal
