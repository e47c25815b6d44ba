// The real application binary started twice on one store: the second start must end at once with
// its message and leave every file as it was; once the first is killed, a new start runs.

#include "app_startup.h"
#include "pages/load/start_refusal.h"
#include "platform/store_lock.h"
#include "platform/preferences.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <csignal>
#include <grp.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

void endWithTheTest(QProcess &p, std::optional<uid_t> uid = std::nullopt);

// The binary as `uid` can start it. The build folder may lie in one only its owner enters (a
// clone made with mktemp -d is 0700), so another user starts a link to it (a copy across file
// systems) in a folder anyone may enter.
QString binaryFor(std::optional<uid_t> uid)
{
    if (!uid)
        return QStringLiteral(PELKO_APP_BINARY);
    static QTemporaryDir reachable;
    static const QString path = [] {
        ::chmod(QFile::encodeName(reachable.path()).constData(), 0755);
        // The binary finds the project's shared libraries in the build tree: every folder above
        // them must let the other user pass (a clone made with mktemp -d does not).
        for (QString dir = QFileInfo(QStringLiteral(PELKO_APP_BINARY)).absolutePath(); dir.size() > 1;
             dir = QFileInfo(dir).absolutePath()) {
            struct stat st;
            if (::stat(QFile::encodeName(dir).constData(), &st) == 0)
                ::chmod(QFile::encodeName(dir).constData(), st.st_mode | 0111);
        }
        const QString to = reachable.filePath(QStringLiteral("pelko"));
        if (::link(PELKO_APP_BINARY, QFile::encodeName(to).constData()) != 0)
            QFile::copy(QStringLiteral(PELKO_APP_BINARY), to);
        return to;
    }();
    return path;
}

// One start of the binary offscreen, on the given store and preferences, in a home of its own;
// as the user `uid` when one is given (the test runs as root: file modes bind only other users).
class Instance
{
public:
    Instance(const QString &home, const QString &store, const QString &preferences, const QMap<QString, QString> &extra = {},
             std::optional<uid_t> uid = std::nullopt)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("PELKO_DEPLOYMENT_FILE"), home + QStringLiteral("/deployment.json"));
        env.insert(QStringLiteral("PELKO_SECURE_STORE_FILE"), store);
        env.insert(QStringLiteral("PELKO_PREFERENCES_FILE"), preferences);
        env.insert(QStringLiteral("PELKO_FORCE_ONLINE"), QStringLiteral("true"));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        endWithTheTest(m_process, uid);
        m_process.start(binaryFor(uid), {});
    }
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits until the output holds `text` or the process ends.
    bool waitForOutput(const QString &text, int timeoutMs = 60000)
    {
        // Counted reads of up to 100 ms each: a loaded machine waits longer, never shorter.
        for (int polls = timeoutMs / 100; !output().contains(text); --polls) {
            if (m_process.state() == QProcess::NotRunning || polls <= 0)
                return output().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    QString output()
    {
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return m_output;
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
};

// Ends with the test, however the test ends; runs as `uid` when one is given.
void endWithTheTest(QProcess &p, std::optional<uid_t> uid)
{
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent, uid] {
        if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(*uid)) != 0 || ::setuid(*uid) != 0))
            ::_exit(126);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
    });
}

QString run(const QString &program, const QStringList &arguments, const QMap<QString, QString> &env = {}, int timeoutMs = 30000)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    endWithTheTest(p);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    p.waitForFinished(2000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TwoInstances, TheSecondStartOnAStoreSaysTheApplicationRunsAndWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QString store = dir.filePath(QStringLiteral("store/secure.json"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("store"))));
    {
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"hideBalance":"true","pelkoTestEntry":"saved by the first window"})");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The first instance's profile has started before: its start erases nothing.
    const QString profile = dir.filePath(QStringLiteral("profile.ini"));
    pelko::platform::SettingsPreferences(profile).setBool(pelko::AppStartup::firstTimeKey, false);

    auto first = std::make_unique<Instance>(home, store, profile);
    ASSERT_TRUE(first->waitForOutput(QStringLiteral("Store lock held:"))) << first->output().toStdString();
    const QByteArray storeBefore = bytesOf(store);
    const QByteArray profileBefore = bytesOf(profile);
    const QStringList filesBefore = QDir(dir.filePath(QStringLiteral("store"))).entryList(QDir::Files | QDir::Hidden);

    // The same profile, and a fresh one: a start on a fresh profile erases the store it finds, so
    // without the lock that one would wipe what the first window keeps.
    const QString freshProfile = dir.filePath(QStringLiteral("fresh.ini"));
    for (const QString &preferences : {profile, freshProfile}) {
        SCOPED_TRACE(preferences.toStdString());
        Instance second(home, store, preferences);
        ASSERT_TRUE(second.process().waitForFinished(60000)) << second.output().toStdString();
        EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
        EXPECT_NE(second.process().exitCode(), 0);
        EXPECT_TRUE(second.output().contains(alreadyRunningText)) << second.output().toStdString();
        EXPECT_FALSE(second.output().contains(QStringLiteral("Store lock held:")));
        EXPECT_EQ(bytesOf(store), storeBefore);
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("store"))).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
    EXPECT_EQ(bytesOf(profile), profileBefore);
    EXPECT_FALSE(QFile::exists(freshProfile));
    EXPECT_EQ(first->process().state(), QProcess::Running);

    // Killed with no chance to clean up: its lock goes with it, and the next start runs.
    ::kill(pid_t(first->process().processId()), SIGKILL);
    ASSERT_TRUE(first->process().waitForFinished(10000));
    first.reset();
    Instance next(home, store, profile);
    ASSERT_TRUE(next.waitForOutput(QStringLiteral("Store lock held:"))) << next.output().toStdString();
    EXPECT_FALSE(next.output().contains(alreadyRunningText));
    EXPECT_EQ(next.process().state(), QProcess::Running);
}

