#include "ScriptTree.h"

#include "Prompts.h"
#include "Session.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

#include <algorithm>
#include <stdexcept>

namespace quillo {

namespace {

constexpr int kImageRole = Qt::UserRole + 1;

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

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

int ScriptImageForName(const QString& fileName)
{
    const QString upper = fileName.toUpper();
    if (upper.contains(QLatin1String(".NBS")))
        return kImageSearch;
    if (upper.contains(QLatin1String(".NBL")))
        return kImageLogin;
    return kImagePlain;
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
    return node ? node->data(0, kImageRole).toInt() : -1;
}

bool TScriptTree::isScript(const QTreeWidgetItem* node)
{
    const int image = imageIndex(node);
    return image == kImageLogin || image == kImageSearch;
}

bool TScriptTree::isGenericRoot(const QTreeWidgetItem* node) const
{
    return isRoot(node) && node->text(0) == QLatin1String("Generic");
}

bool TScriptTree::isUserRoot(const QTreeWidgetItem* node) const
{
    return isRoot(node) && node == topLevelItem(1);
}

QTreeWidgetItem* TScriptTree::selectedNode() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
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
    m_user = userName;
    m_genericDir = DataDir + QStringLiteral("_Generic/");
    m_userDir = DataDir + userName + QLatin1Char('/');
    clear();
    QTreeWidgetItem* generic = addNode(nullptr, QStringLiteral("Generic"), kImagePlain);
    FillTreeFromFolder(generic, m_genericDir);
    const QString caption = userName.left(1).toUpper() + userName.mid(1).toLower();
    QTreeWidgetItem* user = addNode(nullptr, caption, kImagePlain);
    FillTreeFromFolder(user, m_userDir);
    user->setExpanded(true);
    generic->setExpanded(false);
    emit treeRebuilt();
}

// Folders first, then files, each in name order with letter case ignored
// (ties in ordinal order, so that the order never depends on the listing).
void TScriptTree::FillTreeFromFolder(QTreeWidgetItem* parent, const QString& folder)
{
    QDir dir(folder);
    const auto byName = [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    };
    QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    for (const QFileInfo& info : std::as_const(folders))
        FillTreeFromFolder(addNode(parent, info.fileName(), kImageFolder), folder + info.fileName() + QLatin1Char('/'));
    for (const QFileInfo& info : std::as_const(files))
        addNode(parent, info.fileName(), ScriptImageForName(info.fileName()));
}

QStringList TScriptTree::captionsUp(const QTreeWidgetItem* node) const
{
    QStringList captions;
    for (; node; node = node->parent())
        captions.append(node->text(0));
    return captions;
}

QString TScriptTree::NodeToPath(const QTreeWidgetItem* node) const
{
    return script::NodeToPath(captionsUp(node));
}

// The user's folder + the captions from below the user's root down to the node; empty
// when the node is not in the user's tree.
QString TScriptTree::userFolderPath(const QTreeWidgetItem* node) const
{
    QStringList parts;
    for (; node && !isUserRoot(node); node = node->parent())
        parts.prepend(node->text(0));
    if (!node)
        return {};
    QString path = m_userDir;
    for (const QString& part : parts)
        path += part + QLatin1Char('/');
    return path;
}

namespace {
template <typename Pred> QTreeWidgetItem* firstInTreeOrder(const QTreeWidget* tree, Pred pred)
{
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
    if (!node)
        return false;
    setCurrentItem(node);
    return true;
}

QTreeWidgetItem* TScriptTree::FindNodeByName(const QString& name) const
{
    const QString wanted = name.trimmed().toUpper();
    return firstInTreeOrder(this, [&](QTreeWidgetItem* n) { return n->text(0).trimmed().toUpper() == wanted; });
}

QStringList TScriptTree::nodeOutline() const
{
    QStringList lines;
    QTreeWidgetItemIterator it(const_cast<TScriptTree*>(this));
    for (; *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        lines.append(QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0));
    }
    return lines;
}

int TScriptTree::selectedCount() const
{
    return selectedNode() ? 1 : 0;
}

QStringList TScriptTree::selectedNodeCaptions(int index) const
{
    if (index != 0 || !selectedNode())
        return {};
    return captionsUp(selectedNode());
}

void TScriptTree::Refresh()
{
    const QString caption = selectedNode() ? selectedNode()->text(0) : QString();
    BuildScriptTree(m_user);
    if (!caption.isEmpty())
        SelectNodeByText(caption);
}

void TScriptTree::DeleteScript()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || isRoot(node))
        return;
    if (isGenericRoot(node->parent()) && CurrentRole != QLatin1String("ADMIN")) {
        prompts().showMessage(QStringLiteral("You cannot delete a Generic Script."));
        return;
    }
    const QString caption = node->text(0);
    if (caption == QLatin1String("Generic") || caption.toUpper() == m_user.toUpper())
        return;
    if (!prompts().confirm(QStringLiteral("Are you sure you want to delete ") + quoted(caption) + QLatin1Char('?')))
        return;
    CurrentScriptPath = NodeToPath(node);
    QFile::remove(CurrentScriptPath);
    setCurrentItem(node->parent());
    Refresh();
}

