// The RegExp object and its Matches, Match and SubMatches, on PCRE2 in UTF-16
// mode so that FirstIndex and Length count characters as the language does.

#define PCRE2_CODE_UNIT_WIDTH 16
#include "vbscript/src/Interp.h"
#include "vbscript/src/Text.h"

#include <pcre2.h>

namespace vbscript {

namespace {

// Bounds the backtracking of a pathological pattern.
constexpr uint32_t kMatchLimit = 5'000'000;
// Both limits are set on the match context in compiled(). A match that exceeds either one is
// raised in matches() as 28, not 5017.
constexpr uint32_t kDepthLimit = 10'000;

// Raises 450 when any argument is given, and otherwise returns true so it can end an && chain. In
// `sameName(name, "Count") && noArgs(a)` the name is tested first, so a wrong argument count
// raises only for that member and does not fall through to the next name.
bool noArgs(const Args& a)
{
    if (!a.empty())
        raise(450);
    return true;
}

// Takes exactly one argument, converted by toLong, as a zero-based index. For a list of 3, indexes
// 0..2 are read, and -1 or 3 raise 5.
const Variant& item(const std::vector<Variant>& list, Args& a)
{
    if (a.size() != 1)
        raise(450);
    const int64_t i = a[0].toLong();
    if (i < 0 || size_t(i) >= list.size())
        raise(5);
    return list[size_t(i)];
}

// A read-only list: Count, Item (the default member) and For Each.
class List : public Object {
public:
    List(std::string type, std::vector<Variant> values) : type_(std::move(type)), values_(std::move(values)) { }
    std::string typeName() const override { return type_; }
    // An empty name is the default member, so `list(1)` and `list.Item(1)` both reach item().
    bool call(std::string_view name, Args& a, Variant& result) override
    {
        if (sameName(name, "Count") && noArgs(a))
            result = makeLong(int64_t(values_.size()));
        else if (name.empty() || sameName(name, "Item"))
            result = item(values_, a);
        else
            return false;
        return true;
    }
    // Hands out a copy of the whole vector, so later changes to the list cannot touch the values
    // being iterated.
    bool items(std::vector<Variant>& out) override
    {
        out = values_;
        return true;
    }

private:
    std::string type_;
    std::vector<Variant> values_;
};

class Match : public Object {
public:
    // FirstIndex and Length count UTF-16 units of the subject. A match holding one surrogate pair
    // has Length 2. value is read for its size while it is still intact, because it is only
    // converted and never moved.
    Match(std::u16string value, size_t first, std::vector<Variant> groups)
        : value_(text::fromUnits(value)),
          first_(first),
          length_(value.size()),
          groups_(std::make_shared<List>("ISubMatches", std::move(groups)))
    {
    }
    std::string typeName() const override { return "IMatch2"; }
    // Value is the default member. SubMatches without arguments returns the list object. With
    // arguments it forwards to the list's default member, so `m.SubMatches(0)` reads a group
    // directly.
    bool call(std::string_view name, Args& a, Variant& result) override
    {
        if ((name.empty() || sameName(name, "Value")) && noArgs(a))
            result = Variant::string(value_);
        else if (sameName(name, "FirstIndex") && noArgs(a))
            result = makeLong(int64_t(first_));
        else if (sameName(name, "Length") && noArgs(a))
            result = makeLong(int64_t(length_));
        else if (sameName(name, "SubMatches") && a.empty())
            result = Variant::object(groups_);
        else if (sameName(name, "SubMatches"))
            return groups_->call("", a, result);
        else
            return false;
        return true;
    }

private:
    std::string value_;
    size_t first_, length_;
    std::shared_ptr<List> groups_;
};

// Offsets into the subject in UTF-16 units, with end exclusive. An unset group keeps PCRE2_UNSET
// in both positions.
struct Found {
    size_t start, end;
    std::vector<std::pair<size_t, size_t>> groups; // npos start: the group did not take part
};

class RegExp : public Object {
public:
    ~RegExp() override { release(); }
    std::string typeName() const override { return "IRegExp2"; }
    bool call(std::string_view name, Args& a, Variant& result) override;
    bool put(std::string_view name, Args& a, const Variant& value) override;
    // Only these three are methods; Pattern, IgnoreCase, Global and Multiline are properties.
    bool isMethod(std::string_view name) const override
    {
        return sameName(name, "Test") || sameName(name, "Replace") || sameName(name, "Execute");
    }

private:
    // Frees the compiled pattern and its match context together and nulls both, so the next
    // compiled() builds them again. It runs on destruction and after every property write.
    void release()
    {
        pcre2_match_context_free(context_);
        pcre2_code_free(code_);
        code_ = nullptr;
        context_ = nullptr;
    }
    pcre2_code* compiled();
    // Every match (the first only unless Global) in subject.
    std::vector<Found> matches(const std::u16string& subject, bool all);
    std::u16string replace(const std::u16string& subject, const std::u16string& with);
    // Each match replaced by what fn returns when called with the match, its
    // submatches, its position and the subject.
    std::u16string replace(const std::u16string& subject, Object& fn);

