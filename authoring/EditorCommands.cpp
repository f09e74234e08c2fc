// The script editor's command states (EditorCommands.h).
#include "authoring/EditorCommands.h"

namespace quillo::authoring {

namespace {

// A menu's name with its item names; MenuItems and MenuOf both come from this one table.
struct MenuItems {
    const char* menu;
    QStringList items;
};

const QList<MenuItems>& menuItems()
{
    static const QList<MenuItems> all = {
        {"mnuScript", {"mnuOpenScript", "mnuSave", "mnuSaveAs", "mnuParameters", "mnuExit"}},
        {"mnuEdit", {"mnuUndo", "mnuCut", "mnuCopy", "mnuPaste", "mnuFind", "mnuFindNext", "mnuSelectAll"}},
        {"mnuAction", {"mnuActionCompile", "mnuActionExecute"}},
        {"mnuDebug", {"mnuDRun", "mnuDStepInto", "mnuDStepOver", "mnuDAbort"}},
    };
    return all;
}

} // namespace

EditorCommands::EditorCommands()
{
    // A new instance starts with every command enabled.
    Restore();
}

const QStringList& EditorCommands::Menus()
{
    static const QStringList names = {"mnuScript", "mnuEdit", "mnuAction", "mnuDebug"};
    return names;
}

const QStringList& EditorCommands::Buttons()
{
    static const QStringList names = {"tbOpen",  "tbSave", "tbUndo",     "tbCut",      "tbCopy",
                                      "tbPaste", "tbRun",  "tbStepInto", "tbStepOver", "tbAbort"};
    return names;
}

const QStringList& EditorCommands::PopupItems()
{
    static const QStringList names = {"mnuBreakPoint", "mnuDebugVar", "mnuDebugCopyToClipboard"};
    return names;
}

const QStringList& EditorCommands::MenuItems()
{
    // Built once, on the first call, from the items of every menu in table order.
    static const QStringList names = [] {
        QStringList all;
        for (const auto& m : menuItems())
            all += m.items;
        return all;
    }();
    return names;
}

QString EditorCommands::MenuOf(const QString& item)
{
    // Buttons and popup items belong to no menu, so they give an empty name.
    for (const auto& m : menuItems())
        if (m.items.contains(item))
            return QString::fromLatin1(m.menu);
    return {};
}

void EditorCommands::setAll(const QStringList& names, bool on)
{
    // Names not yet in the map are added.
    for (const QString& name : names)
        m_enabled[name] = on;
}

void EditorCommands::EnterDebugRun()
{
    // The popup items are not touched here, so they keep their earlier state.
    setAll({"mnuDebug", "tbRun", "tbStepInto", "tbStepOver", "tbAbort"}, true);
    setAll({"mnuScript", "mnuEdit", "mnuAction", "tbOpen", "tbSave", "tbUndo", "tbCut", "tbCopy", "tbPaste"}, false);
}

void EditorCommands::Restore()
{
    setAll(Menus(), true);
    setAll(MenuItems(), true);
    setAll(Buttons(), true);
    setAll(PopupItems(), true);
}

void EditorCommands::Activate(int hostMode, bool debugRun)
{
    const QStringList fileAndFind = {"mnuOpenScript",    "mnuSaveAs", "mnuParameters",
                                     "mnuActionExecute", "mnuFind",   "mnuFindNext"};
    // In the main program, everything is restored outside a debug run; during one, the debug
    // states stay and only file and find are turned on.
    if (hostMode == 0) {
        if (!debugRun)
            Restore();
        setAll(fileAndFind, true);
        return;
    }
    // In any other host mode, file and find, the debug menu, these buttons and the popup items are
    // turned off; all other entries keep their state.
    setAll(fileAndFind, false);
    setAll({"mnuDebug", "tbOpen", "tbRun", "tbStepInto", "tbStepOver", "tbAbort"}, false);
    setAll(PopupItems(), false);
}

} // namespace quillo::authoring
