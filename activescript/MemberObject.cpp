/*
 * Implements a script object from a map of lower-cased member names, each entry holding a getter,
 * an optional setter and flags. call, put and isMethod all look a name up through find, and an
 * empty name means the default member. Builders register members with method and property, usually
 * in a subclass constructor. The argument helpers check argument counts and treat Empty values as
 * missing.
 */
#include "activescript/MemberObject.h"

#include <cctype>

namespace activescript {

namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lower(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

} // namespace

const MemberObject::Member* MemberObject::find(std::string_view name) const
{
    // The lookup is lower-cased and so are all stored keys, which makes names case-insensitive.
    const auto it = members_.find(lower(name.empty() ? std::string_view(default_) : name));
    return it == members_.end() ? nullptr : &it->second;
}

bool MemberObject::call(std::string_view name, Args& args, Variant& result)
{
    const Member* m = find(name);
    // false, rather than a raise, when the member is missing or write-only, so the caller decides
    // the error.
    if (!m || !m->get)
        return false;
    // Methods, indexed properties and calls without arguments pass the arguments straight to the
    // getter.
    if (m->isMethod || m->indexed || args.empty()) {
        result = m->get(args);
        return true;
    }
    // Otherwise the property is read without arguments and the arguments are applied to its value.
    Args none;
    const Variant value = m->get(none);
    if (value.isObject() && value.obj()) {
        // An object value forwards the arguments to its own default member, and raises 438 if that
        // fails.
        if (!value.obj()->call("", args, result))
            vbscript::raise(438);
        return true;
    }
    // One-dimensional array, one index. With lower 0 and upper 2, index 1 returns items()[1] and
    // index 3 raises 9.
    if (value.isArray() && value.arr()->dims() == 1 && args.size() == 1) {
        const int64_t i = args[0].toLong();
        if (i < value.arr()->lower[0] || i > value.arr()->upper[0])
            vbscript::raise(9);
        result = value.arr()->items()[size_t(i - value.arr()->lower[0])];
        return true;
    }
    // Any other value with arguments raises 450.
    vbscript::raise(450);
}

bool MemberObject::put(std::string_view name, Args& args, const Variant& value)
{
    const Member* m = find(name);
    if (!m || !m->set)
        return false;
    m->set(args, value);
    return true;
}

bool MemberObject::isMethod(std::string_view name) const
{
    const Member* m = find(name);
    return m && m->isMethod;
}

bool MemberObject::items(std::vector<Variant>& out)
{
    if (!enumerate)
        return false;
    out = enumerate();
    return true;
}

void MemberObject::method(const std::string& name, Getter fn)
{
    // Registering the same name again, in any case, replaces the earlier entry. A method has no
    // setter.
    members_[lower(name)] = {true, false, std::move(fn), {}};
}

void MemberObject::property(const std::string& name, Getter get, Setter set, bool indexed)
{
    members_[lower(name)] = {false, indexed, std::move(get), std::move(set)};
}

// With min 1 and max 2, no arguments raise 449 and three raise 450.
void requireArgs(const Args& args, size_t min, size_t max)
{
    if (args.size() < min || args.size() > max)
        vbscript::raise(args.size() < min ? 449 : 450);
}

std::string strArg(const Args& args, size_t i, const std::string& fallback)
{
    // Empty counts as missing, so an explicitly passed Empty also gets the fallback.
    return i < args.size() && !args[i].isEmpty() ? args[i].toString() : fallback;
}

int64_t intArg(const Args& args, size_t i, int64_t fallback)
{
    return i < args.size() && !args[i].isEmpty() ? args[i].toLong() : fallback;
}

bool boolArg(const Args& args, size_t i, bool fallback)
{
    return i < args.size() && !args[i].isEmpty() ? args[i].toBool() : fallback;
}

} // namespace activescript
