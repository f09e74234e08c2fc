// The catalogue of the function library, gathered from the group files, and
// its registration in an engine; the runner calls it from the compile event.
#include "runhost/Registration.h"

#include "runhost/ScriptRunner.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillo::script {

namespace {

// The five groups, built once on the first call; each group's entries are the span its group
// file's function returns.
const std::array<LibraryGroup, 5>& groups()
{
    static const std::array<LibraryGroup, 5> all {{
        {"Navigation, script end and the browser driven", HostFunctions()},
        {"Filling forms and clicking", FormFunctions()},
        {"Links, tables, downloads and the page", PageReadFunctions()},
        {"Dialogs, parameters, files, text and programs", SystemFunctions()},
        {"Keys and windows", KeyboardFunctions()},
    }};
    return all;
}

// Every group's entries in catalogue order; the places must run 1, 2, ... without
// a gap or a place taken twice.
const std::vector<const LibraryEntry*>& catalogue()
{
    // Built once: every group's entries are gathered, sorted by position and checked so that the
    // entry at index i has position i+1. With positions 1, 2, 4 the check throws at index 2, and
    // with 1, 2, 2 it throws there too, since index 2 needs 3. A throw leaves the static unbuilt,
    // so the next call gathers and checks again.
    static const std::vector<const LibraryEntry*> entries = [] {
        std::vector<const LibraryEntry*> all;
        for (const LibraryGroup& group : groups())
            for (const LibraryEntry& entry : group.entries)
                all.push_back(&entry);
        std::sort(all.begin(), all.end(),
                  [](const LibraryEntry* a, const LibraryEntry* b) { return a->position < b->position; });
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->position != int(i) + 1)
                throw std::logic_error("no library function at place " + std::to_string(i + 1) +
                                       " of the catalogue, or two there");
        return all;
    }();
    return entries;
}

} // namespace

std::span<const LibraryGroup> LibraryGroups()
{
    return groups();
}

std::span<const LibraryEntry* const> CatalogueEntries()
{
    return catalogue();
}

std::span<const char* const> CatalogueDeclarations()
{
    // Same order as the catalogue, so the i-th declaration is that of the i-th entry.
    static const std::vector<const char*> declarations = [] {
        std::vector<const char*> all;
        for (const LibraryEntry* entry : catalogue())
            all.push_back(entry->declaration);
        return all;
    }();
    return declarations;
}

QString DeclarationName(const char* declaration)
{
    // Captures the first identifier after a leading procedure or function keyword, in any letter
    // case. A text that does not start so yields an empty name.
    static const QRegularExpression re(QStringLiteral("^\\s*(?:procedure|function)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(QLatin1String(declaration)).captured(1);
}

const LibraryEntry* FindLibraryEntry(const QString& name)
{
    // A linear search that parses each declaration again on every call; the first entry in
    // catalogue order whose name matches wins.
    for (const LibraryEntry* entry : catalogue())
        if (name.compare(DeclarationName(entry->declaration), Qt::CaseInsensitive) == 0)
            return entry;
    return nullptr;
}

void RegisterLibrary(pascal::Engine& engine, ScriptRunner& host, EngineRole role)
{
    for (const LibraryEntry* entry : catalogue()) {
        // The function is copied into the closure, but the host is captured by reference, so the
        // host has to outlive the engine's calls.
        const LibraryFunction function = entry->function;
        engine.AddFunction(
            [&host, function](pascal::NativeCall& call) {
                // The calling engine is the host's current one only for the length of the call.
                // The previous one is restored afterwards, also when the function throws, so a
                // call made from another engine leaves the host's engine as it was.
                pascal::Engine* previous = host.currentEngine();
                host.setCurrentEngine(&call.engine());
                try {
                    function(host, call);
                } catch (...) {
                    host.setCurrentEngine(previous);
                    throw;
                }
                host.setCurrentEngine(previous);
            },
            entry->declaration);
    }
    // A script that runs also compiles in the debugger: the same names, and
    // Application besides.
    engine.AddRegisteredVariable("Self", "TForm");
    engine.AddRegisteredVariable("Memo1", "TMemo");
    engine.AddRegisteredVariable("Memo2", "TMemo");
    // Only the debugger engine gets Application; both roles get Self, Memo1 and Memo2.
    if (role == EngineRole::Debugger)
        engine.AddRegisteredVariable("Application", "TApplication");
}

} // namespace quillo::script
