// The standard classes: TObject, Exception and its kin, TStrings and
// TStringList.

#include "pascal/src/EngineImpl.h"

#include "pascal/Strings.h"
#include "pascal/rtl/RtlError.h"
#include "pascal/rtl/StringList.h"

#include <algorithm>
#include <filesystem>

namespace pascal {

namespace {

// TStringList over the runtime library's list. What its strings take counts
// against the engine's memory limit; a change that may add much is counted
// before it is made.
class StringListObject : public Strings {
public:
    // Gives back every byte still charged for this list to the engine's heap account.
    ~StringListObject() override { creditHeap(held_); }
    // Public so that methods only TStringList has can reach it through slist.
    rtl::StringList list;
    int Count() const override { return list.Count(); }
    std::string Get(int i) const override { return list.Get(i); }
    void Put(int i, const std::string& s) override
    {
        // The old item's bytes are returned before the new item is charged.
        release(itemBytes(list.Get(i)));
        counted(itemBytes(s), [&] { list.Put(i, s); });
    }
    void Insert(int i, const std::string& s) override
    {
        counted(itemBytes(s), [&] { list.Insert(i, s); });
    }
    void Delete(int i) override
    {
        // What a delete or clear frees is known only from the list's contents, so the charge is
        // recounted.
        list.Delete(i);
        recount();
    }
    void Clear() override
    {
        list.Clear();
        recount();
    }
    int Add(const std::string& s) override
    {
        int at = 0;
        const int before = list.Count();
        // counted returns false only for small changes to lists of 64 or more items. If the count
        // did not grow then, the duplicate's charge is returned by hand. After a recount, held_ is
        // already exact.
        if (!counted(itemBytes(s), [&] { at = list.Add(s); }) && list.Count() == before)
            release(itemBytes(s)); // an ignored duplicate
        return at;
    }
    std::string GetText() const override { return list.GetText(); }
    void SetText(std::string_view t) override
    {
        counted(textBytes(t), [&] { list.SetText(t); });
    }
    std::string GetCommaText() const override { return list.GetCommaText(); }
    void SetCommaText(std::string_view t) override
    {
        counted(textBytes(t), [&] { list.SetCommaText(t); });
    }
    int IndexOf(std::string_view s) const override { return list.IndexOf(s); }
    std::string Names(int i) const override { return list.Names(i); }
    std::string GetValue(std::string_view n) const override { return list.GetValue(n); }
    void SetValue(std::string_view n, std::string_view v) override
    {
        // Charges one item plus the name and the value, and one extra byte.
        counted(kItemBytes + int64_t(n.size() + v.size()) + 1, [&] { list.SetValue(n, v); });
    }
    void LoadFromFile(const std::string& p) override
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(p, ec);
        // the text read and the lines made of it
        const int64_t need = ec ? 0 : int64_t(size) * 2;
        counted(need, [&] { list.LoadFromFile(p); });
    }
    void SaveToFile(const std::string& p) const override { list.SaveToFile(p); }

private:
    // Per-item overhead is the size of a std::string object, so itemBytes("abc") is that size plus
    // 3.
    static constexpr int64_t kItemBytes = int64_t(sizeof(std::string));
    static int64_t itemBytes(const std::string& s) { return kItemBytes + int64_t(s.size()); }
    // Text length plus one item per line, so "a\nb" costs 3 bytes plus two items.
    static int64_t textBytes(std::string_view t)
    {
        return int64_t(t.size()) + kItemBytes * (int64_t(std::count(t.begin(), t.end(), '\n')) + 1);
    }
    // Charges need (throwing over the limit) for the change; after a large
    // change or on a short list it counts what the list really holds (true).
    template <class F> bool counted(int64_t need, F&& change)
    {
        // Charging first means an over-limit change throws before the list is touched.
        chargeHeap(need);
        held_ += need;
        try {
            change();
        } catch (...) {
            // A change that throws partway leaves held_ matched to what the list really holds
            // before the rethrow.
            recount();
            throw;
        }
        // Small changes to long lists keep the estimate, which avoids a full pass over the items
        // on every call.
        if (list.Count() >= 64 && need <= 4096)
            return false;
        recount();
        return true;
    }
    void release(int64_t bytes)
    {
        // Never credits more than is held, so held_ cannot go below zero.
        bytes = std::min(bytes, held_);
        held_ -= bytes;
        creditHeap(bytes);
    }
    void recount()
    {
        // Returns the whole old charge, then charges the exact total of the current items.
        int64_t bytes = 0;
        for (const std::string& s : list.Items())
            bytes += itemBytes(s);
        creditHeap(held_);
        held_ = bytes;
        chargeHeap(bytes, true);
    }
    // Bytes charged to the heap account for this list right now.
    int64_t held_ = 0;
};

// List errors are EStringListError in scripts.
template <class F> auto listErrors(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const rtl::RtlError& e) {
        // The runtime message is kept as the script exception's text.
        throw ScriptRaise(ErrClass::List, e.what());
    }
}

