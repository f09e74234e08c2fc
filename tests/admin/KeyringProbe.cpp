// Runs one call of a custom encryption library: keyring_probe LIBRARY
// encrypt|decrypt TEXT. Prints the result (exit 0) or the library's error (exit 1).
#include "crypt/quillostr.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

using CustomFn = int (*)(QuilloStr, QuilloStr, QuilloStr, QuilloStr*);

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    const bool encrypt = std::strcmp(argv[2], "encrypt") == 0;
    const auto fn = reinterpret_cast<CustomFn>(dlsym(library, encrypt ? "QuilloCustomEncrypt" : "QuilloCustomDecrypt"));
    if (!fn)
        return 2;
    QuilloStr text = quillostr_new(argv[3], int32_t(std::strlen(argv[3])));
    QuilloStr result = nullptr;
    const int rc = fn(nullptr, nullptr, text, &result);
    std::printf("%.*s\n", int(quillostr_length(result)), result ? result : "");
    quillostr_release(text);
    quillostr_release(result);
    return rc == 0 ? 0 : 1;
}
