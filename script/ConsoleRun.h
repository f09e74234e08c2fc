// What a run nobody watches prints on standard output: the output pane as it
// grows, each error with its place, and each page that could not be loaded.
#pragma once

#include <QString>

class QObject;

namespace quillo::script {

class TScriptForm;

// program names the lines that are the program's own ("quillo: ...").
void PrintRunOutput(TScriptForm& host, QObject* context, const QString& program);

} // namespace quillo::script
