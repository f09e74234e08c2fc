#include "activescript/Charset.h"

#include <cctype>
#include <cerrno>
#include <iconv.h>

namespace activescript {

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One conversion; at a sequence the input or output cannot take, `skip`
// input bytes go and `replacement` (in the output charset) takes their place.
std::string convert(const std::string& in, const std::string& from, const std::string& to,
                    const std::string& replacement)
{
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == iconv_t(-1))
        return {};
    std::string out;
    out.reserve(in.size() + in.size() / 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[16384];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, size_t(dst - buffer));
        if (r != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (cut short): one input unit is replaced.
        out += replacement;
        size_t unit = 1;
        if (from == "UTF-8") {
            // the whole malformed or unconvertible character
            while (unit < left && (static_cast<unsigned char>(src[unit]) & 0xC0) == 0x80)
                ++unit;
        } else if (from == "UTF-16LE" || from == "UTF-16BE")
            unit = std::min<size_t>(2, left);
        src += unit;
        left -= unit;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t room = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, size_t(dst - buffer));
    iconv_close(cd);
    return out;
}

} // namespace

std::optional<std::string> iconvCharset(const std::string& name)
{
    const std::string l = lower(name);
    std::string mapped;
    if (l == "unicode" || l == "utf-16" || l == "utf-16le")
        mapped = "UTF-16LE";
    else if (l == "unicodefffe" || l == "utf-16be")
        mapped = "UTF-16BE";
    else if (l == "ascii" || l == "us-ascii")
        mapped = "US-ASCII";
    else if (l == "utf8")
        mapped = "UTF-8";
    else if (l == "latin1")
        mapped = "ISO-8859-1";
    else if (l.empty())
        return std::nullopt;
    else
        mapped = name;
    iconv_t cd = iconv_open("UTF-8", mapped.c_str());
    if (cd == iconv_t(-1))
        return std::nullopt;
    iconv_close(cd);
    // One spelling for the ones the objects treat specially.
    const std::string upper = [&] {
        std::string u = mapped;
        for (char& c : u)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return u;
    }();
    if (upper == "UTF-8" || upper == "UTF-16LE" || upper == "UTF-16BE")
        return upper;
    return mapped;
}

std::string decodeText(const std::string& bytes, const std::string& charset)
{
    return convert(bytes, charset, "UTF-8", "\xEF\xBF\xBD");
}

std::string encodeText(const std::string& utf8, const std::string& charset)
{
    if (charset == "UTF-8")
        return utf8;
    return convert(utf8, "UTF-8", charset, convert("?", "UTF-8", charset, ""));
}

std::string byteOrderMark(const std::string& charset)
{
    if (charset == "UTF-8")
        return "\xEF\xBB\xBF";
    if (charset == "UTF-16LE")
        return "\xFF\xFE";
    if (charset == "UTF-16BE")
        return "\xFE\xFF";
    return {};
}

} // namespace activescript
