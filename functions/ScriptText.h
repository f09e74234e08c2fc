// Script-side strings are UTF-8 bytes (std::string); Qt and the widgets use
// QString. The one conversion at that boundary.
#pragma once

#include <QString>

#include <string>

namespace quillo::script {

inline QString fromScript(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline std::string toScript(const QString& s)
{
    return s.toUtf8().toStdString();
}

} // namespace quillo::script
