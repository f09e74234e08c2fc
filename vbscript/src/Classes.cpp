// Instances of script classes and the Err object.

#include "vbscript/src/Interp.h"

namespace vbscript {

// Lowers byte by byte; the cast to unsigned char keeps bytes above 127 from reaching std::tolower
// as negative values.
std::string lowerCase(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

ClassInstance::ClassInstance(Interp& in, ClassDef& c) : interp(&in), cls(c), fields(c.fields.size()) { }

ClassInstance::~ClassInstance() = default;

// lower must already be lower-case, since the tables are searched with it as is. An empty name is
// the default member. Methods and Property Gets are searched before fields, so a field never hides
// a procedure of the same name. inside lets private members match. A false return leaves the
// caller to report an unknown member.
bool ClassInstance::callMember(const std::string& lower, Args& args, Variant& result, bool inside)
{
    // Holding self keeps the instance alive while its own procedure runs, and it is passed on as
    // Me.
    auto self = shared_from_this();
    if (lower.empty()) {
        if (!cls.defaultMember)
            return false;
        result = interp->callWithValues(*cls.defaultMember, args, self);
        return true;
    }
    for (auto* table : {&cls.methods, &cls.gets}) {
        const auto m = table->find(lower);
        if (m != table->end() && (inside || m->second->isPublic)) {
            result = interp->callWithValues(*m->second, args, self);
            return true;
        }
    }
    const auto f = cls.fieldIndex.find(lower);
    if (f != cls.fieldIndex.end() && (inside || cls.fields[size_t(f->second)].isPublic)) {
        Variant& v = fields[size_t(f->second)];
        // A field with arguments indexes its array, or else calls its value's default member.
        if (args.empty())
            result = v;
        else if (v.isArray())
            result = interp->element(v, args);
        else
            result = interp->callObject(v, "", args);
        return true;
    }
    return false;
}

// A Property Set is chosen for an object value when one exists, otherwise a Property Let. When
// there is no Let, the Set takes any value. The value goes last, after the index arguments.
bool ClassInstance::putMember(const std::string& lower, Args& args, const Variant& value, bool inside)
{
    auto self = shared_from_this();
    const bool object = value.isObject();
    const auto s = cls.sets.find(lower);
    const auto l = cls.lets.find(lower);
    Proc* p = object && s != cls.sets.end() ? s->second : l != cls.lets.end() ? l->second : nullptr;
    if (!p && s != cls.sets.end())
        p = s->second;
    if (p && (inside || p->isPublic)) {
        Args all = args;
        all.push_back(value);
        interp->callWithValues(*p, all, self);
        return true;
    }
    const auto f = cls.fieldIndex.find(lower);
    if (f != cls.fieldIndex.end() && (inside || cls.fields[size_t(f->second)].isPublic)) {
        Variant& v = fields[size_t(f->second)];
        if (args.empty())
            v = value;
        else {
            // An array shared with another holder is copied before the element store. For example,
            // after a = o.arr, o.arr(0) = 5 leaves a unchanged.
            if (v.isArray() && v.arr().use_count() > 1)
                v.ownArr() = std::make_shared<Array>(*v.arr());
            interp->element(v, args) = value;
        }
        return true;
    }
    return false;
}

// call and put are the outside entry points, so they reach public members only.
bool ClassInstance::call(std::string_view name, Args& args, Variant& result)
{
    return callMember(lowerCase(name), args, result, false);
}

bool ClassInstance::put(std::string_view name, Args& args, const Variant& value)
{
    return putMember(lowerCase(name), args, value, false);
}

// Only Sub and Function procedures count here; Property Gets do not.
bool ClassInstance::isMethod(std::string_view name) const
{
    const auto m = cls.methods.find(lowerCase(name));
    return m != cls.methods.end() && m->second->isPublic;
}

// Copies the error's fields without touching the compilation flag.
void ErrObject::set(const ScriptError& e)
{
    number = e.number;
    description = e.description;
    source = e.source;
    helpFile = e.helpFile;
    helpContext = e.helpContext;
}

void ErrObject::clear()
{
    number = 0;
    description.clear();
    source.clear();
    helpFile.clear();
    helpContext = 0;
}

bool ErrObject::isMethod(std::string_view name) const
{
    return sameName(name, "Clear") || sameName(name, "Raise");
}

// An empty name reads Number, which makes Number the default member.
bool ErrObject::call(std::string_view name, Args& args, Variant& result)
{
    if (name.empty() || sameName(name, "Number")) {
        result = makeLong(number);
    } else if (sameName(name, "Description")) {
        result = Variant::string(description);
    } else if (sameName(name, "Source")) {
        result = Variant::string(source);
    } else if (sameName(name, "HelpFile")) {
        result = Variant::string(helpFile);
    } else if (sameName(name, "HelpContext")) {
        result = makeLong(helpContext);
    } else if (sameName(name, "Clear")) {
        clear();
    } else if (sameName(name, "Raise")) {
        // Raise's arguments are number, source, description, help file and help context, with one
        // to five of them. An Empty argument keeps the default.
        if (args.empty() || args.size() > 5)
            raise(450);
        int64_t n = args[0].toLong();
        if (n == 0)
            raise(5);
        // Example: 0x800A0009 becomes 9, so both spellings report and describe the same error.
        if ((n & 0xFFFF0000) == 0x800A0000) // an HRESULT of the language's own errors
            n &= 0xFFFF;
        ScriptError e(int(n), args.size() > 2 && !args[2].isEmpty() ? args[2].toString() : errorDescription(int(n)));
        if (args.size() > 1 && !args[1].isEmpty())
            e.source = args[1].toString();
        if (args.size() > 3 && !args[3].isEmpty())
            e.helpFile = args[3].toString();
        if (args.size() > 4 && !args[4].isEmpty())
            e.helpContext = int(args[4].toLong());
        // The error leaves through the throw, so Raise never reaches the return below.
        e.compilation = false;
        throw e;
    } else
        return false;
    return true;
}

// Extra arguments are ignored. Clear and Raise are not properties and return false here.
bool ErrObject::put(std::string_view name, Args&, const Variant& value)
{
    if (sameName(name, "Number"))
        number = value.toLong();
    else if (sameName(name, "Description"))
        description = value.toString();
    else if (sameName(name, "Source"))
        source = value.toString();
    else if (sameName(name, "HelpFile"))
        helpFile = value.toString();
    else if (sameName(name, "HelpContext"))
        helpContext = value.toLong();
    else
        return false;
    return true;
}

} // namespace vbscript
