// The seam between the script host and the function library.
//
// Every native function of the library is a LibraryFunction: it gets the host
// (trace output, the pages it may drive, the shared state) and the engine's call
// (arguments, result, var parameters). Each group file lists its functions with
// their declaration texts and their places in the catalogue; registration
// (Registration.cpp) adds them in catalogue order.
#pragma once

#include "pascal/Engine.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

#include <span>

namespace quillo::browser {
class PageDriver;
}

namespace quillo::script {

enum ExecuteBrowserKind {
    ebEmbedded = 0,
    ebExternal = 1
};

// State the functions share, one per process (owned by the host).
struct HostState {
    int ExecuteBrowser = ebEmbedded;
    bool ScriptEnded = false;
    QStringList ClickedLinks;      // outer HTML of links ClickMultiHyperLink clicked
    int RunIndex = -1;             // 0 while a selected script is being loaded
    QString SelectedFunction;      // the function link the user followed last
    QStringList InlineScriptLines; // the inline VBScript/JScript buffer
    QStringList TempFiles;         // temporary files deleted when the program closes
    bool Closing = false;          // the program closes once the run's call returns: Sleep returns at once
};

class HostContext {
public:
    virtual ~HostContext() = default;

    // Appends one trace line to the output pane.
    virtual void trace(const QString& line) = 0;

    // The page whose document the page functions read and change, as
    // ExecuteBrowser chooses: ScriptBrowser's page in ebEmbedded; in ebExternal
    // the attached window while it still shows the document captured when it was
    // attached. Null when there is no such document: the function then does
    // nothing and returns false or "".
    virtual browser::PageDriver* documentPage() = 0;
    // The browser whose address and title are read, that prints and navigates:
    // the attached window in ebExternal, ScriptBrowser otherwise. May be null.
    virtual browser::PageDriver* navigationPage() = 0;
    // ScriptBrowser, whatever ExecuteBrowser says (FillLogin, GoHome). May be null.
    virtual browser::PageDriver* scriptBrowser() = 0;

    virtual HostState& state() = 0;
    // The host's object: events for it (such as the deferred-typing requests)
    // are posted to it and handed to the group that owns their type.
    virtual QObject* hostObject() = 0;
    // The engine the current call runs in.
    virtual pascal::Engine& engine() = 0;

    // QuilloScriptEnd: the run is over (a host also ends a debugger run and
    // tells its front end).
    virtual void endScript() { state().ScriptEnded = true; }
    // Stand-alone browser windows, in a host that has them: open one at the
    // address and drive it; drive the last one; start another instance (false,
    // with the reason, when it cannot be started or the host has none).
    virtual void openInExternalBrowser(const QString&) { }
    virtual void attachExternalBrowser() { }
    virtual bool startExternalBrowserInstance(QString* error)
    {
        if (error)
            *error = QStringLiteral("this host has no stand-alone browser");
        return false;
    }
};

using LibraryFunction = void (*)(HostContext&, pascal::NativeCall&);

// One function of the library: its place in the catalogue (from 1; the order
// in which the engines register the functions is part of the scripts'
// interface), its declaration as scripts see it, kept exactly, what it does in
// a sentence or two (the function reference is made from it), and its code.
struct LibraryEntry {
    int position;
    const char* declaration;
    const char* description;
    LibraryFunction function;
};

// The groups, each defined in its own file.
std::span<const LibraryEntry> HostFunctions();     // navigation, script end, binding (HostFunctions.cpp)
std::span<const LibraryEntry> FormFunctions();     // filling and clicking (FormFunctions.cpp)
std::span<const LibraryEntry> PageReadFunctions(); // links, tables, downloads, page (PageReadFunctions.cpp)
std::span<const LibraryEntry> SystemFunctions();   // dialogs, parameters, files, waiting (SystemFunctions.cpp)
std::span<const LibraryEntry> KeyboardFunctions(); // keys and windows (KeyboardFunctions.cpp)

// Events posted to the host object whose type is one of these are handed to
// the owning group by the host: the keyboard group takes the type 5122.
inline constexpr int kDeferredKeysEvent = 5122;
bool HandleKeyboardEvent(HostContext& host, QEvent* event);

} // namespace quillo::script
