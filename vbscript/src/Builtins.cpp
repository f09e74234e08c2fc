// The table of standard functions and constants; the type-information, array
// and user-interface functions.

#include "vbscript/src/Builtins.h"

#include "vbscript/src/DateTime.h"

#include <algorithm>

namespace vbscript {

// An argument count outside [min, max] raises 450.
void arity(const Args& args, size_t min, size_t max)
{
    if (args.size() < min || args.size() > max)
        raise(450);
}

// A missing or Empty argument gives the fallback; any other value goes through toLong().
int64_t optLong(const Args& args, size_t i, int64_t fallback)
{
    return i < args.size() && !args[i].isEmpty() ? args[i].toLong() : fallback;
}

bool textCompare(const Args& args, size_t i)
{
    // A compare mode of 0 is binary and 1 is text; anything else raises 5.
    const int64_t mode = optLong(args, i, 0);
    if (mode < 0 || mode > 1)
        raise(5);
    return mode == 1;
}

namespace {

const Array& arrayArg(const Variant& v)
{
    // A non-array raises 13, and an array with no dimensions raises 9.
    if (!v.isArray())
        raise(13);
    if (v.arr()->dims() == 0)
        raise(9);
    return *v.arr();
}

size_t dimension(const Args& args, const Array& a)
{
    // The dimension is 1-based and defaults to 1. For example, UBound(a, 2) on a two-dimension
    // array reads index 1, while UBound(a, 3) raises 9.
    const int64_t d = optLong(args, 1, 1);
    if (d < 1 || d > a.dims())
        raise(9);
    return size_t(d - 1);
}

// SetLocale's argument: a locale ID or tag; 0 or "" the system's (the default).
const LocaleFormats& localeOf(const Variant& v)
{
    if (v.isString()) {
        // An empty tag selects the default locale; an unknown tag raises 5.
        if (v.str().empty())
            return defaultLocale();
        if (const LocaleFormats* l = findLocale(std::string_view(v.str())))
            return *l;
        raise(5);
    }
    const int64_t id = v.toLong();
    if (id == 0)
        return defaultLocale();
    // An id that does not fit in 32 bits, or that matches no locale, raises 5.
    if (const LocaleFormats* l = id == int32_t(id) ? findLocale(int32_t(id)) : nullptr)
        return *l;
    raise(5);
}

BuiltinTable makeTable()
{
    // Keys are lower-case names, and each entry checks its own argument count.
    BuiltinTable t;
    t["isempty"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::boolean(a[0].isEmpty()); };
    t["isnull"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::boolean(a[0].isNull()); };
    t["isarray"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::boolean(a[0].isArray()); };
    t["isobject"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::boolean(a[0].isObject()); };
    t["isnumeric"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        double d;
        const Variant& v = a[0];
        // Empty counts as numeric and Date does not; a string counts only when parseNumber accepts
        // it.
        return Variant::boolean(v.isEmpty() || (v.isNumeric() && v.type != VarType::Date) ||
                                (v.isString() && parseNumber(v.str(), d)));
    };
    t["isdate"] = [](Interp&, Args& a) {
        arity(a, 1, 1);
        double d;
        return Variant::boolean(a[0].type == VarType::Date || (a[0].isString() && dates::parse(a[0].str(), d)));
    };
    t["typename"] = [](Interp&, Args& a) { return arity(a, 1, 1), Variant::string(typeName(a[0])); };
    t["vartype"] = [](Interp&, Args& a) { return arity(a, 1, 1), makeInteger(varType(a[0])); };
    // Array takes any number of arguments, including none.
    t["array"] = [](Interp&, Args& a) { return Variant::array(a); };
    t["ubound"] = [](Interp&, Args& a) {
        arity(a, 1, 2);
        const Array& arr = arrayArg(a[0]);
        return makeLong(arr.upper[dimension(a, arr)]);
    };
    t["lbound"] = [](Interp&, Args& a) {
        arity(a, 1, 2);
        const Array& arr = arrayArg(a[0]);
        return makeLong(arr.lower[dimension(a, arr)]);
    };
    t["err"] = [](Interp& in, Args& a) { return arity(a, 0, 0), Variant::object(in.err); };
    t["msgbox"] = [](Interp& in, Args& a) {
        arity(a, 1, 5);
        // A Null message is shown as the word Null instead of being converted.
        const std::string text = a[0].isNull() ? std::string("Null") : a[0].toString();
        const int buttons = int(optLong(a, 1, 0));
        const std::string title = a.size() > 2 && !a[2].isEmpty() ? a[2].toString() : "VBScript";
        // With no prompter, MsgBox answers 1.
        const int answer = in.control.prompter ? in.control.prompter->msgBox(text, buttons, title) : 1;
        return makeInteger(answer);
    };
    t["inputbox"] = [](Interp& in, Args& a) {
        arity(a, 1, 7);
        const std::string title = a.size() > 1 && !a[1].isEmpty() ? a[1].toString() : "VBScript";
        std::string value = a.size() > 2 && !a[2].isEmpty() ? a[2].toString() : std::string();
        // A missing prompter or a cancelled prompt returns an empty string. Otherwise the
        // prompter's edited value is returned, starting from the default in argument 3.
        if (!in.control.prompter || !in.control.prompter->inputBox(a[0].toString(), title, value))
            return Variant::string("");
        return Variant::string(value);
    };
    t["createobject"] = [](Interp& in, Args& a) {
        arity(a, 1, 2);
        const std::string progId = a[0].toString();
        // Objects come only from the host's factory. A missing factory, or a null result, raises
        // 429 with the ProgID.
        std::shared_ptr<Object> made = in.control.factory ? in.control.factory(progId) : nullptr;
        if (!made)
            raise(429, progId);
        return Variant::object(std::move(made));
    };
    t["scriptengine"] = [](Interp&, Args& a) { return arity(a, 0, 0), Variant::string("VBScript"); };
    t["scriptenginemajorversion"] = [](Interp&, Args& a) { return arity(a, 0, 0), makeLong(5); };
    t["scriptengineminorversion"] = [](Interp&, Args& a) { return arity(a, 0, 0), makeLong(8); };
    t["scriptenginebuildversion"] = [](Interp&, Args& a) { return arity(a, 0, 0), makeLong(18702); };
    t["getlocale"] = [](Interp& in, Args& a) { return arity(a, 0, 0), makeLong(in.locale->id); };
    t["setlocale"] = [](Interp& in, Args& a) {
        arity(a, 0, 1);
        // SetLocale returns the id in force before the change; with no argument it resets to the
        // default.
        const int32_t before = in.locale->id;
        in.locale = a.empty() ? &defaultLocale() : &localeOf(a[0]);
        setThreadLocale(in.locale);
        return makeLong(before);
    };
    t["rgb"] = [](Interp&, Args& a) {
        arity(a, 3, 3);
        int64_t rgb = 0;
        // Argument k fills bits 8k to 8k+7, with values above 255 clamped. For example, RGB(1, 2,
        // 300) = 1 + 2*256 + 255*65536 = 16712193.
        for (size_t k = 0; k < 3; ++k) {
            if (a[k].isNull())
                raise(94);
            const int64_t c = a[k].toLong();
            if (c < 0)
                raise(5);
            rgb |= std::min<int64_t>(c, 255) << (8 * k);
        }
        return makeLong(rgb);
    };
    addStringBuiltins(t);
    addMathBuiltins(t);
    addConversionBuiltins(t);
    addDateBuiltins(t);
    addFormatBuiltins(t);
    addDynamicBuiltins(t);
    // Call CByte(x): converts, then fails (458) as the result cannot be discarded.
    t[" cbyte statement"] = [](Interp& in, Args& a) -> Variant {
        // Any error the conversion itself raises comes out before the 458.
        findBuiltin("cbyte")(in, a);
        raise(458);
    };
    return t;
}

std::map<std::string, Variant> makeConstants()
{
    std::map<std::string, Variant> c;
    // These constants are made as Long, whereas the makeInteger ones are Integer.
    auto i = [](int64_t v) { return makeLong(v); };
    c["vbcrlf"] = Variant::string("\r\n");
    c["vbnewline"] = Variant::string("\r\n");
    c["vbcr"] = Variant::string("\r");
    c["vblf"] = Variant::string("\n");
    c["vbtab"] = Variant::string("\t");
    c["vbnullstring"] = Variant::string("");
    c["vbnullchar"] = Variant::string(std::string(1, '\0'));
    c["vbformfeed"] = Variant::string("\f");
    c["vbverticaltab"] = Variant::string("\v");
    c["vbtrue"] = makeInteger(-1);
    c["vbfalse"] = makeInteger(0);
    c["vbusedefault"] = makeInteger(-2);
    c["vbbinarycompare"] = makeInteger(0);
    c["vbtextcompare"] = makeInteger(1);
    c["vbobjecterror"] = i(-2147221504);
    const char* types[] = {"vbempty", "vbnull",   "vbinteger", "vblong",  "vbsingle",  "vbdouble", "vbcurrency",
                           "vbdate",  "vbstring", "vbobject",  "vberror", "vbboolean", "vbvariant"};
    // The type constants take the values 0 to 12 in this order.
    for (int k = 0; k < 13; ++k)
        c[types[k]] = makeInteger(k);
    c["vbdataobject"] = makeInteger(13);
    c["vbdecimal"] = makeInteger(14);
    c["vbbyte"] = makeInteger(17);
    c["vbarray"] = makeInteger(8192);
    const char* buttons[] = {"vbokonly",      "vbokcancel", "vbabortretryignore",
                             "vbyesnocancel", "vbyesno",    "vbretrycancel"};
    // The button sets take the values 0 to 5 in this order.
    for (int k = 0; k < 6; ++k)
        c[buttons[k]] = makeInteger(k);
    c["vbcritical"] = makeInteger(16);
    c["vbquestion"] = makeInteger(32);
    c["vbexclamation"] = makeInteger(48);
    c["vbinformation"] = makeInteger(64);
    c["vbdefaultbutton1"] = makeInteger(0);
    c["vbdefaultbutton2"] = makeInteger(256);
    c["vbdefaultbutton3"] = makeInteger(512);
    c["vbdefaultbutton4"] = makeInteger(768);
    c["vbapplicationmodal"] = makeInteger(0);
    c["vbsystemmodal"] = makeInteger(4096);
    c["vbmsgboxhelpbutton"] = i(16384);
    c["vbmsgboxsetforeground"] = i(65536);
    c["vbmsgboxright"] = i(524288);
    c["vbmsgboxrtlreading"] = i(1048576);
    c["vbdatabasecompare"] = makeInteger(2);
    c["vbusesystemdayofweek"] = makeInteger(0);
    c["vbusesystem"] = makeInteger(0);
    c["vbfirstjan1"] = makeInteger(1);
    c["vbfirstfourdays"] = makeInteger(2);
    c["vbfirstfullweek"] = makeInteger(3);
    const char* colours[] = {"vbblack", "vbred", "vbgreen", "vbyellow", "vbblue", "vbmagenta", "vbcyan", "vbwhite"};
    for (int k = 0; k < 8; ++k)
        c[colours[k]] = i((k & 1 ? 0xFF : 0) | (k & 2 ? 0xFF00 : 0) | (k & 4 ? 0xFF0000 : 0));
    const char* answers[] = {"vbok", "vbcancel", "vbabort", "vbretry", "vbignore", "vbyes", "vbno"};
    // The answer constants run from 1 to 7.
    for (int k = 0; k < 7; ++k)
        c[answers[k]] = makeInteger(k + 1);
    const char* days[] = {"vbsunday", "vbmonday", "vbtuesday", "vbwednesday", "vbthursday", "vbfriday", "vbsaturday"};
    for (int k = 0; k < 7; ++k)
        c[days[k]] = makeInteger(k + 1);
    c["vbgeneraldate"] = makeInteger(0);
    c["vblongdate"] = makeInteger(1);
    c["vbshortdate"] = makeInteger(2);
    c["vblongtime"] = makeInteger(3);
    c["vbshorttime"] = makeInteger(4);
    return c;
}

} // namespace

Builtin findBuiltin(const std::string& lower)
{
    // The table is built once, on the first lookup; an unknown name gives a null Builtin.
    static const BuiltinTable table = makeTable();
    const auto it = table.find(lower);
    return it == table.end() ? nullptr : it->second;
}

const Variant* findConstant(const std::string& lower)
{
    static const std::map<std::string, Variant> constants = makeConstants();
    // The returned pointer points into a static map, so it stays valid for the rest of the
    // program.
    const auto it = constants.find(lower);
    return it == constants.end() ? nullptr : &it->second;
}

} // namespace vbscript
