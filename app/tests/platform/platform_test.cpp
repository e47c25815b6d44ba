/*
 * Exercises the platform layer mostly against the real system: files in temporary folders, child
 * processes, links, the clipboard and name lookups. Asynchronous calls go through the blocking
 * await of the test support, so each step has finished before the next line looks at its effect.
 * The secure store tests put chosen bytes and modes on disk, call the store, then check both its
 * answer and what is left in the folder. The log lines are shared state, so the test that counts
 * them clears them first. The remaining tests cover address filtering, preferences, biometrics and
 * the layering of deployment settings.
 */
#include "../test_support.h"

#include "platform/biometric_store.h"
#include "platform/clipboard.h"
#include "platform/connectivity.h"
#include "platform/deployment.h"
#include "platform/file_secure_store.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace pelko;
using namespace pelko::platform;
using pelko::test::await;

namespace {
// Gives only the permission bits: a regular file's st_mode of 0100600 masked with 0777 is 0600. A
// file that cannot be examined gives 0, which never equals the 0600 the tests expect.
mode_t fileMode(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}
} // namespace

TEST(FileSecureStore, RoundTripInOwnerOnlyFile)
{
    QTemporaryDir dir;
    // The folder "nested" does not exist yet, so the first write has to create it.
    const QString path = dir.filePath("nested/secure.json");
    FileSecureStore store(path);
    EXPECT_EQ(await(store.read("cv_hideBalance")), std::nullopt); // no file yet: nothing stored

    await(store.write("cv_hideBalance", "true"));
    await(store.write("wallet", "[\"{\\\"alias\\\":\\\"a\\\"}\"]"));
    EXPECT_EQ(fileMode(path), mode_t(0600));
    EXPECT_EQ(await(store.read("cv_hideBalance")), QString("true"));
    // A second store object on the same path shows that the value reached the file and is not just
    // remembered by the first object.
    EXPECT_EQ(await(FileSecureStore(path).read("wallet")), QString("[\"{\\\"alias\\\":\\\"a\\\"}\"]"));

    await(store.remove("cv_hideBalance"));
    // Removing a key that was never stored must not throw.
    await(store.remove("never-there"));
    EXPECT_EQ(await(store.read("cv_hideBalance")), std::nullopt);
    EXPECT_TRUE(await(store.read("wallet")).has_value());

    // Clears the entries but not the file: the listing below still expects secure.json, and
    // nothing else.
    await(store.removeAll());
    EXPECT_EQ(await(store.read("wallet")), std::nullopt);
    // No temporary files left behind.
    EXPECT_EQ(QDir(dir.filePath("nested")).entryList(QDir::Files), QStringList{"secure.json"});
}

TEST(FileSecureStore, DamagedFileIsAnErrorAndIsNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("secure.json");
    {
        // The inner scope closes the file, so its bytes are on disk before the store looks at it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"wallet\": \"keep me\""); // cut short
    }
    FileSecureStore store(path);
    EXPECT_THROW(await(store.read("wallet")), SecureStoreError);
    // A write to another key must fail too. If the unreadable content were taken as an empty
    // store, saving this one entry would replace the wallet text that may still be recovered by
    // hand.
    EXPECT_THROW(await(store.write("cv_hideBalance", "true")), SecureStoreError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\"wallet\": \"keep me\""));
}

TEST(FileSecureStore, ALooseFileIsClosedToOthersOnFirstReadAndTheLogSaysSo)
{
    // The modes open the file in different ways: 0644 to reading by group and others, 0660 to the
    // group alone, 0606 to others alone, 0777 to everyone. A check of only the group bits or only
    // the other bits would miss one of them.
    for (const mode_t loose : {mode_t(0644), mode_t(0660), mode_t(0606), mode_t(0777)}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("secure.json");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\"cv_hideBalance\":\"true\"}");
        }
        ::chmod(QFile::encodeName(path).constData(), loose);
        // Lines from an earlier round would otherwise be counted again, and the check for exactly
        // one warning would fail from the second mode on.
        pelko::test::logLines().clear();
        FileSecureStore store(path);
        // Reading alone repairs it: the secrets must not stay open until some later write.
        EXPECT_EQ(await(store.read("cv_hideBalance")), QString("true")) << std::oct << loose;
        EXPECT_EQ(fileMode(path), mode_t(0600)) << std::oct << loose;
        EXPECT_TRUE(pelko::test::logLines().filter("open to other users").size() == 1)
            << std::oct << loose << " " << pelko::test::logLines().join('|').toStdString();
        EXPECT_TRUE(pelko::test::logLines().filter("cv_hideBalance").isEmpty()) << "the log names no entry";
    }
}