    std::string pattern_;
    bool ignoreCase_ = false, global_ = false, multiline_ = false;
    pcre2_code* code_ = nullptr;
    pcre2_match_context* context_ = nullptr;
};

// Compiles the pattern lazily and caches it until release(). PCRE2_UTF reads a surrogate pair as
// one character. PCRE2_MATCH_INVALID_UTF lets subjects with invalid UTF-16 be searched.
// PCRE2_DOLLAR_ENDONLY keeps $ from matching before a final newline unless Multiline is set.
pcre2_code* RegExp::compiled()
{
    if (code_)
        return code_;
    const std::u16string p = text::toUnits(pattern_);
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY;
    if (ignoreCase_)
        options |= PCRE2_CASELESS;
    if (multiline_)
        options |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), options, &error, &offset, nullptr);
    // Any pattern PCRE2 rejects raises 5017. The context is created only after success, so code_
    // and context_ are always set as a pair.
    if (!code_)
        raise(5017);
    context_ = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_depth_limit(context_, kDepthLimit);
    return code_;
}

std::vector<Found> RegExp::matches(const std::u16string& subject, bool all)
{
    pcre2_code* code = compiled();
    // The match data is sized from the pattern, with one ovector pair per group plus the whole
    // match. The unique_ptr frees it even when raise throws out of the loop.
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
        pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
    std::vector<Found> out;
    size_t at = 0;
    // The test is <= so an empty match at the very end is found. With "x*" on "ab", the loop
    // matches [0,0], [1,1] and [2,2], then at becomes 3 and the loop ends.
    while (at <= subject.size()) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), at, 0,
                                   data.get(), context_);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0)
            raise(rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ? 28 : 5017);
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
        Found f {v[0], v[1], {}};
        const uint32_t groups = pcre2_get_ovector_count(data.get());
        uint32_t captures = 0;
        // Groups are copied up to the pattern's capture count, bounded by the ovector size, so
        // f.groups has one entry per group in pattern order.
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
        for (uint32_t g = 1; g <= captures && g < groups; ++g)
            f.groups.emplace_back(v[2 * g], v[2 * g + 1]);
        out.push_back(std::move(f));
        if (!all)
            break;
        // An empty match moves on by one character so the search ends.
        at = v[1] > v[0] ? v[1] : v[1] + 1;
    }
    return out;
}

std::u16string RegExp::replace(const std::u16string& s, const std::u16string& with)
{
    std::u16string out;
    size_t last = 0;
    for (const Found& f : matches(s, global_)) {
        // Copies the text between the previous match's end and this match's start. For the first
        // match, that is everything before it.
        out.append(s, last, f.start - last);
        // $1..$99, $& the match, $` before it, $' after it, $$ a dollar
        for (size_t i = 0; i < with.size(); ++i) {
            const char16_t c = with[i];
            // A $ that ends the replacement, or that is followed by a character not listed below,
            // is copied as a literal $.
            if (c != u'$' || i + 1 == with.size()) {
                out += c;
                continue;
            }
            const char16_t n = with[i + 1];
            if (n == u'$') {
                out += u'$';
                ++i;
            } else if (n == u'&') {
                out.append(s, f.start, f.end - f.start);
                ++i;
            } else if (n == u'`') {
                out.append(s, 0, f.start);
                ++i;
            } else if (n == u'\'') {
                out.append(s, f.end);
                ++i;
            } else if (n >= u'0' && n <= u'9') {
                // Two digits are taken only when they name an existing group. With 3 groups, "$12"
                // gives group 1 followed by a literal "2". With 12 groups, it gives group 12.
                size_t g = n - u'0', used = 1;
                if (i + 2 < with.size() && with[i + 2] >= u'0' && with[i + 2] <= u'9' &&
                    g * 10 + (with[i + 2] - u'0') <= f.groups.size())
                    g = g * 10 + (with[i + 2] - u'0'), used = 2;
                // $0, or a group beyond the count, copies only the $; the digit is copied on the
                // next pass.
                if (g == 0 || g > f.groups.size()) {
                    out += c;
                    continue;
                }
                const auto& [b, e] = f.groups[g - 1];
                // A group that did not take part in the match adds nothing.
                if (b != PCRE2_UNSET)
                    out.append(s, b, e - b);
                i += used;
            } else
                out += c;
        }
        last = f.end;
    }
    // Appends the text after the last match. When nothing matched, last is 0 and this copies the
    // whole subject.
    out.append(s, std::min(last, s.size()));
    return out;
}

