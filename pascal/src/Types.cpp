// Static types: the type pool, record and array layouts, member lookups of
// classes, and the release of a program's constants.

#include "pascal/src/Bytecode.h"

#include <cctype>

namespace pascal {

// Lowercases byte by byte with std::tolower; the cast to unsigned char keeps bytes above 127 from
// reaching tolower as negative values.
std::string lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Linear search comparing each field name lowercased; lowerName must already be lowercase, because
// only the field side is lowered, so "Foo" never matches. With duplicate names the first field
// wins.
const Field* Type::field(const std::string& lowerName) const
{
    for (const Field& f : fields)
        if (lower(f.name) == lowerName)
            return &f;
    return nullptr;
}

// A null type prints as "untyped" and an anonymous one as "type".
std::string typeName(const Type* t)
{
    if (!t)
        return "untyped";
    if (!t->name.empty())
        return t->name;
    return "type";
}

// types_ is a deque of unique_ptr, so the returned pointer stays valid while more types are added,
// for as long as the pool lives.
Type* TypePool::add(std::unique_ptr<Type> t)
{
    types_.push_back(std::move(t));
    return types_.back().get();
}

Type* TypePool::make(TypeKind k, std::string name)
{
    auto t = std::make_unique<Type>();
    t->kind = k;
    t->name = std::move(name);
    return add(std::move(t));
}

BlockType* TypePool::addBlockType(std::unique_ptr<BlockType> bt)
{
    blocks_.push_back(std::move(bt));
    return blocks_.back().get();
}

// Only records and static arrays carry a prebuilt block as an element's initial content; every
// other kind, dynamic arrays included, starts empty. The element type must already be laid out, or
// null is returned.
static const BlockType* initOf(const Type* t)
{
    return (t->kind == TypeKind::Record || t->kind == TypeKind::StaticArray) ? t->bt : nullptr;
}

// Records get one slot per field, each flagged managed or not and given its field type's initial
// block. A static array [5..9] gets lo 5 and count 9 - 5 + 1 = 5. Dynamic arrays get no count
// here, their length comes at run time. Sets share kSetType; other kinds leave bt unchanged.
void TypePool::layout(Type* t)
{
    auto bt = std::make_unique<BlockType>();
    switch (t->kind) {
    case TypeKind::Record:
        bt->cow = true;
        bt->count = int64_t(t->fields.size());
        for (const Field& f : t->fields) {
            bt->slotManaged.push_back(f.type->managed());
            bt->slotInit.push_back(initOf(f.type));
        }
        break;
    case TypeKind::StaticArray:
        bt->cow = true;
        bt->isArray = true;
        bt->lo = int32_t(t->lo);
        bt->count = t->hi - t->lo + 1;
        bt->elemManaged = t->elem->managed();
        bt->elemInit = initOf(t->elem);
        break;
    case TypeKind::DynArray:
        bt->cow = false;
        bt->isArray = true;
        bt->elemManaged = t->elem->managed();
        bt->elemInit = initOf(t->elem);
        break;
    case TypeKind::Set:
        t->bt = &kSetType;
        return;
    default:
        return;
    }
    t->bt = addBlockType(std::move(bt));
}

// Walks from this class up the parent chain, so an entry in a subclass hides the parent's; the
// vector returned holds the overloads of that name in the nearest class that has any.
const std::vector<std::unique_ptr<NativeEntry>>* ClassInfo::findMethod(const std::string& l) const
{
    for (const ClassInfo* c = this; c; c = c->parent) {
        auto it = c->methods.find(l);
        if (it != c->methods.end())
            return &it->second;
    }
    return nullptr;
}

const PropInfo* ClassInfo::findProp(const std::string& l) const
{
    for (const ClassInfo* c = this; c; c = c->parent) {
        auto it = c->props.find(l);
        if (it != c->props.end())
            return it->second.get();
    }
    return nullptr;
}

const NativeEntry* ClassInfo::findCtor(const std::string& l) const
{
    for (const ClassInfo* c = this; c; c = c->parent) {
        auto it = c->ctors.find(l);
        if (it != c->ctors.end())
            return it->second.get();
    }
    return nullptr;
}

// The nearest class in the chain that names a default property wins.
const PropInfo* ClassInfo::findDefault() const
{
    for (const ClassInfo* c = this; c; c = c->parent)
        if (c->defaultProp)
            return c->defaultProp;
    return nullptr;
}

// Only constants flagged in constManaged hold a reference to drop; constManaged must be at least
// as long as consts.
Program::~Program()
{
    for (size_t i = 0; i < consts.size(); ++i)
        if (constManaged[i])
            decRef(consts[i].p);
}

} // namespace pascal
