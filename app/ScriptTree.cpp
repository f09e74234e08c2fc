/*
 * Shows the ScriptTreeModel's nodes as items of a QTreeWidget and keeps m_items, a list of items
 * in model order, so an item and its model node map to each other both ways. Each folder command
 * first makes the selected item the model's selection, then runs on the model, and the items are
 * rebuilt from the model only when its generation changed. Refresh always rebuilds the items. A
 * rebuild also emits treeRebuilt. Drags are accepted only from a tree widget while a script node
 * is selected, and a drop moves the script through the model instead of moving the item in the
 * view.
 */
#include "app/ScriptTree.h"

#include <QApplication>
#include <QDropEvent>
#include <QStyle>

namespace quillo {

namespace {

// The node's image index is stored as item data in column 0 under this role, beside the caption;
// imageIndex reads it back.
constexpr int kImageRole = Qt::UserRole + 1;

// Any image other than folder, login or search, plain included, gets the file icon.
QIcon iconFor(int image)
{
    QStyle* style = QApplication::style();
    switch (image) {
    case kImageFolder:
        return style->standardIcon(QStyle::SP_DirIcon);
    case kImageLogin:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case kImageSearch:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

int ScriptImageForName(const QString& fileName)
{
    return script::TreeImageForName(fileName);
}

TScriptTree::TScriptTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tvQuillo"));
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

int TScriptTree::imageIndex(const QTreeWidgetItem* node)
{
    // A null node gives -1; an item without the role gives 0, since an invalid QVariant converts
    // to 0.
    return node ? node->data(0, kImageRole).toInt() : -1;
}

bool TScriptTree::isScript(const QTreeWidgetItem* node)
{
    const int image = imageIndex(node);
    // Only login and search images count as scripts, so folders and plain entries cannot be
    // dragged.
    return image == kImageLogin || image == kImageSearch;
}

bool TScriptTree::isGenericRoot(const QTreeWidgetItem* node) const
{
    // The Generic root is found by its caption, the user root by position as the second top-level
    // item.
    return isRoot(node) && node->text(0) == QLatin1String("Generic");
}

bool TScriptTree::isUserRoot(const QTreeWidgetItem* node) const
{
    return isRoot(node) && node == topLevelItem(1);
}

QTreeWidgetItem* TScriptTree::selectedNode() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    // Falls back to the current item when nothing is selected.
    return items.isEmpty() ? currentItem() : items.first();
}

QTreeWidgetItem* TScriptTree::addNode(QTreeWidgetItem* parent, const QString& caption, int image)
{
    auto* node = new QTreeWidgetItem(QStringList(caption));
    node->setData(0, kImageRole, image);
    node->setIcon(0, iconFor(image));
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

void TScriptTree::BuildScriptTree(const QString& userName)
{
    m_model.build(userName);
    showModel();
    emit treeRebuilt();
}

void TScriptTree::showModel()
{
    clear();
    // clear() deletes every item, so the pointers in m_items must go with them.
    m_items.clear();
    for (const script::ScriptTreeModel::Node& n : m_model.nodes())
        m_items.append(addNode(n.parent < 0 ? nullptr : m_items[n.parent], n.caption, n.image));
    // With exactly two roots, the user's root is expanded and Generic is collapsed.
    if (topLevelItemCount() == 2) {
        topLevelItem(1)->setExpanded(true);
        topLevelItem(0)->setExpanded(false);
    }
    if (m_model.selected() >= 0)
        setCurrentItem(m_items[m_model.selected()]);
}

void TScriptTree::selectInModel()
{
    const int index = modelIndex(selectedNode());
    // An item that is not in m_items (index -1) leaves the model's selection as it was.
    if (index >= 0)
        m_model.select(index);
}

QStringList TScriptTree::captionsUp(const QTreeWidgetItem* node) const
{
    QStringList captions;
    // Captions run from the node up to its root: script "A" in folder "F" under root "U" gives A,
    // F, U.
    for (; node; node = node->parent())
        captions.append(node->text(0));
    return captions;
}

QString TScriptTree::NodeToPath(const QTreeWidgetItem* node) const
{
    return script::NodeToPath(captionsUp(node));
}

namespace {
template <typename Pred> QTreeWidgetItem* firstInTreeOrder(const QTreeWidget* tree, Pred pred)
{
    // The iterator needs a non-const tree. It visits items depth first, each parent before its
    // children, which is the tree order.
    QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree));
    for (; *it; ++it)
        if (pred(*it))
            return *it;
    return nullptr;
}
} // namespace

bool TScriptTree::SelectNodeByText(const QString& text)
{
    QTreeWidgetItem* node = firstInTreeOrder(this, [&](QTreeWidgetItem* n) { return n->text(0) == text; });
    // With duplicate captions the first one in tree order wins; when nothing matches, the current
    // item is not changed.
    if (!node)
        return false;
    setCurrentItem(node);
    return true;
}

QTreeWidgetItem* TScriptTree::FindNodeByName(const QString& name) const
{
    // Spaces and letter case are ignored: " login " finds "LOGIN".
    const QString wanted = name.trimmed().toUpper();
    return firstInTreeOrder(this, [&](QTreeWidgetItem* n) { return n->text(0).trimmed().toUpper() == wanted; });
}

QStringList TScriptTree::nodeOutline() const
{
    QStringList lines;
    QTreeWidgetItemIterator it(const_cast<TScriptTree*>(this));
    for (; *it; ++it) {
        int depth = 0;
        // Depth is the number of ancestors, and each level indents two spaces: a script in a
        // folder under a root gets four.
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        lines.append(QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0));
    }
    return lines;
}

int TScriptTree::selectedCount() const
{
    // The tree allows single selection only, so the count is 0 or 1 and only index 0 has captions.
    return selectedNode() ? 1 : 0;
}

QStringList TScriptTree::selectedNodeCaptions(int index) const
{
    if (index != 0 || !selectedNode())
        return {};
    return captionsUp(selectedNode());
}

// The commands act on the model's selection (the selected item); the items are
// rebuilt from the model afterwards, the selection kept as the model keeps it.
void TScriptTree::Refresh()
{
    // The selection is given to the model before the refresh so the model can keep it through the
    // rebuild.
    selectInModel();
    m_model.refresh();
    showModel();
    emit treeRebuilt();
}

void TScriptTree::runCommand(const std::function<void()>& command)
{
    // Without a selected item the command does not run at all.
    if (!selectedNode())
        return;
    selectInModel();
    const int generation = m_model.generation();
    command();
    // When the command left the folders unchanged, the items and their expanded state stay as they
    // are.
    if (m_model.generation() != generation) {
        showModel();
        emit treeRebuilt();
    }
}

void TScriptTree::DeleteScript()
{
    runCommand([this] { m_model.deleteScript(); });
}

void TScriptTree::CreateFolder()
{
    runCommand([this] { m_model.createFolder(); });
}

void TScriptTree::DeleteFolder()
{
    runCommand([this] { m_model.deleteFolder(); });
}

void TScriptTree::MoveSelectedScriptTo(QTreeWidgetItem* target)
{
    // A null target is ignored; an item that is not in m_items is passed as index -1.
    if (target)
        runCommand([this, target] { m_model.moveSelectedTo(modelIndex(target)); });
}

bool TScriptTree::acceptsDrag(QObject* source) const
{
    // Any QTreeWidget is accepted as the source, this one included; the target is checked only at
    // the drop.
    return qobject_cast<QTreeWidget*>(source) && isScript(selectedNode());
}

void TScriptTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TScriptTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TScriptTree::dropEvent(QDropEvent* event)
{
    // The files move; the nodes are rebuilt from disk, never moved by the view.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (!acceptsDrag(event->source()))
        return;
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // A drop on empty space does nothing.
    if (!target)
        return;
    // An exception from the move is swallowed; it skips runCommand's rebuild, so the items stay as
    // they were.
    try {
        MoveSelectedScriptTo(target);
    } catch (const std::exception&) {
    }
}

} // namespace quillo
