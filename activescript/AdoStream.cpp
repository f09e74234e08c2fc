// ADODB.Stream: bytes in memory, read and written as binary or as text in a
// charset (iconv), loaded from and saved to files. Position and Size count
// bytes; a text stream in Unicode or UTF-8 starts with its byte-order mark.

#include "activescript/Charset.h"
#include "activescript/CommonObjects.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace activescript {

namespace {

using vbscript::sameName;

constexpr uint32_t kArguments = 0x800A0BB9;
constexpr uint32_t kCannotOpen = 0x800A0BBA;
constexpr uint32_t kWriteFailed = 0x800A0BBC;
constexpr uint32_t kNotAllowed = 0x800A0C93;
constexpr uint32_t kClosed = 0x800A0E78;

[[noreturn]] void fail(uint32_t hresult)
{
    switch (hresult) {
    case kArguments:
        raiseHresult(hresult,
                     "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one "
                     "another.",
                     "ADODB.Stream");
    case kCannotOpen:
        raiseHresult(hresult, "File could not be opened.", "ADODB.Stream");
    case kWriteFailed:
        raiseHresult(hresult, "Write to file failed.", "ADODB.Stream");
    case kClosed:
        raiseHresult(hresult, "Operation is not allowed when the object is closed.", "ADODB.Stream");
    default:
        raiseHresult(kNotAllowed, "Operation is not allowed in this context.", "ADODB.Stream");
    }
}

// The length in bytes of the first n characters of UTF-8 text (all when fewer).
size_t utf8Prefix(const std::string& text, int64_t n)
{
    size_t end = 0;
    for (int64_t k = 0; k < n && end < text.size(); ++k)
        do
            ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    return end;
}

class AdoStream : public MemberObject {
public:
    AdoStream() : MemberObject("Stream") { members(); }

    // The bytes from the position on (what send(stream) and load(stream) take).
    std::string rest() const { return open_ ? data_.substr(std::min(pos_, data_.size())) : std::string(); }

private:
    void requireOpen() const
    {
        if (!open_)
            fail(kClosed);
    }

    bool text() const { return type_ == 2; }

    std::string separator() const { return lineSeparator_ == 10 ? "\n" : lineSeparator_ == 13 ? "\r" : "\r\n"; }

    void write(const std::string& bytes)
    {
        if (pos_ + bytes.size() > data_.size())
            data_.resize(pos_ + bytes.size());
        data_.replace(pos_, bytes.size(), bytes);
        pos_ += bytes.size();
    }

    // At the start, a byte-order mark of the charset is passed over.
    void skipMark()
    {
        const std::string mark = byteOrderMark(charset_);
        if (pos_ == 0 && !mark.empty() && data_.compare(0, mark.size(), mark) == 0)
            pos_ = mark.size();
    }

    std::string readText(int64_t count)
    {
        skipMark();
        const std::string rest = data_.substr(std::min(pos_, data_.size()));
        const std::string decoded = decodeText(rest, charset_);
        std::string taken;
        if (count == -1) {
            pos_ = data_.size();
            return decoded;
        }
        if (count == -2) {
            const std::string sep = separator();
            const size_t at = decoded.find(sep);
            taken = at == std::string::npos ? decoded : decoded.substr(0, at);
            const std::string consumed = at == std::string::npos ? decoded : decoded.substr(0, at + sep.size());
            pos_ += encodeText(consumed, charset_).size();
            pos_ = std::min(pos_, data_.size());
            return taken;
        }
        if (count < 0)
            fail(kArguments);
        taken = decoded.substr(0, utf8Prefix(decoded, count));
        pos_ = std::min(data_.size(), pos_ + encodeText(taken, charset_).size());
        return taken;
    }

    void writeText(const std::string& utf8)
    {
        if (pos_ == 0 && data_.empty())
            write(byteOrderMark(charset_));
        write(encodeText(utf8, charset_));
    }