TEST(FileSecureStore, AnEmptyFileIsDamagedNotAnEmptyStore)
{
    // One file has no bytes at all and one has only white space; neither is a JSON document, so
    // both must be reported as damage.
    for (const QByteArray &content : {QByteArray(), QByteArray(" \n")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("secure.json");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        ::chmod(QFile::encodeName(path).constData(), 0600);
        FileSecureStore store(path);
        EXPECT_THROW(await(store.read("wallet")), SecureStoreError) << content.size();
        // The write must refuse as well, or it would turn the damaged file into a valid store and
        // hide that entries were lost.
        EXPECT_THROW(await(store.write("wallet", "[]")), SecureStoreError) << content.size();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), content) << "left as found";
    }
}

namespace {
// Replaces the file's content and sets mode 0600, so the repair of loose modes plays no part in
// the tests that use it. It returns void because ASSERT_TRUE needs that; a failed assertion leaves
// only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0600);
}
} // namespace

TEST(FileSecureStore, CopiesLeftByEndedWritersGoOnceTheStoreIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("secure.json");
    const QByteArray copy = "{\"wallet\":\"a keystore\"}";
    // Supplies the id of a process that is still running; 30 seconds is meant to outlast the
    // checks, and it is killed at the end.
    QProcess alive;
    alive.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(alive.waitForStarted());
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    // Taken before waitForFinished, because QProcess reports 0 once the process has ended. The
    // assertion below catches a 0 before it gets into a file name.
    const qint64 endedId = ended.processId();
    ended.waitForFinished();
    ASSERT_NE(endedId, 0);

    // With an ended process 4321 this is secure.json.tmp-4321. The names that follow each change
    // one thing: the state of the process, the suffix, or the store the copy belongs to.
    const QString gone = path + ".tmp-" + QString::number(endedId);
    const QString running = path + ".tmp-" + QString::number(alive.processId());
    const QString own = path + ".tmp-" + QString::number(QCoreApplication::applicationPid());
    const QString other = path + ".tmp-backup";
    // Carries the ended process's id like the first name, so only the part before ".tmp-" can save
    // it from removal.
    const QString otherStore = dir.filePath("other.json.tmp-") + QString::number(endedId);
    for (const QString &p : {gone, running, own, other, otherStore})
        writeFile(p, copy);

    // A damaged store keeps every copy: one of them may be all that is left of it.
    writeFile(path, "{\"cv_hideBalance\":");
    EXPECT_THROW(await(FileSecureStore(path).read("cv_hideBalance")), SecureStoreError);
    EXPECT_TRUE(QFile::exists(gone));

    writeFile(path, "{\"cv_hideBalance\":\"true\"}");
    // The store file is whole again, so this read succeeds and may clear the leftover copy that
    // the failed read had to keep.
    FileSecureStore store(path);
    EXPECT_EQ(await(store.read("cv_hideBalance")), QString("true"));
    EXPECT_FALSE(QFile::exists(gone)) << "the copy of an ended writer";
    EXPECT_TRUE(QFile::exists(running)) << "a writer still running";
    EXPECT_TRUE(QFile::exists(own)) << "this process's own";
    EXPECT_TRUE(QFile::exists(other)) << "not a writer's copy";
    EXPECT_TRUE(QFile::exists(otherStore)) << "another store's";
    // Ends the sleep process before its QProcess is destroyed.
    alive.kill();
    alive.waitForFinished();
}

