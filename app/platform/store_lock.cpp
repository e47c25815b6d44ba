/*
 * Turns a lock file path into an exclusive hold: pathFor() picks the path, acquire() opens the
 * file and locks it, and release() or the destructor closes it. The descriptor reaches m_fd only
 * once the lock is taken, so m_fd >= 0 means held. cannotWriteIn() stands apart and touches no
 * lock state.
 */
#include "store_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::platform {

StoreLock::StoreLock(QString path) : m_path(std::move(path)) {}

StoreLock::~StoreLock()
{
    release();
}

StoreLock::Result StoreLock::acquire()
{
    // flock belongs to the open file, so opening it again here would conflict with our own hold.
    if (m_fd >= 0)
        return Result::Held;
    m_error.clear();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("there is no folder for it");
        return Result::Failed;
    }
    const QFileInfo info(m_path);
    std::error_code made;
    // A folder that already exists is no error; `made` is set only when creation fails.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(info.absolutePath()).toStdString()), made);
    if (made) {
        m_error = QString::fromLocal8Bit(made.message());
        return Result::Failed;
    }
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    // Close-on-exec: a program the application starts must not keep the store locked after it.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    int rc;
    // A signal may interrupt the call; only then is it repeated.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        // Another open of the file has the lock; errorText() stays empty, as cleared above.
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Held;
}

void StoreLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the only descriptor ends the lock
    // Makes a repeated release(), or the destructor after it, do nothing.
    m_fd = -1;
}

QString StoreLock::folder() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
}

std::optional<QString> cannotWriteIn(const QString &folder)
{
    // mkostemp() replaces the six X in place, so `probe` then names the file to unlink.
    QByteArray probe = QFile::encodeName(folder) + "/.pelko-write-check-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.constData());
    return std::nullopt;
}

QString StoreLock::pathFor(const QString &secureStoreFile)
{
    // The suffix is appended to the full name: /a/store.json gives /a/store.json.lock.
    if (!secureStoreFile.isEmpty())
        return QFileInfo(secureStoreFile).absoluteFilePath() + QStringLiteral(".lock");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // No configuration folder (no home): no path, and acquire() fails rather than lock elsewhere.
    return config.isEmpty() ? QString() : config + QStringLiteral("/keychain-store.lock");
}

} // namespace pelko::platform