void TScriptTree::CreateFolder()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    const int image = imageIndex(node);
    const QString refusal = QStringLiteral("You can only create a folder in your User's directory.");
    if ((image == kImagePlain && !isUserRoot(node)) || (isScript(node) && isGenericRoot(node->parent()))) {
        prompts().showMessage(refusal);
        return;
    }
    QTreeWidgetItem* base = (image == kImageFolder || isRoot(node)) ? node : node->parent();
    QStringList parts;
    QTreeWidgetItem* root = base;
    for (; root->parent(); root = root->parent())
        parts.prepend(root->text(0));
    QString path = isGenericRoot(root) ? m_genericDir : m_userDir;
    for (const QString& part : parts)
        path += part + QLatin1Char('/');
    const std::optional<QString> name =
        prompts().askText(QStringLiteral("Create Folder"), QStringLiteral("Enter Folder Name:"));
    if (!name || name->isEmpty())
        return;
    const QString folder = path + *name;
    if (name->contains(QLatin1Char('/')) || !QDir().mkdir(folder))
        throw std::runtime_error((QStringLiteral("Error: Unable to create ") + folder).toStdString());
    Refresh();
}

void TScriptTree::DeleteFolder()
{
    QTreeWidgetItem* node = selectedNode();
    if (imageIndex(node) != kImageFolder)
        return;
    const QString caption = node->text(0);
    if (!prompts().confirm(QStringLiteral("Are you sure you want to delete folder ") + quoted(caption) +
                           QLatin1Char('?')))
        return;
    // Folders of the shared tree are not the user's to remove.
    QString path = userFolderPath(node);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    path.chop(1);
    if (QDir().rmdir(path)) {
        setCurrentItem(node->parent());
        Refresh();
    } else {
        prompts().showMessage(QStringLiteral("Cannot delete directory ") + quoted(caption) +
                              QStringLiteral(". Please verify that the directory is empty."));
    }
}

void TScriptTree::MoveSelectedScriptTo(QTreeWidgetItem* target)
{
    QTreeWidgetItem* script = selectedNode();
    if (!target || !isScript(script))
        return;
    if (imageIndex(target) != kImageFolder && !(isUserRoot(target) && !isUserRoot(script->parent())))
        return;
    const QString fileName = script->text(0);
    if (!prompts().confirm(QStringLiteral("Are you sure you want to move ") + quoted(fileName) +
                           QStringLiteral(" to folder ") + quoted(target->text(0)) + QLatin1Char('?')))
        return;
    const QString folder = userFolderPath(target);
    if (folder.isEmpty())
        return; // nothing moves into the shared tree
    const QString source = NodeToPath(script);
    const QString destination = folder + fileName;
    if (source != destination && !QFileInfo::exists(destination) && QFile::copy(source, destination)) {
        QFile::remove(source);
        BuildScriptTree(m_user);
        SelectNodeByText(fileName);
    } else {
        prompts().showMessage(QStringLiteral("Unable to move ") + quoted(fileName) + QStringLiteral(" to folder ") +
                              QLatin1Char('"') + target->text(0) +
                              QStringLiteral(". Verify the file does not already exist in destination."));
    }
}

bool TScriptTree::acceptsDrag(QObject* source) const
{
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
    if (!target)
        return;
    try {
        MoveSelectedScriptTo(target);
    } catch (const std::exception&) {
    }
}

} // namespace quillo
