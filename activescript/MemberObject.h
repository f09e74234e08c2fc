// A host object described by a table of members, looked up case-insensitively:
// the shape every object the scripts of the script host reach is built on.
#pragma once

#include "vbscript/Object.h"

#include <functional>
#include <map>
#include <string>

namespace activescript {

using vbscript::Args;
using vbscript::Variant;

class MemberObject : public vbscript::Object {
public:
    explicit MemberObject(std::string typeName) : typeName_(std::move(typeName)) { }
    std::string typeName() const override { return typeName_; }
    bool call(std::string_view name, Args& args, Variant& result) override;
    bool put(std::string_view name, Args& args, const Variant& value) override;
    bool isMethod(std::string_view name) const override;
    bool items(std::vector<Variant>& out) override;

    // Building the table (host objects fill it in their constructors).
    using Getter = std::function<Variant(Args&)>;
    using Setter = std::function<void(Args&, const Variant&)>;
    void method(const std::string& name, Getter fn);
    // A property read with arguments applies them to its value (its default member
    // or element) unless the property itself is indexed.
    void property(const std::string& name, Getter get, Setter set = {}, bool indexed = false);
    // The member used for obj(...) and for the object's value ("" in call()).
    void defaultMember(const std::string& name) { default_ = name; }
    // The items a For Each visits; none: not a collection.
    std::function<std::vector<Variant>()> enumerate;

private:
    struct Member {
        bool isMethod = false;
        bool indexed = false;
        Getter get;
        Setter set;
    };
    const Member* find(std::string_view name) const;
    std::string typeName_;
    std::string default_;
    std::map<std::string, Member> members_;
};

// Argument helpers: the count check and optional arguments.
void requireArgs(const Args& args, size_t min, size_t max);
std::string strArg(const Args& args, size_t i, const std::string& fallback = {});
int64_t intArg(const Args& args, size_t i, int64_t fallback = 0);
bool boolArg(const Args& args, size_t i, bool fallback = false);

} // namespace activescript
