#pragma once

#include <QString>

namespace quillo::browser {

// Source of the page agent (the agent.js resource).
const QString& agentSource();
// Builds the expression that hands one JSON request to the agent; it yields null when
// the agent is not in the world it runs in.
QString agentCallExpression(const QByteArray& requestJson);

} // namespace quillo::browser
