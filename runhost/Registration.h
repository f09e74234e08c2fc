// The function library as the engines see it: the group files' entries in
// catalogue order (registration order), and the script variables of the two
// engines.
#pragma once

#include "functions/ScriptLibrary.h"

#include <QString>

#include <span>

namespace pascal {
class Engine;
}

namespace quillo::script {

class ScriptRunner;

enum class EngineRole {
    Normal,
    Debugger
};

// A group of the library as its file holds it, for the function reference.
struct LibraryGroup {
    const char* title;
    std::span<const LibraryEntry> entries;
};
std::span<const LibraryGroup> LibraryGroups();

// Every entry, in registration order.
std::span<const LibraryEntry* const> CatalogueEntries();
// The declaration texts, in registration order.
std::span<const char* const> CatalogueDeclarations();
// The routine name a declaration text declares.
QString DeclarationName(const char* declaration);
// The entry of that name (letter case ignored), or null.
const LibraryEntry* FindLibraryEntry(const QString& name);

// From the engine's compile event: adds every declaration, then the engine's
// variables (Self, Memo1 and Memo2; debug runs also Application).
void RegisterLibrary(pascal::Engine& engine, ScriptRunner& host, EngineRole role);

} // namespace quillo::script