// Whatever stands at the name of the writer's copy (a link to a file elsewhere, a hard link to
// one) is never written through: the store is written, the other file keeps its bytes, and no
// copy or link is left behind.
TEST(FileSecureStore, TheCopyIsANewFileNeverALinkOrAFileInItsPlace)
{
    // The first round plants a symbolic link, the second a hard link.
    for (const bool symbolic : {true, false}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("secure.json");
        const QString elsewhere = dir.filePath("elsewhere.txt");
        writeFile(elsewhere, "not the store");
        writeFile(path, "{\"cv_hideBalance\":\"true\"}");
        // The name a write from this very process uses for its copy, so the planted link is sure
        // to be in the way.
        const QByteArray copy = QFile::encodeName(path + ".tmp-" + QString::number(QCoreApplication::applicationPid()));
        const QByteArray target = QFile::encodeName(elsewhere);
        // Both calls return 0 on success. A hard link shares its content with elsewhere.txt, so
        // writing into it would change that file just as following the symbolic link would.
        ASSERT_EQ(symbolic ? ::symlink(target.constData(), copy.constData()) : ::link(target.constData(), copy.constData()), 0);

        FileSecureStore store(path);
        await(store.write("wallet", "a keystore"));
        EXPECT_EQ(await(FileSecureStore(path).read("wallet")), QString("a keystore")) << symbolic;
        QFile other(elsewhere);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), QByteArray("not the store")) << symbolic;
        EXPECT_EQ(fileMode(path), mode_t(0600)) << symbolic;
        // Had the planted link itself been moved into place, the store's path would now be a link.
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << symbolic;
        // System and Hidden widen the listing to dangling links and dot files, so a leftover
        // cannot go unnoticed. Entries come sorted by name, which fixes the order of the expected
        // list.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
                  (QStringList{"elsewhere.txt", "secure.json"}))
            << symbolic;
    }
}

TEST(UrlLauncher, OpensOnlyWebAddresses)
{
    // Covers the scheme in capitals, which is still accepted, other schemes, an https address with
    // no host, a path with no scheme and an empty string.
    const struct
    {
        const char *url;
        bool opened;
    } cases[] = {
        {"https://etherscan.io/tx/0xabc", true},
        {"http://example.com/a?b=c", true},
        {"HTTPS://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"https://", false},
        {"/tx/0xabc", false},
        {"", false},
    };
    for (const auto &c : cases) {
        RecordingUrlLauncher launcher;
        EXPECT_EQ(launcher.open(QUrl(QString::fromUtf8(c.url))), c.opened) << c.url;
        // The return value is not enough: a refused address must not have been recorded as opened
        // either.
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1 : 0) << c.url;
    }
}

TEST(Preferences, IniFileRoundTripAndAbsence)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        // This object is gone at the end of the scope, so the next one can answer only from the
        // file.
        SettingsPreferences prefs(path);
        EXPECT_EQ(prefs.getBool("firstTime"), std::nullopt);
        prefs.setBool("firstTime", false);
        prefs.setBool("__theme_mode__", true);
    }
    SettingsPreferences again(path);
    // A stored false must stay distinct from a missing entry, which reads as nullopt.
    EXPECT_EQ(again.getBool("firstTime"), std::optional<bool>(false));
    EXPECT_EQ(again.getBool("__theme_mode__"), std::optional<bool>(true));
    again.remove("__theme_mode__");
    EXPECT_EQ(SettingsPreferences(path).getBool("__theme_mode__"), std::nullopt);
}

TEST(BiometricStore, UnavailableFailsReadsAndRefusesWrites)
{
    UnavailableBiometricStore store;
    EXPECT_FALSE(await(store.canAuthenticate()));
    // The failure arrives as a status in the result, not as an exception; write and remove report
    // theirs by returning false.
    EXPECT_EQ(await(store.read("pelko_biometrics", "Authenticate to unlock your wallet")).status,
              BiometricRead::Status::Failed);
    EXPECT_FALSE(await(store.write("pelko_biometrics", "[]", "Unlock to save data")));
    EXPECT_FALSE(await(store.remove("pelko_biometrics")));
}

TEST(Clipboard, SystemClipboardRoundTrip)
{
    SystemClipboard clipboard;
    clipboard.setText("bc1qexampleaddress");
    EXPECT_EQ(clipboard.text(), std::optional<QString>("bc1qexampleaddress"));
}