// Gives the receiver as Strings, or throws a runtime_error when the receiver is not one.
Strings& strs(NativeCall& c)
{
    auto* s = c.selfAs<Strings>();
    if (!s)
        throw std::runtime_error("Invalid object");
    return *s;
}
// Like strs, but it requires the memory-counted TStringList.
StringListObject& slist(NativeCall& c)
{
    auto* s = c.selfAs<StringListObject>();
    if (!s)
        throw std::runtime_error("Invalid object");
    return *s;
}

// Deletes the instance only when the box owns it. Clearing inst first means a second Free finds
// nothing to delete.
void biFree(VM&, Value* a)
{
    auto* b = static_cast<ObjBox*>(a[1].p);
    if (b && b->inst && b->owned) {
        Object* o = b->inst;
        b->inst = nullptr;
        delete o;
    }
}
void biClassName(VM&, Value* a)
{
    auto* b = static_cast<ObjBox*>(a[1].p);
    // A box without a class reports an empty name.
    setResultStr(a[0], b && b->cls ? b->cls->name : std::string());
}

// Parses decl against the outer scopes and appends it under the lowercase name, so overloads
// collect in one list.
void addFast(const OuterScopes& outer, ClassInfo& cls, const char* decl, FastNative fn)
{
    auto n = std::make_unique<NativeEntry>();
    n->sig = Compiler::parseDeclaration(decl, outer);
    n->fast = fn;
    n->isMethod = true;
    cls.methods[lower(n->sig.name)].push_back(std::move(n));
}

ClassInfo& infoOf(const OuterScopes& outer, const char* name)
{
    // Looks the class up in the system scope by lowercase name. The class must already be
    // registered there, and the const_cast lets its method tables be filled in.
    return *const_cast<ClassInfo*>(outer.system->at(lower(name)).type->cls);
}

} // namespace

