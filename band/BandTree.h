// The plug-in's script tree, without widgets: the same nodes as the main
// window's tree ("Generic" with the shared scripts, the user's node with the
// user's own), built from the data folder, with the pop-up menu's state by node
// kind and the folder commands. The side panel draws it from toJson().
#pragma once

#include "ScriptSource.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillo::band {

// Image indexes of the nodes, as in the main window's tree.
enum BandImage {
    kBandPlain = 0,
    kBandLogin = 1,
    kBandSearch = 2,
    kBandFolder = 4
};

// Which pop-up items are enabled; Refresh and Create Folder always are.
struct BandMenuState {
    bool execute = true;
    bool view = true;
    bool deleteScript = true;
    bool deleteFolder = true;
    bool operator==(const BandMenuState&) const = default;
};

class BandTree : public script::ScriptTreeView {
public:
    struct Node {
        QString caption;
        int image = kBandPlain;
        int parent = -1; // index of the parent, -1 for a root
        int depth = 0;
    };

    // Rebuilds every node from GenericDir and DataDir + user; nothing selected.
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
    bool isScript(int index) const;
    // Node captions, each indented two blanks per level, in tree order.
    QStringList outline() const;

    // The pop-up menu as it opens on the selected node: folders and scripts set
    // it; roots and other files leave the state of the previous pop-up.
    BandMenuState popup();
    BandMenuState menuState() const { return m_menu; }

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
    BandMenuState m_menu;
};

} // namespace quillo::band
