/*
 * Builds a flat, pre-ordered list of nodes from two folder trees on disk, the shared "_Generic"
 * folder and the current user's folder, and handles selection, the context menu and file
 * operations over that list. Each node records its parent's index and its depth, so paths are
 * rebuilt by walking parent links up to a root. Each operation that changes the disk (delete,
 * create folder, move) asks through prompts() first, then rebuilds the whole list from disk and
 * selects again by caption. toJson hands the nodes, the selection and the menu flags to a view.
 */
#include "runhost/ScriptTreeModel.h"

#include "platform/Prompts.h"
#include "core/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace quillo::script {

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Matching uses contains rather than a suffix test, and ".NBS" is tested first: "a.nbs.bak" is
// still a search script, and "x.nbl.nbs" is search, not login.
int TreeImageForName(const QString& fileName)
{
    const QString upper = fileName.toUpper();
    if (upper.contains(QLatin1String(".NBS")))
        return kTreeSearch;
    if (upper.contains(QLatin1String(".NBL")))
        return kTreeLogin;
    return kTreePlain;
}

int ScriptTreeModel::add(int parent, const QString& caption, int image)
{
    // A root gets depth 0 and each child its parent's depth plus one. Because fill adds a folder
    // before recursing into it, a node's children always come after it in m_nodes.
    m_nodes.append(Node {caption, image, parent, parent < 0 ? 0 : m_nodes[parent].depth + 1});
    return int(m_nodes.size()) - 1;
}

void ScriptTreeModel::build(const QString& user)
{
    m_user = user;
    // The list is rebuilt from scratch, so every earlier node index and the selection become
    // invalid here.
    ++m_generation;
    m_nodes.clear();
    m_selected = -1;
    fill(add(-1, QStringLiteral("Generic"), kTreePlain), DataDir + QStringLiteral("_Generic/"));
    // Only the caption is recased ("jOHN" shows as "John"); the folder read below still uses the
    // name exactly as given.
    const QString caption = user.left(1).toUpper() + user.mid(1).toLower();
    fill(add(-1, caption, kTreePlain), DataDir + user + QLatin1Char('/'));
}

// Folders first, then files, each in name order with letter case ignored.
void ScriptTreeModel::fill(int parent, const QString& folder)
{
    QDir dir(folder);
    const auto byName = [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        // Ties of the case-insensitive compare fall back to a case-sensitive one, so "a.nbs" and
        // "A.nbs" still sort in a fixed order.
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    };
    QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    for (const QFileInfo& info : std::as_const(folders))
        fill(add(parent, info.fileName(), kTreeFolder), folder + info.fileName() + QLatin1Char('/'));
    for (const QFileInfo& info : std::as_const(files))
        add(parent, info.fileName(), TreeImageForName(info.fileName()));
}

void ScriptTreeModel::refresh()
{
    // The selection survives a rebuild by caption only: with duplicate captions, selectByText
    // picks the first match in tree order, and a caption that no longer exists leaves nothing
    // selected.
    const QString caption = valid(m_selected) ? m_nodes[m_selected].caption : QString();
    build(m_user);
    if (!caption.isEmpty())
        selectByText(caption);
}

bool ScriptTreeModel::select(int index)
{
    // An invalid index leaves the current selection as it was.
    if (!valid(index))
        return false;
    m_selected = index;
    return true;
}

bool ScriptTreeModel::selectByText(const QString& caption)
{
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].caption == caption)
            return select(i);
    return false;
}

bool ScriptTreeModel::isScript(int index) const
{
    return valid(index) && (m_nodes[index].image == kTreeLogin || m_nodes[index].image == kTreeSearch);
}

QStringList ScriptTreeModel::outline() const
{
    QStringList lines;
    for (const Node& n : m_nodes)
        lines.append(QString(n.depth * 2, QLatin1Char(' ')) + n.caption);
    return lines;
}

