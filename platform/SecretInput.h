// A password that never stands on the command line, where every local user
// can read it (/proc/PID/cmdline): from a file only its owner can read, or
// from the first line of standard input.
#pragma once

#include <QString>

#include <cstdio>
#include <optional>

namespace quillo {

struct SecretRead {
    std::optional<QString> value; // the first line, its line break dropped
    QString error;                // why there is no value, for the user
};

// The first line of the file, when it is a regular file of the running user
// that no one else may read or write (mode 0600 or 0400).
SecretRead ReadSecretFile(const QString& path);
// The first line of the stream (standard input).
SecretRead ReadSecretLine(std::FILE* in = stdin);

} // namespace quillo
