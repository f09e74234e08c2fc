// The page that lists a script's function links (QuilloFunction('Name',
// 'address') lines): a frame page, NBFunc.html, around the list, functemp.html,
// whose links open in the frame's window. The main window writes it when a
// script is clicked in the tree; no widgets, so tests drive it directly.
#pragma once

#include "functions/ScriptSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

using script::FindFunctionLinks;
using script::FunctionLink;

class FunctionLinkPage {
public:
    // The pages live in dir (ending in "/").
    explicit FunctionLinkPage(const QString& dir = DefaultDir());

    // A folder of the user's own: in the runtime folder, or the cache folder.
    static QString DefaultDir();

    QString framePath() const { return m_dir + QStringLiteral("NBFunc.html"); }
    QString listPath() const { return m_dir + QStringLiteral("functemp.html"); }

    // Writes the list for the script file (and the frame when it is missing) and
    // returns the addresses listed; a script that cannot be read lists none.
    // Nothing when the list cannot be written. Throws std::runtime_error when an
    // earlier list cannot be deleted.
    std::optional<QStringList> write(const QString& scriptFile) const;

private:
    QString m_dir;
};

} // namespace quillo
