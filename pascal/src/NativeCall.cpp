// NativeCall: a host routine's view of its arguments, var parameters and
// result in the VM's slots.

#include "pascal/src/EngineImpl.h"

#include "pascal/rtl/StrRoutines.h"

#include <stdexcept>

namespace pascal {

// Keeps references to the VM, the call's slots and the routine's entry; it copies none of them.
NativeCall::NativeCall(VM& vm, Value* slots, const NativeEntry& entry) : vm_(vm), slots_(slots), entry_(entry) { }

int NativeCall::count() const
{
    return int(entry_.sig.params.size());
}

Value* NativeCall::slot(int i) const
{
    if (i < 0 || i >= count())
        throw std::out_of_range("parameter index out of range");
    // Slot 0 is the result and slot 1 is self for methods, then the parameters follow. For
    // example, parameter 0 is slots_[2] in a method and slots_[1] in a plain routine. A
    // by-reference parameter holds a pointer to the caller's slot, which is returned instead.
    Value* v = &slots_[1 + (entry_.isMethod ? 1 : 0) + i];
    return entry_.sig.params[size_t(i)].byRef() ? v->ref : v;
}

// Accessors convert between the simple kinds instead of misreading a slot.
std::string NativeCall::str(int i) const
{
    // Converts by declared type. Booleans give "True" or "False", chars one character, other
    // ordinals decimal and reals FloatToStr. Booleans and chars are tested before the general
    // ordinal case.
    const Value* v = slot(i);
    Type* t = entry_.sig.params[size_t(i)].type;
    if (t->isString())
        return toStd(v->p);
    if (t->isBool())
        return v->i ? "True" : "False";
    if (t->isChar())
        return std::string(1, char(v->i));
    if (t->isOrdinal())
        return std::to_string(v->i);
    if (t->isReal())
        return rtl::FloatToStr(v->d);
    throw std::logic_error("parameter " + std::to_string(i) + " is not a simple value");
}
static void requireScalar(const NativeEntry& e, int i)
{
    // Only ordinal and real parameters pass; any other type throws logic_error.
    Type* t = e.sig.params[size_t(i)].type;
    if (!t->isOrdinal() && !t->isReal())
        throw std::logic_error("parameter " + std::to_string(i) + " is not a number");
}
int64_t NativeCall::integer(int i) const
{
    // A real is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2.
    requireScalar(entry_, i);
    const Value* v = slot(i);
    return entry_.sig.params[size_t(i)].type->isReal() ? int64_t(v->d) : v->i;
}
bool NativeCall::boolean(int i) const
{
    requireScalar(entry_, i);
    const Value* v = slot(i);
    // Any nonzero value, integer or real, reads as true.
    return entry_.sig.params[size_t(i)].type->isReal() ? v->d != 0 : v->i != 0;
}
double NativeCall::real(int i) const
{
    requireScalar(entry_, i);
    const Value* v = slot(i);
    return entry_.sig.params[size_t(i)].type->isReal() ? v->d : double(v->i);
}
Object* NativeCall::object(int i) const
{
    // A nil argument gives nullptr, not an error.
    if (entry_.sig.params[size_t(i)].type->kind != TypeKind::Class)
        throw std::logic_error("parameter " + std::to_string(i) + " is not an object");
    auto* b = static_cast<ObjBox*>(slot(i)->p);
    return b ? b->inst : nullptr;
}

void NativeCall::setStr(int i, std::string_view v)
{
    if (!entry_.sig.params[size_t(i)].type->isString())
        throw std::logic_error("parameter " + std::to_string(i) + " is not a string");
    // Writes through slot, so for a var parameter the caller's variable changes.
    setResultStr(*slot(i), v);
}
void NativeCall::setInteger(int i, int64_t v)
{
    requireScalar(entry_, i);
    Type* t = entry_.sig.params[size_t(i)].type;
    if (t->isReal()) {
        slot(i)->d = double(v);
        return;
    }
    // The value is cut to the declared ordinal width: 300 into U8 stores 44, and -1 into U16
    // stores 65535. Enums are kept as signed 32-bit. Other kinds are stored unchanged.
    int64_t w = v;
    switch (t->ord) {
    case OrdKind::S8:
        w = int8_t(v);
        break;
    case OrdKind::U8:
        w = uint8_t(v);
        break;
    case OrdKind::S16:
        w = int16_t(v);
        break;
    case OrdKind::U16:
        w = uint16_t(v);
        break;
    case OrdKind::S32:
    case OrdKind::Enum:
        w = int32_t(v);
        break;
    case OrdKind::U32:
        w = uint32_t(v);
        break;
    default:
        break;
    }
    slot(i)->i = w;
}
void NativeCall::setBoolean(int i, bool v)
{
    requireScalar(entry_, i);
    slot(i)->i = v;
}
void NativeCall::setReal(int i, double v)
{
    requireScalar(entry_, i);
    if (entry_.sig.params[size_t(i)].type->isReal())
        slot(i)->d = v;
    else
        slot(i)->i = int64_t(v);
}
// Results of another kind than declared are converted or refused.
void NativeCall::returnStr(std::string_view v)
{
    Type* t = entry_.sig.result;
    if (!t || !t->isString())
        throw std::logic_error(entry_.sig.name + " does not return a string");
    // The string goes into slot 0, the result.
    setResultStr(slots_[0], v);
}
void NativeCall::returnInteger(int64_t v)
{
    Type* t = entry_.sig.result;
    if (!t || (!t->isOrdinal() && !t->isReal()))
        throw std::logic_error(entry_.sig.name + " does not return a number");
    if (t->isReal())
        slots_[0].d = double(v);
    else
        slots_[0].i = t->ord == OrdKind::S32 ? int32_t(v) : t->isBool() ? (v != 0) : v;
}
void NativeCall::returnBoolean(bool v)
{
    Type* t = entry_.sig.result;
    // Any ordinal result type is accepted, not only Boolean.
    if (!t || !t->isOrdinal())
        throw std::logic_error(entry_.sig.name + " does not return a boolean");
    slots_[0].i = v;
}
void NativeCall::returnReal(double v)
{
    Type* t = entry_.sig.result;
    if (!t || (!t->isOrdinal() && !t->isReal()))
        throw std::logic_error(entry_.sig.name + " does not return a number");
    if (t->isReal())
        slots_[0].d = v;
    else
        slots_[0].i = int64_t(v);
}
void NativeCall::returnObject(Object* obj, bool owned)
{
    // An owned object is deleted when the result type refuses it or the box cannot be charged, so
    // the call never leaves it without an owner. A null obj stores nil.
    Type* t = entry_.sig.result;
    if (!t || t->kind != TypeKind::Class) {
        if (owned)
            delete obj;
        throw std::logic_error(entry_.sig.name + " does not return an object");
    }
    ObjBox* box = nullptr;
    if (obj) {
        // The box takes the declared result's class, or the VM's TObject class when the result
        // type names none.
        const ClassInfo* cls =
            entry_.sig.result && entry_.sig.result->cls ? entry_.sig.result->cls : vm_.classes.tobject;
        try {
            box = newObjBox(obj, cls, owned);
        } catch (...) {
            if (owned)
                delete obj;
            throw;
        }
    }
    // The previous result is released only after the new box is stored.
    RcObj* old = slots_[0].p;
    slots_[0].p = box;
    decRef(old);
}
Object* NativeCall::self() const
{
    // Gives nullptr for a plain routine or when self is nil.
    if (!entry_.isMethod)
        return nullptr;
    auto* b = static_cast<ObjBox*>(slots_[1].p);
    return b ? b->inst : nullptr;
}
Engine& NativeCall::engine() const
{
    return vm_.engine;
}

} // namespace pascal
