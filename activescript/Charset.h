// Text encodings of the common objects (HTTP bodies, ADODB.Stream) through
// iconv: the scripts' strings are UTF-8, the bytes are in a named charset.
#pragma once

#include <optional>
#include <string>

namespace activescript {

// The iconv name of a charset as the objects accept it ("unicode" is
// UTF-16LE, "ascii" US-ASCII, ...); nothing when iconv does not know it.
std::optional<std::string> iconvCharset(const std::string& name);

// bytes in charset to UTF-8; undecodable bytes become U+FFFD.
std::string decodeText(const std::string& bytes, const std::string& charset);
// UTF-8 to charset; characters the charset lacks become '?'.
std::string encodeText(const std::string& utf8, const std::string& charset);

// The byte-order mark a charset's text starts with when it has one ("" if none).
std::string byteOrderMark(const std::string& charset);

} // namespace activescript
