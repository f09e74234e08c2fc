// Readable text of script values for the debugger (ValueText.h).

#include "pascal/src/ValueText.h"

#include "pascal/rtl/StrRoutines.h"

namespace pascal {

namespace {

constexpr int64_t kMaxElements = 100; // longer arrays end in ", ..."

// Pascal literal form: 'it''s'#13#10
std::string quoted(std::string_view s)
{
    std::string r;
    bool open = false;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32) {
            if (open)
                r += '\'';
            open = false;
            r += '#';
            r += std::to_string(int(u));
        } else {
            if (!open)
                r += '\'';
            open = true;
            r += c == '\'' ? std::string("''") : std::string(1, c);
        }
    }
    if (open)
        r += '\'';
    return r.empty() ? "''" : r;
}

std::string ordinalText(const Type* t, int64_t i)
{
    switch (t->ord) {
    case OrdKind::Bool:
        return i ? "True" : "False";
    case OrdKind::Char: {
        char c = char(i);
        if (static_cast<unsigned char>(c) < 32)
            return quoted(std::string_view(&c, 1));
        return c == '\'' ? "''''" : std::string("'") + c + "'";
    }
    case OrdKind::Enum:
        if (i >= 0 && size_t(i) < t->enumNames.size())
            return t->enumNames[size_t(i)];
        return std::to_string(i);
    default:
        return std::to_string(i);
    }
}

std::string elements(const Type* elem, Block* b, int64_t count)
{
    std::string r = "(";
    for (int64_t k = 0; k < count; ++k) {
        if (k)
            r += ", ";
        if (k == kMaxElements) {
            r += "...";
            break;
        }
        r += valueText(elem, b->v()[k]);
    }
    return r + ")";
}

} // namespace

std::string valueText(const Type* t, const Value& v)
{
    if (!t)
        return "?";
    switch (t->kind) {
    case TypeKind::Ordinal:
        return ordinalText(t, v.i);
    case TypeKind::Real:
        return rtl::FloatToStr(v.d, t->isSingle ? 7 : 15);
    case TypeKind::String:
        return v.p ? quoted(strView(v.p)) : "''";
    case TypeKind::Record: {
        auto* b = static_cast<Block*>(v.p);
        std::string r = "(";
        for (size_t k = 0; k < t->fields.size(); ++k) {
            if (k)
                r += "; ";
            const Field& f = t->fields[k];
            r += f.name + ": " + (b ? valueText(f.type, b->v()[f.slot]) : "?");
        }
        return r + ")";
    }
    case TypeKind::StaticArray:
    case TypeKind::DynArray:
    case TypeKind::OpenArray: {
        auto* b = static_cast<Block*>(v.p);
        if (!b)
            return "()";
        return elements(t->elem, b, b->count);
    }
    case TypeKind::Set: {
        std::string r = "[";
        bool first = true;
        for (int64_t e = 0; e < 256; ++e)
            if (setHas(v.p, e)) {
                if (!first)
                    r += ", ";
                first = false;
                r += t->elem ? ordinalText(t->elem, e) : std::to_string(e);
            }
        return r + "]";
    }
    case TypeKind::Class: {
        auto* box = static_cast<ObjBox*>(v.p);
        if (!box)
            return "nil";
        if (!box->inst)
            return "(freed " + (box->cls ? box->cls->name : std::string("object")) + ")";
        return "(" + (box->cls ? box->cls->name : std::string("object")) + " instance)";
    }
    case TypeKind::Nil:
        return "nil";
    default:
        return "?";
    }
}

} // namespace pascal
