// Runs field-encryption operations for the tests, from wherever it is copied to,
// so that library lookup beside the program is exercised for real.
// One command per line on stdin, tab-separated; one answer line each:
//   OK <hex of result> | ERR <error text>; messages shown appear as "Message: ...".
#include "platform/ConsolePrompts.h"
#include "params/EncDLL.h"
#include "platform/ProgramFolder.h"

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string hex(const std::string& s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string unhex(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        out += char(std::stoi(s.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> parts;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    return parts;
}

// Arguments arrive hex-encoded so any bytes pass.
std::string run(const std::vector<std::string>& c)
{
    using namespace quillo;
    const auto arg = [&](size_t i) { return i < c.size() ? unhex(c[i]) : std::string(); };
    const std::string& op = c.at(0);
    if (op == "enc")
        return EncryptField(arg(1), arg(2));
    if (op == "dec")
        return DecryptField(arg(1), arg(2));
    if (op == "cenc")
        return CustomEncryptField(kCustomProgramName, kCustomLibraryName, arg(1));
    if (op == "cdec")
        return CustomDecryptField(kCustomProgramName, kCustomLibraryName, arg(1));
    if (op == "encode")
        return EncodeStoredValue(std::stoi(c.at(1)), arg(2), arg(3));
    if (op == "decode")
        return DecodeStoredValue(std::stoi(c.at(1)), arg(2), arg(3));
    if (op == "module")
        return ModuleFileName();
    if (op == "caching") {
        SetLibraryCaching(c.at(1) == "1");
        return {};
    }
    throw std::runtime_error("unknown command " + op);
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        try {
            const std::string result = run(split(line));
            std::cout << "OK " << hex(result) << std::endl;
        } catch (const std::exception& e) {
            std::cout << "ERR " << e.what() << std::endl;
        }
    }
    return 0;
}
