// The script tree tvQuillo: the shared scripts under "Generic" and the user's
// own scripts under the user's node, rebuilt from the data folder on every change.
// The nodes and the folder commands are ScriptTreeModel's; this widget shows them.
#pragma once

#include "runhost/ScriptTreeModel.h"

#include <QTreeWidget>

#include <functional>

namespace quillo {

// Image indexes of the nodes; the commands decide by them.
enum NodeImage {
    kImagePlain = script::kTreePlain,
    kImageLogin = script::kTreeLogin,
    kImageSearch = script::kTreeSearch,
    kImageFolder = script::kTreeFolder
};

// The image of a file entry by its name: ".NBS" first, then ".NBL".
int ScriptImageForName(const QString& fileName);

class TScriptTree : public QTreeWidget, public script::ScriptTreeView {
    Q_OBJECT
public:
    explicit TScriptTree(QWidget* parent = nullptr);

    static int imageIndex(const QTreeWidgetItem* node);
    static bool isScript(const QTreeWidgetItem* node);
    bool isRoot(const QTreeWidgetItem* node) const { return node && !node->parent(); }
    bool isGenericRoot(const QTreeWidgetItem* node) const;
    bool isUserRoot(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* selectedNode() const;

    // Rebuilds every node from the shared folder and the user's folder of DataDir.
    void BuildScriptTree(const QString& userName);
    // Full path of a script or folder node.
    QString NodeToPath(const QTreeWidgetItem* node) const;
    // Exact caption / trimmed upper-case caption, in tree order.
    bool SelectNodeByText(const QString& text);
    QTreeWidgetItem* FindNodeByName(const QString& name) const;
    // Captions of every node in tree order with their depth, for checks and tools.
    QStringList nodeOutline() const;

    // The pop-up commands that change the folders.
    void DeleteScript();
    void CreateFolder();
    void DeleteFolder();
    void Refresh();
    // Moves the selected script to the target node (a folder or the user root).
    void MoveSelectedScriptTo(QTreeWidgetItem* target);

    // ScriptTreeView
    int selectedCount() const override;
    QStringList selectedNodeCaptions(int index) const override;

signals:
    void treeRebuilt();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& caption, int image);
    QStringList captionsUp(const QTreeWidgetItem* node) const;
    bool acceptsDrag(QObject* source) const;
    // The model's node of an item (its place in tree order), or -1.
    int modelIndex(const QTreeWidgetItem* node) const { return m_items.indexOf(const_cast<QTreeWidgetItem*>(node)); }
    // Puts the selected item's node as the model's selection.
    void selectInModel();
    // Rebuilds the items from the model and selects its selected node.
    void showModel();
    // Runs a folder command of the model on the selected node; the items follow
    // when it changed the folders.
    void runCommand(const std::function<void()>& command);

    script::ScriptTreeModel m_model;
    QList<QTreeWidgetItem*> m_items; // by model index
};

} // namespace quillo
