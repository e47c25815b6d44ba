#include "file_secure_store.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cstring>
#include <limits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko::platform {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const auto n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

FileSecureStore::FileSecureStore(QString path) : m_path(std::move(path)) {}

QJsonObject FileSecureStore::load() const
{
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        throw SecureStoreError(QStringLiteral("Secure store file cannot be opened: %1").arg(errnoText()));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw SecureStoreError(QStringLiteral("Secure store file cannot be opened: %1").arg(file.errorString()));
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        throw SecureStoreError(QStringLiteral("Secure store file cannot be examined: %1").arg(errnoText()));
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        throw SecureStoreError(QStringLiteral("Secure store file is not a file of this user"));
    // Others may have read the secrets already; say so, and close the file to them from now on.
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            throw SecureStoreError(QStringLiteral("Secure store file is open to other users and its mode cannot be repaired: %1")
                                       .arg(errnoText()));
        qWarning().noquote() << QStringLiteral("Secure store file %1 was open to other users (mode %2); its mode is now 0600")
                                    .arg(m_path, QString::number(info.st_mode & 07777, 8));
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SecureStoreError(QStringLiteral("Secure store file cannot be read: %1").arg(file.errorString()));
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(data, &error);
    // A damaged file is an error, never an empty store: reading it as empty would let the next
    // write replace whatever could still be recovered from it. Every write leaves a JSON object,
    // so an empty file is damaged too.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw SecureStoreError(QStringLiteral("Secure store file is damaged"));
    if (!m_leftoversChecked) {
        m_leftoversChecked = true;
        removeLeftoverCopies();
    }
    return doc.object();
}

// A writer killed between writing its copy and renaming it leaves the copy behind: the whole
// store, secrets included, which would outlive anything later removed from the store. Only copies
// of writers that are gone go, and only once the main file has been read whole, so that a damaged
// store keeps whatever could still restore it.
void FileSecureStore::removeLeftoverCopies() const
{
    const QFileInfo info(m_path);
    const QString prefix = info.fileName() + QStringLiteral(".tmp-");
    QDirIterator it(info.absolutePath(), {prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        bool isNumber = false;
        const qint64 pid = it.fileName().mid(prefix.size()).toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == qint64(::getpid()))
            continue;
        // ESRCH: no such process. EPERM is a live process of someone else: its copy stays.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st{};
        const QByteArray name = QFile::encodeName(path);
        if (::lstat(name.constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (::unlink(name.constData()) == 0)
            qInfo().noquote() << QStringLiteral("Removed %1, a copy of the secure store left by an ended process").arg(path);
        else
            qWarning().noquote() << QStringLiteral("A copy of the secure store left by an ended process cannot be removed: %1 (%2)")
                                        .arg(path, errnoText());
    }
}

void FileSecureStore::save(const QJsonObject &entries) const
{
    const QFileInfo info(m_path);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir))
        throw SecureStoreError(QStringLiteral("Secure store directory cannot be created"));

    const QByteArray data = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    const QByteArray finalPath = QFile::encodeName(info.absoluteFilePath());
    const QByteArray tmpPath = finalPath + ".tmp-" + QByteArray::number(qint64(::getpid()));

    // Created 0600 from the start, so the secrets are never readable by others, not even briefly.
    // The copy is a new file of its own: a link at its name is never followed, and a file there (a
    // hard link to another name, a copy left by an ended process with this id) is never written
    // into. Whatever is in the way is removed (unlink takes the entry, never a link's target) and
    // the name is taken once more.
    const auto create = [&] {
        return ::open(tmpPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    };
    int fd = create();
    if (fd < 0 && errno == EEXIST && ::unlink(tmpPath.constData()) == 0)
        fd = create();
    if (fd < 0)
        throw SecureStoreError(QStringLiteral("Secure store file cannot be written: %1").arg(errnoText()));
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const QString writeError = ok ? QString() : errnoText();
    ::close(fd);
    if (!ok) {
        ::unlink(tmpPath.constData());
        throw SecureStoreError(QStringLiteral("Secure store file cannot be written: %1").arg(writeError));
    }
    if (::rename(tmpPath.constData(), finalPath.constData()) != 0) {
        const QString renameError = errnoText();
        ::unlink(tmpPath.constData());
        throw SecureStoreError(QStringLiteral("Secure store file cannot be replaced: %1").arg(renameError));
    }
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key)
{
    const auto entries = load();
    const auto it = entries.constFind(key);
    if (it == entries.constEnd() || !it->isString())
        co_return std::nullopt;
    co_return it->toString();
}

QCoro::Task<> FileSecureStore::write(QString key, QString value)
{
    auto entries = load();
    entries.insert(key, value);
    save(entries);
    co_return;
}

QCoro::Task<> FileSecureStore::remove(QString key)
{
    auto entries = load();
    if (!entries.contains(key))
        co_return;
    entries.remove(key);
    save(entries);
}

QCoro::Task<> FileSecureStore::removeAll()
{
    // Written even over a damaged file: erasing everything is exactly what was asked.
    save(QJsonObject());
    co_return;
}

QString FileSecureStore::describe() const
{
    return QStringLiteral("file %1").arg(m_path);
}

} // namespace pelko::platform
