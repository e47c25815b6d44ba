#include "platform/store_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using pelko::platform::StoreLock;

namespace {

// A child process that locks the file as another instance would, says so through a pipe and waits
// to be killed. Only system calls after the fork: this process has threads.
pid_t holdInChild(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    const bool told = ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    return told && ok == '1' ? pid : -1;
}

} // namespace

TEST(StoreLock, OneHolderAtATimeAndTheHoldEndsWithTheHolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder of a store that was never written is made.
    const QString path = dir.filePath(QStringLiteral("new/secure.json.lock"));
    StoreLock first(path);
    ASSERT_EQ(first.acquire(), StoreLock::Result::Held);
    EXPECT_TRUE(first.isHeld());
    EXPECT_EQ(first.acquire(), StoreLock::Result::Held); // again: still ours

    StoreLock second(path);
    EXPECT_EQ(second.acquire(), StoreLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_EQ(second.acquire(), StoreLock::Result::Held);
    second.release();

    // A holder killed with no chance to clean up leaves the file but not the lock.
    const pid_t holder = holdInChild(path);
    ASSERT_GT(holder, 0);
    StoreLock third(path);
    EXPECT_EQ(third.acquire(), StoreLock::Result::HeldElsewhere);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(third.acquire(), StoreLock::Result::Held);
}

TEST(StoreLock, AFolderThatCannotHoldTheLockFileIsAFailureWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    StoreLock underAFile(blocker + QStringLiteral("/secure.json.lock"));
    EXPECT_EQ(underAFile.acquire(), StoreLock::Result::Failed);
    EXPECT_FALSE(underAFile.errorText().isEmpty());

    // A lock path that is a link is not followed (it could point at any file of the user).
    const QString target = dir.filePath(QStringLiteral("target"));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    const QString link = dir.filePath(QStringLiteral("secure.json.lock"));
    ASSERT_TRUE(QFile::link(target, link));
    StoreLock throughLink(link);
    EXPECT_EQ(throughLink.acquire(), StoreLock::Result::Failed);

    // No configuration folder to hold the keychain's lock: a failure, not a lock somewhere else.
    StoreLock nowhere{QString()};
    EXPECT_EQ(nowhere.acquire(), StoreLock::Result::Failed);
}

TEST(StoreLock, BesideTheStoreFileOrInTheConfigFolderForTheKeychain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(StoreLock::pathFor(dir.filePath(QStringLiteral("secure.json"))), dir.filePath(QStringLiteral("secure.json.lock")));
    // A relative store path is the file the store opens: relative to the working folder.
    EXPECT_EQ(StoreLock::pathFor(QStringLiteral("store.json")), QDir::current().absoluteFilePath(QStringLiteral("store.json.lock")));
    const QString keychain = StoreLock::pathFor(QString());
    EXPECT_EQ(keychain, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/keychain-store.lock"));
    EXPECT_FALSE(keychain.startsWith(QStringLiteral("/keychain")));
}
