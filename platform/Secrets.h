// The values a run must not show: the hidden (PASSWORD) parameters the
// parameter store handed to a script and the login password. GetParam adds
// each hidden value it returns, a compilation the login password; text leaving
// for the output pane, a terminal, a log, a report or a message box goes through
// MaskSecrets first, which puts "***" where a value stood. Process-wide, as a
// run's values are.
#pragma once

#include <QString>

namespace quillo {

// Values shorter than this are not held: masking every "1" or "ab" would make
// the output unreadable and hide nothing worth hiding.
inline constexpr qsizetype kShortestSecret = 4;

inline const QString kSecretMask = QStringLiteral("***");

// Holds value from now on; empty and short values are ignored.
void AddSecret(const QString& value);
// text with every held value replaced by kSecretMask, longest values first.
QString MaskSecrets(const QString& text);
// Forgets every value (a new user's session; tests).
void ClearSecrets();

} // namespace quillo