// Registers TObject first, since every other class here descends from it. The exception classes
// follow, then TStrings and TStringList, and their class records are stored in out.
void registerStdClasses(Engine& e, const OuterScopes& outer, StdClasses& out)
{
    e.RegisterClass("TObject", "");
    ClassInfo& tobj = infoOf(outer, "TObject");
    // The TObject constructor is built by hand, with its result type set to TObject's own type.
    tobj.ctors["create"] = [&] {
        auto c = std::make_unique<NativeEntry>();
        c->sig = Compiler::parseDeclaration("constructor Create;", outer);
        c->sig.result = tobj.type;
        c->isConstructor = true;
        c->host = [](NativeCall& call) { call.returnObject(new Object, true); };
        return c;
    }();
    addFast(outer, tobj, "procedure Free;", biFree);
    addFast(outer, tobj, "function ClassName: string;", biClassName);
    out.tobject = &tobj;

    e.RegisterClass("Exception", "TObject")
        .constructor("constructor Create(const Msg: string);",
                     [](NativeCall& c) { c.returnObject(new ExceptionObject(c.str(0)), true); })
        .property(
            "property Message: string;",
            [](NativeCall& c) {
                // Message reads as empty, and writes are ignored, when the receiver is not an
                // ExceptionObject.
                c.returnStr(c.selfAs<ExceptionObject>() ? c.selfAs<ExceptionObject>()->message : std::string());
            },
            [](NativeCall& c) {
                if (auto* x = c.selfAs<ExceptionObject>())
                    x->message = c.str(0);
            });
    out.exception = &infoOf(outer, "Exception");
    // EDivByZero sits under EMathError, so handlers for EMathError also catch it.
    e.RegisterClass("EConvertError", "Exception");
    e.RegisterClass("EMathError", "Exception");
    e.RegisterClass("EDivByZero", "EMathError");
    e.RegisterClass("ERangeError", "Exception");
    e.RegisterClass("EStringListError", "Exception");
    out.convertError = &infoOf(outer, "EConvertError");
    out.divByZero = &infoOf(outer, "EDivByZero");
    out.rangeError = &infoOf(outer, "ERangeError");
    out.listError = &infoOf(outer, "EStringListError");

    // These calls go through the Strings interface. Only Add, Insert, Delete, Strings[] and
    // Names[] turn list errors into EStringListError.
    e.RegisterClass("TStrings", "TObject")
        .method("function Add(const S: string): Integer;",
                [](NativeCall& c) { c.returnInteger(listErrors([&] { return strs(c).Add(c.str(0)); })); })
        .method("procedure Insert(Index: Integer; const S: string);",
                [](NativeCall& c) { listErrors([&] { strs(c).Insert(int(c.integer(0)), c.str(1)); }); })
        .method("procedure Delete(Index: Integer);",
                [](NativeCall& c) { listErrors([&] { strs(c).Delete(int(c.integer(0))); }); })
        .method("procedure Clear;", [](NativeCall& c) { strs(c).Clear(); })
        .method("function IndexOf(const S: string): Integer;",
                [](NativeCall& c) { c.returnInteger(strs(c).IndexOf(c.str(0))); })
        .method("procedure LoadFromFile(const FileName: string);",
                [](NativeCall& c) { strs(c).LoadFromFile(c.str(0)); })
        .method("procedure SaveToFile(const FileName: string);", [](NativeCall& c) { strs(c).SaveToFile(c.str(0)); })
        .property("property Count: Integer;", [](NativeCall& c) { c.returnInteger(strs(c).Count()); })
        .property(
            "property Strings[Index: Integer]: string; default;",
            [](NativeCall& c) { c.returnStr(listErrors([&] { return strs(c).Get(int(c.integer(0))); })); },
            [](NativeCall& c) { listErrors([&] { strs(c).Put(int(c.integer(0)), c.str(1)); }); })
        .property(
            "property Text: string;", [](NativeCall& c) { c.returnStr(strs(c).GetText()); },
            [](NativeCall& c) { strs(c).SetText(c.str(0)); })
        .property(
            "property CommaText: string;", [](NativeCall& c) { c.returnStr(strs(c).GetCommaText()); },
            [](NativeCall& c) { strs(c).SetCommaText(c.str(0)); })
        .property("property Names[Index: Integer]: string;",
                  [](NativeCall& c) { c.returnStr(listErrors([&] { return strs(c).Names(int(c.integer(0))); })); })
        .property(
            "property Values[const Name: string]: string;",
            [](NativeCall& c) { c.returnStr(strs(c).GetValue(c.str(0))); },
            [](NativeCall& c) { strs(c).SetValue(c.str(0), c.str(1)); });

    // Sort, Find, Sorted and CaseSensitive work on the runtime list directly rather than through
    // the counted wrappers.
    e.RegisterClass("TStringList", "TStrings")
        .constructor("constructor Create;", [](NativeCall& c) { c.returnObject(new StringListObject, true); })
        .method("procedure Sort;", [](NativeCall& c) { slist(c).list.Sort(); })
        .method("function Find(const S: string; var Index: Integer): Boolean;",
                [](NativeCall& c) {
                    int idx = 0;
                    bool found = slist(c).list.Find(c.str(0), idx);
                    // The index is written to the var parameter whether or not the string was
                    // found.
                    c.setInteger(1, idx);
                    c.returnBoolean(found);
                })
        .property(
            "property Sorted: Boolean;", [](NativeCall& c) { c.returnBoolean(slist(c).list.Sorted()); },
            [](NativeCall& c) { slist(c).list.SetSorted(c.boolean(0)); })
        .property(
            "property CaseSensitive: Boolean;", [](NativeCall& c) { c.returnBoolean(slist(c).list.CaseSensitive()); },
            [](NativeCall& c) { slist(c).list.SetCaseSensitive(c.boolean(0)); });
}

} // namespace pascal
