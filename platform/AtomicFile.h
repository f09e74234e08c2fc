// Files that are replaced whole, never torn: write a temporary file beside the
// target, flush it to disk, then rename it over the target. A target that is a
// symbolic link is written through: the file it finally names is replaced in
// its own folder and the link stays a link.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace quillo {

struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Replaces path with data atomically; the file gets the given permission bits
// (owner read/write only by default). Throws FileError naming the file.
void writeFileAtomically(const QString& path, const QByteArray& data, int mode = 0600);

// The same for a file several users may share: a file replaced keeps its
// permission bits and (where this user may) its group; a new file gets the
// given bits, with the owner's bits for the group too in a set-group-ID folder,
// the way a group shares an installation.
void writeSharedFileAtomically(const QString& path, const QByteArray& data, int mode = 0600);

// For a file the program makes for the user (a report, a recorded script, a
// manifest): path itself is created or replaced atomically, so that a symbolic
// link there is replaced by the file, never written through. The file gets
// mode less the process's umask. Throws FileError naming the file.
void replaceFileAtomically(const QString& path, const QByteArray& data, int mode);

// The process's file mode creation mask.
int currentUmask();

// Reads a whole file. Throws FileError naming the file when it exists but cannot
// be read; returns false when it does not exist.
bool readWholeFile(const QString& path, QByteArray* data);

// The file path finally names: symbolic links followed, also a last one that
// points to no file yet. Throws FileError for a loop of links.
QString finalTarget(const QString& path);

// Removes the temporary files that writers of path left when they died. Writers
// make them only while holding path's lock, so nothing is removed while anyone
// holds it (a live writer's file) or when no writer has ever locked path.
void removeStaleTemporaryFiles(const QString& path);

// An exclusive advisory lock on "<path>.lock" (beside the file path finally
// names; a lock file that is a symbolic link is refused), held for the
// object's lifetime, so
// that read-modify-write cycles of several processes on one file do not interleave.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace quillo
