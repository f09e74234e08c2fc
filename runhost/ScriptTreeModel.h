// The script tree without widgets: "Generic" with the shared scripts and the
// user's node with the user's own, built from the data folder, with the folder
// commands and the plug-in's pop-up menu state by node kind. The main window's
// tree shows it in a tree widget; the browser plug-in's panel draws it from
// toJson().
#pragma once

#include "functions/ScriptSource.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillo::script {

// Image indexes of the nodes; the commands decide by them.
enum TreeImage {
    kTreePlain = 0,
    kTreeLogin = 1,
    kTreeSearch = 2,
    kTreeFolder = 4
};

// The image of a file entry by its name: ".NBS" first, then ".NBL".
int TreeImageForName(const QString& fileName);

// Which pop-up items are enabled; Refresh and Create Folder always are.
struct TreeMenuState {
    bool execute = true;
    bool view = true;
    bool deleteScript = true;
    bool deleteFolder = true;
    bool operator==(const TreeMenuState&) const = default;
};

class ScriptTreeModel : public ScriptTreeView {
public:
    struct Node {
        QString caption;
        int image = kTreePlain;
        int parent = -1; // index of the parent, -1 for a root
        int depth = 0;
    };

    // Rebuilds every node from DataDir + "_Generic/" and DataDir + user; nothing selected.
    void build(const QString& user);
    // Rebuilds and selects the first node, in tree order, with the caption the
    // selected one had.
    void refresh();

    const QList<Node>& nodes() const { return m_nodes; }
    int selected() const { return m_selected; }
    bool select(int index);
    bool selectByText(const QString& caption);
    bool isRoot(int index) const { return valid(index) && m_nodes[index].parent < 0; }
    bool isUserRoot(int index) const { return isRoot(index) && index != 0; }
    bool isGenericRoot(int index) const { return index == 0 && !m_nodes.isEmpty(); }
    const QString& user() const { return m_user; }
    // Counts the rebuilds: a command that changed the folders rebuilt the nodes.
    int generation() const { return m_generation; }
    bool isScript(int index) const;
    // Node captions, each indented two blanks per level, in tree order.
    QStringList outline() const;

    // The pop-up menu as it opens on the selected node: folders and scripts set
    // it; roots and other files leave the state of the previous pop-up.
    TreeMenuState popup();
    TreeMenuState menuState() const { return m_menu; }

    // The file a double-click or Execute runs: empty for a root or a node that
    // names no existing file.
    QString executablePath() const;

    // The folder commands, with the main window's messages and confirmations
    // (Prompts). The tree is rebuilt after a change.
    void deleteScript();
    void createFolder();
    void deleteFolder();
    // Moves the selected script into the target folder (or the user's root).
    void moveSelectedTo(int target);

    // What the side panel draws: {"nodes": [{caption, image, depth, parent}],
    // "selected", "menu": {...}}.
    QJsonObject toJson() const;

    // ScriptTreeView
    int selectedCount() const override { return valid(m_selected) ? 1 : 0; }
    QStringList selectedNodeCaptions(int index) const override;

private:
    bool valid(int index) const { return index >= 0 && index < m_nodes.size(); }
    int add(int parent, const QString& caption, int image);
    void fill(int parent, const QString& folder);
    QStringList captionsUp(int index) const;
    // DataDir + the user + the captions below the user's root down to the node,
    // ending in "/"; empty when the node is not in the user's part.
    QString userFolderPath(int index) const;

    QString m_user;
    QList<Node> m_nodes; // tree order
    int m_selected = -1;
    int m_generation = 0;
    TreeMenuState m_menu;
};

} // namespace quillo::script
