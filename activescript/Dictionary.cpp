#include "activescript/Dictionary.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace activescript {

namespace {

using vbscript::Args;
using vbscript::raise;
using vbscript::sameName;
using vbscript::Variant;
using vbscript::VarType;

// Decodes one UTF-8 sequence at s[i] (a stray byte stands for itself).
char32_t decode(const std::string& s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i++]);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
    while (more-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

// Lower case of the letters of the Latin, Greek and Cyrillic alphabets.
char32_t foldCase(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    return c;
}

class Dictionary final : public vbscript::Object {
public:
    std::string typeName() const override { return "Dictionary"; }

    bool call(std::string_view name, Args& args, Variant& result) override
    {
        if (name.empty() || sameName(name, "Item")) {
            count(args, 1, 1);
            result = entries_[slot(args[0], true)].item;
        } else if (sameName(name, "Add")) {
            count(args, 2, 2);
            const std::string k = hashKey(args[0]);
            if (index_.count(k))
                raise(457);
            add(k, args[0], args[1]);
        } else if (sameName(name, "Exists")) {
            count(args, 1, 1);
            result = Variant::boolean(index_.count(hashKey(args[0])) > 0);
        } else if (sameName(name, "Keys") || sameName(name, "Items")) {
            count(args, 0, 0);
            const bool keys = sameName(name, "Keys");
            std::vector<Variant> list;
            list.reserve(index_.size());
            for (const Entry& e : entries_)
                if (e.alive)
                    list.push_back(keys ? e.key : e.item);
            result = Variant::array(std::move(list));
        } else if (sameName(name, "Remove")) {
            count(args, 1, 1);
            const auto it = index_.find(hashKey(args[0]));
            if (it == index_.end())
                raise(32811);
            entries_[it->second] = Entry {};
            index_.erase(it);
            compact();
        } else if (sameName(name, "RemoveAll")) {
            count(args, 0, 0);
            entries_.clear();
            index_.clear();
        } else if (sameName(name, "Count")) {
            count(args, 0, 0);
            result = Variant::longValue(int64_t(index_.size()));
        } else if (sameName(name, "CompareMode")) {
            count(args, 0, 0);
            result = Variant::longValue(compareMode_);
        } else if (sameName(name, "HashVal")) {
            count(args, 1, 1);
            const std::string k = hashKey(args[0]);
            result = Variant::longValue(int64_t(std::hash<std::string> {}(k) % 1201));
        } else
            return false;
        return true;
    }

    bool put(std::string_view name, Args& args, const Variant& value) override
    {
        if (name.empty() || sameName(name, "Item")) {
            count(args, 1, 1);
            entries_[slot(args[0], true)].item = value;
        } else if (sameName(name, "Key")) {
            count(args, 1, 1);
            const auto it = index_.find(hashKey(args[0]));
            if (it == index_.end())
                raise(32811);
            const std::string renamed = hashKey(value);
            if (renamed != it->first && index_.count(renamed))
                raise(457);
            const size_t at = it->second;
            index_.erase(it);
            index_[renamed] = at;
            entries_[at].key = value;
        } else if (sameName(name, "CompareMode")) {
            count(args, 0, 0);
            const int64_t mode = value.toLong();
            if (mode < 0 || !index_.empty())
                raise(5);
            compareMode_ = mode;
        } else
            return false;
        return true;
    }

    bool isMethod(std::string_view name) const override
    {
        for (const char* m : {"Item", "Add", "Exists", "Keys", "Items", "Remove", "RemoveAll", "HashVal"})
            if (sameName(name, m))
                return true;
        return false;
    }

    bool items(std::vector<Variant>& out) override
    {
        out.clear();
        for (const Entry& e : entries_)
            if (e.alive)
                out.push_back(e.key);
        return true;
    }

private:
    struct Entry {
        Variant key, item;
        bool alive = false;
    };

    static void count(const Args& args, size_t min, size_t max)
    {
        if (args.size() < min || args.size() > max)
            raise(450);
    }

    // Keys are equal when they are the same string (in the compare mode), the
    // same number whatever its numeric subtype, the same object, or both Empty,
    // both Null or the same Boolean.
    std::string hashKey(const Variant& key) const
    {
        std::string k;
        switch (key.type) {
        case VarType::String:
            if (compareMode_ == 0)
                return "s" + key.str();
            k = "t";
            for (size_t i = 0; i < key.str().size();) {
                const char32_t c = foldCase(decode(key.str(), i));
                k.append(reinterpret_cast<const char*>(&c), sizeof c);
            }
            return k;
        case VarType::Empty:
            return "e";
        case VarType::Null:
            return "z";
        case VarType::Boolean:
            return key.i ? "b1" : "b0";
        case VarType::Object: {
            const vbscript::Object* p = key.obj().get();
            k = "o";
            k.append(reinterpret_cast<const char*>(&p), sizeof p);
            return k;
        }
        case VarType::Array:
            raise(5);
        default: {
            double d = key.toDouble();
            if (d == 0)
                d = 0; // -0 and 0 are one key
            k = "n";
            k.append(reinterpret_cast<const char*>(&d), sizeof d);
            return k;
        }
        }
    }

    size_t add(const std::string& k, const Variant& key, const Variant& item)
    {
        entries_.push_back({key, item, true});
        index_[k] = entries_.size() - 1;
        return entries_.size() - 1;
    }

    // The entry of key; a missing key is added with an Empty item.
    size_t slot(const Variant& key, bool create)
    {
        const std::string k = hashKey(key);
        const auto it = index_.find(k);
        if (it != index_.end())
            return it->second;
        if (!create)
            raise(32811);
        return add(k, key, Variant());
    }

    // Removed entries leave holes; once they are half of the list it is packed.
    void compact()
    {
        if (entries_.size() < 16 || index_.size() * 2 > entries_.size())
            return;
        std::vector<Entry> kept;
        kept.reserve(index_.size());
        for (Entry& e : entries_)
            if (e.alive)
                kept.push_back(std::move(e));
        entries_ = std::move(kept);
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i)
            index_[hashKey(entries_[i].key)] = i;
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
    int64_t compareMode_ = 0;
};

} // namespace

std::shared_ptr<vbscript::Object> createDictionary()
{
    return std::make_shared<Dictionary>();
}

} // namespace activescript
