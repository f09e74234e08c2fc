// A system library loaded when first used rather than with the program: a run
// that never prints or presses keys loads neither it nor the libraries it
// needs in turn, and the loader has fewer libraries to search at every start.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace quillo {

class LibraryOnDemand {
public:
    explicit LibraryOnDemand(const char* soname) : m_soname(soname) { }
    LibraryOnDemand(const LibraryOnDemand&) = delete;
    LibraryOnDemand& operator=(const LibraryOnDemand&) = delete;

    // Loads the library and resolves every name; false, with the reason, when
    // the library or one of the names is missing. Call once (not thread-safe:
    // the owner keeps it in a function-local static).
    bool load(std::initializer_list<std::pair<const char*, void**>> symbols);
    const std::string& error() const { return m_error; }

private:
    const char* m_soname;
    std::string m_error;
};

// A function of a LibraryOnDemand, typed as its header declares it.
template <class F>
void** SymbolSlot(F*& slot)
{
    return reinterpret_cast<void**>(&slot);
}

} // namespace quillo