TEST(SystemConnectivity, LooksUpNamesAndReportsAState)
{
    SystemConnectivity connectivity;
    // Which kinds are reported depends on the machine, so the test asks only that the list is not
    // empty.
    const auto kinds = await(connectivity.checkConnectivity());
    EXPECT_FALSE(kinds.isEmpty());
    EXPECT_TRUE(await(connectivity.lookupHost("localhost")));
    // An empty name must give the answer false, not an exception.
    EXPECT_FALSE(await(connectivity.lookupHost("")));
}

TEST(Deployment, DefaultsFileAndEnvironmentInThatOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deployment.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two of these keys, priceApiKey and connectivityHost, are also set in the environment
        // below; the other two come from the file alone. That shows both that the environment wins
        // and that it leaves other file values in place.
        f.write(R"({"supabaseUrl":"https://project.example.co","priceApiKey":"CG-file-key-000000000000000",
                   "connectivityHost":"file.example","forceOnline":true})");
    }
    QProcessEnvironment env;
    env.insert("PELKO_PRICE_API_KEY", "CG-env-key-0000000000000000");
    env.insert("PELKO_CONNECTIVITY_HOST", "env.example");

    // Built without load, so it shows the values that hold when neither source sets anything.
    const Deployment defaults;
    EXPECT_EQ(defaults.priceApiKey(), QString());
    EXPECT_EQ(defaults.supabaseAnonKey(), QString());
    EXPECT_EQ(defaults.connectivityHost(), QString("example.com"));
    EXPECT_FALSE(defaults.forceOnline());

    const auto d = Deployment::load(path, env);
    EXPECT_TRUE(d.problems().isEmpty()) << d.problems().join("; ").toStdString();
    EXPECT_EQ(d.supabaseUrl(), QString("https://project.example.co"));
    EXPECT_EQ(d.priceApiKey(), QString("CG-env-key-0000000000000000"));
    EXPECT_EQ(d.connectivityHost(), QString("env.example"));
    EXPECT_TRUE(d.forceOnline());
    // Each capital starts a new word: quickNodePrivate becomes QUICK_NODE_PRIVATE behind the
    // PELKO_ prefix.
    EXPECT_EQ(Deployment::envName("quickNodePrivate"), QString("PELKO_QUICK_NODE_PRIVATE"));
}

TEST(Deployment, PlainHttpOnlyToLoopbackAndProblemsNameNoValue)
{
    const struct
    {
        const char *url;
        bool accepted;
    } cases[] = {
        {"https://api.example.com", true},  {"http://127.0.0.1:54321", true}, {"http://localhost:8080/rest", true},
        {"http://[::1]:9000", true},        {"http://api.example.com", false}, {"ftp://api.example.com", false},
        {"not a url at all", false},        {"", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Deployment::isAcceptableUrl(QString::fromUtf8(c.url)), c.accepted) << c.url;

    QProcessEnvironment env;
    env.insert("PELKO_SUPABASE_URL", "http://backend.example.com");
    env.insert("PELKO_SUPABASE_ANON_KEY", "anon-key-value-123");
    // The empty path means no file is given. The count of one below shows that this is not itself
    // a problem; only the http address is.
    const auto d = Deployment::load({}, env);
    EXPECT_EQ(d.supabaseUrl(), QString()); // rejected, default kept
    ASSERT_EQ(d.problems().size(), 1);
    // Problems and the summary are text for people to read, so neither may carry the value: the
    // address is left out, and the key appears only as (set).
    EXPECT_FALSE(d.problems().first().contains("backend.example.com"));
    EXPECT_FALSE(d.summary().contains("anon-key-value-123"));
    EXPECT_TRUE(d.summary().contains("supabaseAnonKey=(set)"));
}

TEST(Deployment, BrokenFileKeepsDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deployment.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    // Closing writes the buffered bytes out, so load meets the broken text and not an empty file.
    f.close();
    // With an empty environment, the host checked below can come only from the defaults.
    const auto d = Deployment::load(path, {});
    EXPECT_EQ(d.problems().size(), 1);
    EXPECT_EQ(d.connectivityHost(), QString("example.com"));
}