// Calls fn through its default member once per match. The arguments are, in order: the match text,
// each submatch (Empty when unset), the start offset as a Long, and the whole subject. If fn
// cannot be called, 438 is raised; otherwise its result is converted to a string and spliced in.
std::u16string RegExp::replace(const std::u16string& s, Object& fn)
{
    std::u16string out;
    size_t last = 0;
    for (const Found& f : matches(s, global_)) {
        out.append(s, last, f.start - last);
        Args args;
        args.push_back(Variant::string(text::fromUnits(s.substr(f.start, f.end - f.start))));
        for (const auto& [b, e] : f.groups)
            args.push_back(b == PCRE2_UNSET ? Variant() : Variant::string(text::fromUnits(s.substr(b, e - b))));
        args.push_back(Variant::longValue(int64_t(f.start)));
        args.push_back(Variant::string(text::fromUnits(s)));
        Variant with;
        if (!fn.call("", args, with))
            raise(438);
        out += text::toUnits(with.toString());
        last = f.end;
    }
    out.append(s, std::min(last, s.size()));
    return out;
}

// Reads the four properties and runs Test, Replace and Execute. Test searches for the first match
// only, whatever Global says.
bool RegExp::call(std::string_view name, Args& a, Variant& result)
{
    if (sameName(name, "Pattern") && noArgs(a))
        result = Variant::string(pattern_);
    else if (sameName(name, "IgnoreCase") && noArgs(a))
        result = Variant::boolean(ignoreCase_);
    else if (sameName(name, "Global") && noArgs(a))
        result = Variant::boolean(global_);
    else if (sameName(name, "Multiline") && noArgs(a))
        result = Variant::boolean(multiline_);
    else if (sameName(name, "Test")) {
        if (a.size() != 1)
            raise(450);
        result = Variant::boolean(!matches(text::toUnits(a[0].toString()), false).empty());
    } else if (sameName(name, "Replace")) {
        if (a.size() != 2)
            raise(450);
        const std::u16string subject = text::toUnits(a[0].toString());
        // An object as the second argument is a function called per match, and Nothing raises 91.
        // Any other value is used as replacement text.
        if (a[1].isObject()) {
            if (!a[1].obj())
                raise(91);
            const std::shared_ptr<Object> fn = a[1].obj(); // kept alive through the calls
            result = Variant::string(text::fromUnits(replace(subject, *fn)));
        } else
            result = Variant::string(text::fromUnits(replace(subject, text::toUnits(a[1].toString()))));
    } else if (sameName(name, "Execute")) {
        if (a.size() != 1)
            raise(450);
        const std::u16string s = text::toUnits(a[0].toString());
        std::vector<Variant> list;
        // Global decides whether Execute collects every match or only the first. Each Match keeps
        // its text, offset and submatches, with Empty for a group that did not take part.
        for (const Found& f : matches(s, global_)) {
            std::vector<Variant> groups;
            for (const auto& [b, e] : f.groups)
                groups.push_back(b == PCRE2_UNSET ? Variant() : Variant::string(text::fromUnits(s.substr(b, e - b))));
            list.push_back(Variant::object(
                std::make_shared<Match>(s.substr(f.start, f.end - f.start), f.start, std::move(groups))));
        }
        result = Variant::object(std::make_shared<List>("IMatchCollection2", std::move(list)));
    } else
        return false;
    return true;
}

// A property write given any argument raises 450. An unknown name returns false and keeps the
// compiled pattern. Every known name drops it, even when the value is unchanged.
bool RegExp::put(std::string_view name, Args& a, const Variant& value)
{
    if (!a.empty())
        raise(450);
    if (sameName(name, "Pattern"))
        pattern_ = value.toString();
    else if (sameName(name, "IgnoreCase"))
        ignoreCase_ = value.toBool();
    else if (sameName(name, "Global"))
        global_ = value.toBool();
    else if (sameName(name, "Multiline"))
        multiline_ = value.toBool();
    else
        return false;
    release(); // compiled again at the next use
    return true;
}

} // namespace

// A new RegExp starts with an empty pattern and all three flags false.
std::shared_ptr<Object> makeRegExp()
{
    return std::make_shared<RegExp>();
}

} // namespace vbscript
