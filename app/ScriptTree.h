// The script tree tvQuillo: the shared scripts under "Generic" and the user's
// own scripts under the user's node, rebuilt from the data folder on every change.
#pragma once

#include "Script.h"

#include <QTreeWidget>

namespace quillo {

// Image indexes of the nodes; the commands decide by them.
enum NodeImage {
    kImagePlain = 0,
    kImageLogin = 1,
    kImageSearch = 2,
    kImageFolder = 4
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
    void FillTreeFromFolder(QTreeWidgetItem* parent, const QString& folder);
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
    QString userFolderPath(const QTreeWidgetItem* node) const;
    bool acceptsDrag(QObject* source) const;
    QString m_user;
    QString m_genericDir; // DataDir + "_Generic/"
    QString m_userDir;    // DataDir + the user + "/"
};

} // namespace quillo
