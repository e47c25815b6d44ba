#pragma once

#include <QString>

#include <optional>

namespace pelko::platform {

// One running application per secure store: every instance rewrites the whole store and the
// wallet list from what it read at start, so a second one would silently drop what the first one
// saved. The hold is the kernel's lock on an open lock file (flock): it ends with the process,
// also one that is killed, so a crash never leaves a stale lock behind. The file itself stays.
class StoreLock
{
public:
    enum class Result { Held, HeldElsewhere, Failed };

    explicit StoreLock(QString path);
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // Takes the lock without waiting; creates the lock file (and its folder) when missing.
    Result acquire();
    void release();
    bool isHeld() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // The folder of the lock file: the store file's, or the configuration folder.
    QString folder() const;
    // Why the last acquire() failed (the system's reason), for the log and the user.
    QString errorText() const { return m_error; }

    // The lock of the store the deployment selects: beside a configured store file, else in the
    // application's configuration folder, since the platform keychain holds one store per user.
    static QString pathFor(const QString &secureStoreFile);

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

// Why no new file can be made in `folder` (the system's reason, e.g. "Permission denied" or
// "Read-only file system"), nullopt when one can. Tried for real, with a file made and removed at
// once: the mode bits alone do not tell (a read-only file system, the owner's own rights).
std::optional<QString> cannotWriteIn(const QString &folder);

} // namespace pelko::platform
