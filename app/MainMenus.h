// The main window's commands: the tool bar actions, the menu bar, the script
// tree's pop-up menu, which items a role and a tree node allow, and their
// captions in the user's language. TMainForm calls these while it builds itself
// and when its state changes; the commands call the window's public slots.
#pragma once

class QToolBar;

namespace quillo {

class TMainForm;

// The tool bar actions (BackAction ... RecorderAction), added to the window.
void CreateMainActions(TMainForm& window);
// A button for each tool bar action, in the tool bar's order.
void FillMainToolBar(TMainForm& window, QToolBar* bar);
// The menu bar and the tree's pop-up menu (window.pmTreeView).
void CreateMainMenus(TMainForm& window);
// The administrators' items: enabled for that role only (the language item stays
// off until its window exists).
void ApplyMainRole(TMainForm& window, bool admin);
// The tree commands that fit the node kind (an image index of ScriptTree.h).
void UpdateTreeMenuItems(TMainForm& window, int nodeImage);
// Captions of the actions and menu items from the text table.
void TranslateMainMenus(TMainForm& window);

} // namespace quillo
