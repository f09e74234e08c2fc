// Which of the script editor's commands are enabled: the main menu's menus and
// items, the toolbar buttons and the editor's popup items, by object name.
// Entering a debug run, restoring after it and activating the window in either
// host mode change them; the window shows the result (an item of a disabled
// menu is disabled too).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace quillo::authoring {

class EditorCommands {
public:
    EditorCommands();

    // Debug menu and the four debug buttons on; the Script, Edit and Action
    // menus and the file and edit buttons off.
    void EnterDebugRun();
    // Everything on.
    void Restore();
    // The window became active: in the main program the file, run and find
    // items come back (and everything when no debug run is on); in the plug-in
    // host those and the debugger are off.
    void Activate(int hostMode, bool debugRun);

    bool enabled(const QString& name) const { return m_enabled.value(name, true); }
    void setEnabled(const QString& name, bool on) { m_enabled[name] = on; }
    // Every name this class keeps.
    QStringList names() const { return m_enabled.keys(); }

    static const QStringList& Menus();      // mnuScript, mnuEdit, mnuAction, mnuDebug
    static const QStringList& Buttons();    // tbOpen ... tbAbort
    static const QStringList& PopupItems(); // mnuBreakPoint, mnuDebugVar, mnuDebugCopyToClipboard
    static const QStringList& MenuItems();  // every item of the four menus
    // The menu that holds an item ("" for a button or a popup item).
    static QString MenuOf(const QString& item);

private:
    void setAll(const QStringList& names, bool on);
    QMap<QString, bool> m_enabled;
};

} // namespace quillo::authoring