TreeMenuState ScriptTreeModel::popup()
{
    // With nothing selected, or with a plain node (a root or a non-script file) selected, the
    // flags from the previous selection are returned unchanged.
    if (!valid(m_selected))
        return m_menu;
    const int image = m_nodes[m_selected].image;
    if (image == kTreeFolder)
        m_menu = {false, false, false, true};
    else if (image == kTreeLogin || image == kTreeSearch)
        m_menu = {true, true, true, false};
    return m_menu;
}

QStringList ScriptTreeModel::captionsUp(int index) const
{
    QStringList captions;
    // Captions run from the node up to its root: a script "a.nbs" in folder "X" under Generic
    // gives ["a.nbs", "X", "Generic"].
    for (; valid(index); index = m_nodes[index].parent)
        captions.append(m_nodes[index].caption);
    return captions;
}

QStringList ScriptTreeModel::selectedNodeCaptions(int index) const
{
    // Only index 0 yields captions; any other index gives an empty list.
    return index == 0 ? captionsUp(m_selected) : QStringList();
}

QString ScriptTreeModel::executablePath() const
{
    if (!valid(m_selected))
        return {};
    const QString caption = m_nodes[m_selected].caption;
    if (caption == QLatin1String("Generic") || caption.compare(CurrentUser, Qt::CaseInsensitive) == 0 ||
        isRoot(m_selected))
        return {};
    const QString path = NodeToPath(captionsUp(m_selected));
    // A folder node, or a file that has vanished since the last build, gives an empty path.
    return QFileInfo(path).isFile() ? path : QString();
}

QString ScriptTreeModel::userFolderPath(int index) const
{
    QStringList parts;
    // The walk stops at the user root. A node under Generic runs past its root to index -1, so the
    // empty result below means the node is not in the user's tree.
    for (; valid(index) && !isUserRoot(index); index = m_nodes[index].parent)
        parts.prepend(m_nodes[index].caption);
    if (!valid(index))
        return {};
    QString path = DataDir + m_user + QLatin1Char('/');
    for (const QString& part : parts)
        path += part + QLatin1Char('/');
    return path;
}

void ScriptTreeModel::deleteScript()
{
    const int node = m_selected;
    if (!valid(node) || isRoot(node))
        return;
    // Only scripts directly under the Generic root are refused to non-ADMIN roles; scripts in
    // deeper Generic folders pass this check.
    if (isGenericRoot(m_nodes[node].parent) && CurrentRole != QLatin1String("ADMIN")) {
        prompts().showMessage(QStringLiteral("You cannot delete a Generic Script."));
        return;
    }
    const QString caption = m_nodes[node].caption;
    if (caption == QLatin1String("Generic") || caption.toUpper() == m_user.toUpper())
        return;
    if (!prompts().confirm(QStringLiteral("Are you sure you want to delete ") + quoted(caption) + QLatin1Char('?')))
        return;
    // CurrentScriptPath keeps pointing at the deleted file after this.
    CurrentScriptPath = NodeToPath(captionsUp(node));
    QFile::remove(CurrentScriptPath);
    // The parent is selected before refresh so that refresh selects the parent's caption again
    // once the list is rebuilt.
    m_selected = m_nodes[node].parent;
    refresh();
}