    void members()
    {
        property(
            "Type", [this](Args&) { return Variant::integer(type_); },
            [this](Args&, const Variant& v) {
                const int64_t t = v.toLong();
                if (t != 1 && t != 2)
                    fail(kArguments);
                if (open_ && pos_ != 0)
                    fail(kNotAllowed);
                type_ = int(t);
            });
        property(
            "Charset", [this](Args&) { return Variant::string(charsetName_); },
            [this](Args&, const Variant& v) {
                const auto c = iconvCharset(v.toString());
                if (!c)
                    fail(kArguments);
                if (open_ && pos_ != 0)
                    fail(kNotAllowed);
                charsetName_ = v.toString();
                charset_ = *c;
            });
        property(
            "LineSeparator", [this](Args&) { return Variant::integer(lineSeparator_); },
            [this](Args&, const Variant& v) {
                const int64_t s = v.toLong();
                if (s != -1 && s != 10 && s != 13)
                    fail(kArguments);
                lineSeparator_ = int(s);
            });
        property(
            "Mode", [this](Args&) { return Variant::integer(mode_); },
            [this](Args&, const Variant& v) {
                if (open_)
                    fail(kNotAllowed);
                mode_ = int(v.toLong());
            });
        property("State", [this](Args&) { return Variant::integer(open_ ? 1 : 0); });
        property(
            "Position",
            [this](Args&) {
                requireOpen();
                return Variant::integer(int64_t(pos_));
            },
            [this](Args&, const Variant& v) {
                requireOpen();
                const int64_t p = v.toLong();
                if (p < 0 || p > int64_t(data_.size()))
                    fail(kArguments);
                pos_ = size_t(p);
            });
        property("Size", [this](Args&) {
            requireOpen();
            return Variant::integer(int64_t(data_.size()));
        });
        property("EOS", [this](Args&) {
            requireOpen();
            return Variant::boolean(pos_ >= data_.size());
        });
        method("Open", [this](Args& a) {
            requireArgs(a, 0, 5);
            if (open_)
                fail(kNotAllowed);
            if (!a.empty() && !a[0].isEmpty() && !(a[0].isString() && a[0].str().empty()))
                fail(kArguments); // opening a record or an address is not offered
            if (a.size() > 1 && !a[1].isEmpty())
                mode_ = int(a[1].toLong());
            open_ = true;
            data_.clear();
            pos_ = 0;
            return Variant();
        });
        method("Close", [this](Args&) {
            requireOpen();
            open_ = false;
            data_.clear();
            pos_ = 0;
            return Variant();
        });
        method("Flush", [this](Args&) { return requireOpen(), Variant(); });
        method("Cancel", [](Args&) { return Variant(); });
        method("SetEOS", [this](Args&) {
            requireOpen();
            data_.resize(pos_);
            return Variant();
        });
        method("Write", [this](Args& a) {
            requireArgs(a, 1, 1);
            requireOpen();
            if (text())
                fail(kNotAllowed);
            const auto bytes = bytesOf(a[0]);
            if (!bytes)
                fail(kArguments);
            write(*bytes);
            return Variant();
        });
        method("Read", [this](Args& a) {
            requireArgs(a, 0, 1);
            requireOpen();
            if (text())
                fail(kNotAllowed);
            const int64_t n = intArg(a, 0, -1);
            if (n < -1)
                fail(kArguments);
            const size_t from = std::min(pos_, data_.size());
            const size_t count = n == -1 ? data_.size() - from : std::min(size_t(n), data_.size() - from);
            pos_ = from + count;
            // Nothing left to read gives Null.
            return count == 0 && n != 0 ? Variant::null() : byteArray(data_.substr(from, count));
        });
        method("WriteText", [this](Args& a) {
            requireArgs(a, 1, 2);
            requireOpen();
            if (!text())
                fail(kNotAllowed);
            const int64_t option = intArg(a, 1, 0);
            if (option != 0 && option != 1)
                fail(kArguments);
            writeText(a[0].toString() + (option == 1 ? separator() : std::string()));
            return Variant();
        });
        method("ReadText", [this](Args& a) {
            requireArgs(a, 0, 1);
            requireOpen();
            if (!text())
                fail(kNotAllowed);
            return Variant::string(readText(intArg(a, 0, -1)));
        });
        method("SkipLine", [this](Args&) {
            requireOpen();
            if (!text())
                fail(kNotAllowed);
            readText(-2);
            return Variant();
        });
        method("LoadFromFile", [this](Args& a) {
            requireArgs(a, 1, 1);
            requireOpen();
            std::string path = a[0].toString();
            for (char& c : path)
                if (c == '\\')
                    c = '/';
            std::error_code ec;
            std::ifstream in(path, std::ios::binary);
            if (!in || std::filesystem::is_directory(path, ec))
                fail(kCannotOpen);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            data_ = bytes.str();
            pos_ = 0;
            return Variant();
        });
        method("SaveToFile", [this](Args& a) {
            requireArgs(a, 1, 2);
            requireOpen();
            std::string path = a[0].toString();
            for (char& c : path)
                if (c == '\\')
                    c = '/';
            const int64_t options = intArg(a, 1, 1);
            if (options != 1 && options != 2)
                fail(kArguments);
            std::error_code ec;
            if (options == 1 && std::filesystem::exists(path, ec))
                fail(kWriteFailed);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (!out)
                fail(kWriteFailed);
            out.write(data_.data(), std::streamsize(data_.size()));
            out.close();
            if (!out)
                fail(kWriteFailed);
            return Variant();
        });
        method("CopyTo", [this](Args& a) {
            requireArgs(a, 1, 2);
            requireOpen();
            auto* dest = a[0].isObject() ? dynamic_cast<AdoStream*>(a[0].obj().get()) : nullptr;
            if (!dest)
                fail(kArguments);
            dest->requireOpen();
            const int64_t n = intArg(a, 1, -1);
            if (n < -1)
                fail(kArguments);
            if (text() && dest->text()) {
                // Characters, in the destination's charset.
                dest->writeText(readText(n));
                return Variant();
            }
            const size_t from = std::min(pos_, data_.size());
            const size_t count = n == -1 ? data_.size() - from : std::min(size_t(n), data_.size() - from);
            const std::string bytes = data_.substr(from, count);
            pos_ = from + count;
            dest->write(bytes);
            return Variant();
        });
    }

    int type_ = 2;
    std::string charsetName_ = "Unicode";
    std::string charset_ = "UTF-16LE";
    int lineSeparator_ = -1;
    int mode_ = 0;
    bool open_ = false;
    std::string data_;
    size_t pos_ = 0;
};

} // namespace

std::shared_ptr<vbscript::Object> createAdoStream()
{
    return std::make_shared<AdoStream>();
}

std::optional<std::string> streamContent(vbscript::Object* object)
{
    auto* stream = dynamic_cast<AdoStream*>(object);
    if (!stream)
        return std::nullopt;
    return stream->rest();
}

} // namespace activescript
