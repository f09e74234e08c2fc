#pragma once

// TStrings as scripts see it. The engine's TStringList implements it; a host
// exposes its own line containers (a memo's Lines) by implementing it too.

#include "pascal/Object.h"

#include <string>
#include <string_view>

namespace pascal {

class Strings : public Object {
public:
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    virtual int Add(const std::string& s);
    virtual std::string GetText() const;
    virtual void SetText(std::string_view text);
    virtual std::string GetCommaText() const;
    virtual void SetCommaText(std::string_view text);
    virtual int IndexOf(std::string_view s) const;
    virtual std::string Names(int index) const;
    virtual std::string GetValue(std::string_view name) const;
    virtual void SetValue(std::string_view name, std::string_view value);
    virtual void LoadFromFile(const std::string& path);
    virtual void SaveToFile(const std::string& path) const;
};

} // namespace pascal