void ScriptTreeModel::createFolder()
{
    const int node = m_selected;
    if (!valid(node))
        return;
    const int image = m_nodes[node].image;
    // Refused: roots other than the user's, other plain files, and scripts directly under Generic.
    // A folder anywhere, including inside Generic, is accepted.
    if ((image == kTreePlain && !isUserRoot(node)) || (isScript(node) && isGenericRoot(m_nodes[node].parent))) {
        prompts().showMessage(QStringLiteral("You can only create a folder in your User's directory."));
        return;
    }
    // A script's new folder goes beside it, in the script's parent folder.
    const int base = (image == kTreeFolder || isRoot(node)) ? node : m_nodes[node].parent;
    QStringList parts;
    int root = base;
    // Captions are collected up to, but not including, the root; the root only decides which data
    // folder the path starts from.
    for (; m_nodes[root].parent >= 0; root = m_nodes[root].parent)
        parts.prepend(m_nodes[root].caption);
    QString path = DataDir + (isGenericRoot(root) ? QStringLiteral("_Generic") : m_user) + QLatin1Char('/');
    for (const QString& part : parts)
        path += part + QLatin1Char('/');
    const std::optional<QString> name =
        prompts().askText(QStringLiteral("Create Folder"), QStringLiteral("Enter Folder Name:"));
    if (!name || name->isEmpty())
        return;
    const QString folder = path + *name;
    // A name with '/' or a failed mkdir (for example, a folder that already exists) throws; a
    // cancelled or empty name returns without a message.
    if (name->contains(QLatin1Char('/')) || !QDir().mkdir(folder))
        throw std::runtime_error((QStringLiteral("Error: Unable to create ") + folder).toStdString());
    refresh();
}

void ScriptTreeModel::deleteFolder()
{
    const int node = m_selected;
    if (!valid(node) || m_nodes[node].image != kTreeFolder)
        return;
    const QString caption = m_nodes[node].caption;
    if (!prompts().confirm(QStringLiteral("Are you sure you want to delete folder ") + quoted(caption) +
                           QLatin1Char('?')))
        return;
    QString path = userFolderPath(node);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    // The trailing '/' from userFolderPath is removed before rmdir, which succeeds only when the
    // folder is empty.
    path.chop(1);
    if (QDir().rmdir(path)) {
        m_selected = m_nodes[node].parent;
        refresh();
    } else {
        prompts().showMessage(QStringLiteral("Cannot delete directory ") + quoted(caption) +
                              QStringLiteral(". Please verify that the directory is empty."));
    }
}

void ScriptTreeModel::moveSelectedTo(int target)
{
    const int script = m_selected;
    if (!valid(target) || !isScript(script))
        return;
    // The target must be a folder, or the user root when the script does not already sit directly
    // in it.
    if (m_nodes[target].image != kTreeFolder && !(isUserRoot(target) && !isUserRoot(m_nodes[script].parent)))
        return;
    const QString fileName = m_nodes[script].caption;
    const QString targetCaption = m_nodes[target].caption;
    if (!prompts().confirm(QStringLiteral("Are you sure you want to move ") + quoted(fileName) +
                           QStringLiteral(" to folder ") + quoted(targetCaption) + QLatin1Char('?')))
        return;
    const QString folder = userFolderPath(target);
    if (folder.isEmpty())
        return; // nothing moves into the shared tree
    const QString source = NodeToPath(captionsUp(script));
    const QString destination = folder + fileName;
    // The move is a copy followed by a remove; an existing destination or identical paths leave
    // both files untouched.
    if (source != destination && !QFileInfo::exists(destination) && QFile::copy(source, destination)) {
        QFile::remove(source);
        build(m_user);
        // Selection goes to the first node with the file's name, which may be a same-named file
        // elsewhere in the tree.
        selectByText(fileName);
    } else {
        prompts().showMessage(QStringLiteral("Unable to move ") + quoted(fileName) + QStringLiteral(" to folder ") +
                              QLatin1Char('"') + targetCaption +
                              QStringLiteral(". Verify the file does not already exist in destination."));
    }
}

QJsonObject ScriptTreeModel::toJson() const
{
    QJsonArray nodes;
    for (const Node& n : m_nodes)
        nodes.append(
            QJsonObject {{"caption", n.caption}, {"image", n.image}, {"depth", n.depth}, {"parent", n.parent}});
    return {{"nodes", nodes},
            {"selected", m_selected},
            {"menu", QJsonObject {{"execute", m_menu.execute},
                                  {"view", m_menu.view},
                                  {"deleteScript", m_menu.deleteScript},
                                  {"deleteFolder", m_menu.deleteFolder}}}};
}

} // namespace quillo::script