// On a screen the second start shows its message in a window, and ends (not 0) once it is closed.
TEST(TwoInstances, OnADisplayTheSecondStartShowsItsMessageUntilTheUserClosesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps brings both)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QString store = dir.filePath(QStringLiteral("secure.json"));
    const QString profile = dir.filePath(QStringLiteral("profile.ini"));
    pelko::platform::SettingsPreferences(profile).setBool(pelko::AppStartup::firstTimeKey, false);

    // A display of its own: Xvfb picks a free number and writes it out.
    QProcess xvfb;
    endWithTheTest(xvfb);
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("800x600x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForReadyRead(20000));
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb.readLine()).trimmed();

    Instance first(home, store, profile);
    ASSERT_TRUE(first.waitForOutput(QStringLiteral("Store lock held:"))) << first.output().toStdString();
    const QByteArray storeBefore = bytesOf(store);
    Instance second(home, store, profile, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}, {QStringLiteral("DISPLAY"), display}});
    const QMap<QString, QString> x{{QStringLiteral("DISPLAY"), display}};
    const QString window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--name"), QStringLiteral("^Pelko App$")},
                               x, 60000)
                               .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(window.isEmpty()) << second.output().toStdString();
    EXPECT_TRUE(second.waitForOutput(alreadyRunningText, 5000)) << second.output().toStdString();
    // It waits for the user.
    EXPECT_FALSE(second.process().waitForFinished(1000));
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, x);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, x);
    ASSERT_TRUE(second.process().waitForFinished(20000)) << second.output().toStdString();
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.process().exitCode(), 0);
    EXPECT_EQ(bytesOf(store), storeBefore);
    EXPECT_EQ(first.process().state(), QProcess::Running);
    xvfb.kill();
    xvfb.waitForFinished(5000);
}

// Hands a folder tree to `uid`, so that a start as that user can use it.
bool giveTo(const QString &path, uid_t uid)
{
    if (::lchown(QFile::encodeName(path).constData(), uid, gid_t(uid)) != 0)
        return false;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (::lchown(QFile::encodeName(it.next()).constData(), uid, gid_t(uid)) != 0)
            return false;
    return true;
}

// A store folder that takes no new file, or a lock file that cannot be opened, stops the start
// before anything is read or written, with a message that names the folder and the system's reason.
TEST(StoreFolder, AFolderThatCannotBeWrittenOrALockThatCannotBeOpenedStopsTheStartSayingWhereAndWhy)
{
    // File modes bind no one but other users: as root, the binary runs as nobody.
    const std::optional<uid_t> user = ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
    struct Case
    {
        const char *what;
        std::function<void(const QString &folder, const QString &lock)> prepare;
        std::function<QString(const QString &folder)> message;
    };
    const Case cases[] = {
        {"a read-only folder that holds the lock file",
         [](const QString &folder, const QString &lock) {
             QFile(lock).open(QIODevice::WriteOnly);
             ::chmod(QFile::encodeName(folder).constData(), 0555);
         },
         [](const QString &folder) { return folderNotWritableText(folder, QStringLiteral("Permission denied")); }},
        {"a read-only folder without it",
         [](const QString &folder, const QString &) { ::chmod(QFile::encodeName(folder).constData(), 0555); },
         [](const QString &folder) { return lockFailedText(folder, QStringLiteral("Permission denied")); }},
        {"a lock file that is a folder",
         [](const QString &, const QString &lock) { QDir().mkpath(lock); },
         [](const QString &folder) { return lockFailedText(folder, QStringLiteral("Is a directory")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString folder = dir.filePath(QStringLiteral("store"));
        const QString store = folder + QStringLiteral("/secure.json");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile f(store);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(R"({"pelkoTestEntry":"kept"})");
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        const QString profile = dir.filePath(QStringLiteral("profile.ini"));
        pelko::platform::SettingsPreferences(profile).setBool(pelko::AppStartup::firstTimeKey, false);
        c.prepare(folder, pelko::platform::StoreLock::pathFor(store));
        if (user) {
            ASSERT_TRUE(giveTo(dir.path(), *user));
        }
        const QByteArray before = bytesOf(store);
        Instance start(home, store, profile, {}, user);
        ASSERT_TRUE(start.process().waitForFinished(60000)) << start.output().toStdString();
        EXPECT_NE(start.process().exitCode(), 0);
        EXPECT_TRUE(start.output().contains(c.message(folder))) << start.output().toStdString();
        EXPECT_FALSE(start.output().contains(QStringLiteral("Store lock held:")));
        EXPECT_EQ(bytesOf(store), before);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}
