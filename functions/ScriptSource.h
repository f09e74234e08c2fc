// Where a run's script comes from: the tree whose nodes name script files, a
// node's file, reading a script file, the template a new editor shows, and the
// addresses and function links scripts name. The runner and the windows call these.
#pragma once

#include <QStringList>
#include <QUrl>

namespace quillo::script {

// The tree whose selected nodes name scripts; the main window's tree implements it.
class ScriptTreeView {
public:
    virtual ~ScriptTreeView() = default;
    virtual int selectedCount() const = 0;
    // Captions of the index-th selected node and its ancestors: the node first,
    // the root ("Generic" or the user's node) last.
    virtual QStringList selectedNodeCaptions(int index) const = 0;
};

// The file path of a node given by its captions, node first: the captions below
// the root "Generic" or the user's node, joined by "/", after GenericDir or UserDir.
QString NodeToPath(const QStringList& captionsUp);

// The lines of a script file as the editor shows them: "\r\n" or "\n" ends a
// line, and so do a lone "\r" and the paragraph separator; a final line end adds
// no line, and an empty file is one empty line. Throws when the file cannot be read.
QStringList ReadScriptFile(const QString& path);

// The address of the script's last Navigate('...') line, or "".
QString FindStartAddress(const QStringList& lines);

// A function link a script offers: QuilloFunction('name', 'address').
struct FunctionLink {
    QString name;
    QString address;
    bool operator==(const FunctionLink&) const = default;
};

// The function links a script's lines name, in order.
QList<FunctionLink> FindFunctionLinks(const QStringList& lines);

// The address a script names: as written when it has a scheme (an invalid one
// stays invalid, so that loading it fails); a local file when it is a path
// ("/", "./", "../", "~/"); otherwise a web address as a user would type it
// ("www.example.com", "localhost:8080/x", "127.0.0.1:8080").
QUrl ScriptAddress(const QString& text);

// The lines of the script a new editor shows.
QStringList TemplateLines();

} // namespace quillo::script
