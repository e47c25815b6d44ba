/*
 * Runs the application's start against in-memory and file-based stores and checks what is left in
 * the store, the preferences and the state. A start does its backend step first, then decides from
 * the first-time flag in the preferences whether the secure store is to be emptied; a failure on
 * the way must leave stored data as it was. State writes are queued, so tests flush them before
 * looking at the store. Later tests cover the wallet list, which may be saved once it is known to
 * match the stored one, and the small helpers around the state.
 */
#include "test_support.h"

#include "app_startup.h"
#include "app_state.h"
#include "managers/app_helpers.h"
#include "managers/connection_manager.h"
#include "platform/fakes/memory_secure_store.h"
#include "platform/file_secure_store.h"

#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace pelko;
using namespace pelko::platform;
using pelko::test::await;

namespace {

// Store contents as a set-up application leaves them. Tests use the map both as the starting
// contents and as the expected value when nothing may have been touched.
QMap<QString, QString> earlierInstallation()
{
    // The wallet value is a JSON array whose elements are strings, and each string holds the JSON
    // object of one wallet. That is why its quotes are escaped twice.
    return {
        {"cv_hasSetupWallet", "true"}, {"cv_idleSeconds", "300"},   {"cv_hideBalance", "true"},
        {"cv_currentWalletIndex", "1"}, {"wallet", "[\"{\\\"alias\\\":\\\"old\\\"}\"]"},
        {"password", "[\"c2VjcmV0\"]"}, {"passEnc", "[\"c2FsdA==\"]"},
    };
}

// Wires a startup object to fakes. The startup member comes last because it receives pointers to
// the members above it: they are built before it and destroyed after it.
struct Start
{
    MemorySecureStore store;
    MemoryPreferences prefs;
    CVAppState state;
    // Counts runs of the backend step, so that a test can tell whether a retry repeats it.
    int backendInits = 0;
    AppStartup startup{&state, &store, &prefs,
                       {[this]() -> QCoro::Task<> { ++backendInits; co_return; }, {}}};

    // These are the values earlierInstallation stores under "password" and "passEnc"; they are
    // handed over before any test body runs.
    Start()
    {
        pelko::test::watchSecret("c2VjcmV0");
        pelko::test::watchSecret("c2FsdA==");
    }
    // Queued writes must land before the store they point at goes away.
    ~Start()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the whole test
        // program. It is turned into an ordinary test failure instead.
        try {
            await(state.flushWrites());
        } catch (...) {
            ADD_FAILURE() << "queued writes did not settle";
        }
    }
};

} // namespace

// The preferences hold no first-time flag here, and an absent flag counts as a first start.
TEST(Startup, FirstStartOnAFilledStoreEmptiesIt)
{
    Start s;
    s.store.entries = earlierInstallation();
    // Connected before the run, so that the notifications of the whole start are counted.
    QSignalSpy notified(&s.state, &CVAppState::changed);
    EXPECT_TRUE(await(s.startup.run()));
    // The set-up flag is written through the queue; without this flush the store could still be
    // seen without it.
    await(s.state.flushWrites());

    EXPECT_EQ(s.startup.status(), AppStartup::Status::Ready);
    EXPECT_TRUE(s.startup.wipedOnFirstStart());
    // Only the queued "false" of the set-up flag is left.
    EXPECT_EQ(s.store.entries, (QMap<QString, QString>{{"cv_hasSetupWallet", "false"}}));
    // The flag is now stored as false, so the next start will not empty the store again.
    EXPECT_EQ(s.prefs.getBool(AppStartup::firstTimeKey), std::optional<bool>(false));
    EXPECT_FALSE(s.state.hasSetupWallet());
    EXPECT_FALSE(s.state.hideBalance());
    EXPECT_TRUE(s.state.wallets().isEmpty());
    // Non-flag fields keep what the first load read, for the rest of the run.
    EXPECT_EQ(s.state.idleSeconds(), 300);
    EXPECT_EQ(s.state.currentWalletIndex(), 1);
    // Several fields change during the start, yet listeners are told once.
    EXPECT_EQ(notified.count(), 1);
}

TEST(Startup, SecondStartTouchesNothing)
{
    Start s;
    s.store.entries = earlierInstallation();
    // With the flag already false, the run just loads what is stored.
    s.prefs.values.insert(AppStartup::firstTimeKey, false);
    EXPECT_TRUE(await(s.startup.run()));
    await(s.state.flushWrites());
    EXPECT_FALSE(s.startup.wipedOnFirstStart());
    // Checked after the flush, so a write that was merely queued would be caught too.
    EXPECT_EQ(s.store.changes(), 0);
    EXPECT_EQ(s.store.entries, earlierInstallation());
    EXPECT_EQ(s.prefs.writes, 0);
    EXPECT_TRUE(s.state.hasSetupWallet());
    EXPECT_EQ(s.state.idleSeconds(), 300);
}

// A stored true has the same effect as the absent flag in the first test, and the run then sets it
// to false.
TEST(Startup, FirstTimeFlagStillTrueWipesAgain)
{
    Start s;
    s.store.entries = earlierInstallation();
    s.prefs.values.insert(AppStartup::firstTimeKey, true);
    EXPECT_TRUE(await(s.startup.run()));
    await(s.state.flushWrites());
    EXPECT_FALSE(s.store.entries.contains("wallet"));
    EXPECT_EQ(s.prefs.getBool(AppStartup::firstTimeKey), std::optional<bool>(false));
}

TEST(Startup, UnavailableStoreTakesTheErrorPathAndWritesNothing)
{
    Start s;
    s.store.entries = earlierInstallation();
    s.store.available = false;
    QSignalSpy failed(&s.startup, &AppStartup::failed);
    EXPECT_FALSE(await(s.startup.run()));
    EXPECT_EQ(s.startup.status(), AppStartup::Status::Failed);
    EXPECT_EQ(s.startup.errorText(), AppStartup::storeErrorText);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(s.store.changes(), 0);
    EXPECT_EQ(s.store.entries, earlierInstallation());
    // Leaving the flag unwritten keeps the first start pending, so the retry below still empties
    // the store.
    EXPECT_EQ(s.prefs.writes, 0); // "firstTime" not written

    // The keyring comes back: a retry finishes the start without repeating the backend step.
    s.store.available = true;
    // The spy has to exist before the retry, which reports its end through the signal and is not
    // awaited.
    QSignalSpy ready(&s.startup, &AppStartup::ready);
    s.startup.retry();
    ASSERT_TRUE(pelko::test::waitUntil([&] { return ready.count() == 1; }));
    // Two attempts, one backend run: a backend step that succeeded is not done again.
    EXPECT_EQ(s.backendInits, 1);
    EXPECT_TRUE(s.startup.wipedOnFirstStart());
}

TEST(Startup, DamagedStoreFileIsNeverWiped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("secure.json");
    {
        // The inner scope closes the file, which puts the text on disk before the store opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The text stops after a comma with no closing brace, so it is not valid JSON although the
        // wallet entry can still be read by eye.
        f.write("{\"wallet\":\"[\\\"{}\\\"]\",");
    }
    FileSecureStore store(path);
    MemoryPreferences prefs;
    CVAppState state;
    AppStartup startup(&state, &store, &prefs, {});
    EXPECT_FALSE(await(startup.run()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: the damaged file must stay available for recovery, neither emptied
    // nor rewritten.
    EXPECT_EQ(f.readAll(), QByteArray("{\"wallet\":\"[\\\"{}\\\"]\","));
    EXPECT_EQ(prefs.writes, 0);
}

TEST(Startup, FailingBackendStepStopsBeforeTheStore)
{
    MemorySecureStore store;
    MemoryPreferences prefs;
    CVAppState state;
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception therefore travels in the task and appears when it is awaited.
    AppStartup startup(&state, &store, &prefs,
                       {[]() -> QCoro::Task<> { throw std::runtime_error("backend down"); co_return; }, {}});
    EXPECT_FALSE(await(startup.run()));
    // A backend failure gives the general start text; the store text is the one expected when the
    // store is unavailable.
    EXPECT_EQ(startup.errorText(), AppStartup::startErrorText);
    EXPECT_TRUE(store.journal.isEmpty());
}

TEST(AppHelpers, GetWalletsReadsTheListAndRefusesAMalformedOne)
{
    MemorySecureStore store;
    CVAppState state;
    // Ties the state to this store. The later getWallets calls read the store afresh, which is why
    // changing its entries directly is enough to change their result.
    await(state.initializePersistedState(&store));
    // A store without a "wallet" entry is an empty list and not an error.
    EXPECT_TRUE(await(getWallets(&state)).isEmpty());

    auto w = std::make_shared<WalletStruct>();
    w->setAlias(QString("Main"));
    QJsonArray list{w->serialize()};
    store.entries.insert("wallet", QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    const auto wallets = await(getWallets(&state));
    ASSERT_EQ(wallets.size(), 1);
    EXPECT_EQ(wallets[0]->alias(), "Main");

    // The outer array is well formed, but its one element is not a complete JSON object. The call
    // throws instead of returning a shorter list.
    store.entries.insert("wallet", "[\"{broken\"]");
    EXPECT_THROW(await(getWallets(&state)), std::runtime_error);
    store.available = false;
    // A store that cannot be reached has its own exception type, so callers can tell it from a
    // malformed list.
    EXPECT_THROW(await(getWallets(&state)), SecureStoreError);
}

TEST(AppHelpers, SmallHelpers)
{
    EXPECT_FALSE(isMac());
    QCoreApplication::setApplicationVersion("1.2.3");
    EXPECT_EQ(getVersionNumber(), "1.2.3");
    MemoryClipboard clipboard;
    // An empty clipboard gives no value rather than an empty string.
    EXPECT_EQ(getClipboardData(clipboard), std::nullopt);
    clipboard.setText("addr");
    EXPECT_EQ(getClipboardData(clipboard), std::optional<QString>("addr"));
    // Cleared first, so the line found below must come from this call.
    pelko::test::logLines().clear();
    printDebug("step done");
    EXPECT_TRUE(pelko::test::logLines().contains("Debug print: step done"));
    // The whole location is lowered in case, query included: "/Home?Tab=Assets" becomes
    // "/home?tab=assets".
    setCurrentLocationProvider([] { return QUrl("/Home?Tab=Assets"); });
    EXPECT_EQ(getCurrentPath(), "/home?tab=assets");
    // The provider outlives this test, so it is removed again; without one the path is "/".
    setCurrentLocationProvider({});
    EXPECT_EQ(getCurrentPath(), "/");

    CVAppState state;
    QSignalSpy spy(&state, &CVAppState::changed);
    setSafePadding(&state, 24, 12);
    EXPECT_EQ(state.safePaddingTop(), 24);
    EXPECT_EQ(state.safePaddingBottom(), 12);
    // Setting the padding changes both values without a change notification.
    EXPECT_EQ(spy.count(), 0);
}

TEST(AppContext, StartsFromDeploymentSettingsWithAFileStore)
{
    QTemporaryDir dir;
    Deployment deployment;
    // The "store" folder does not exist yet, so the file check further down also shows that it
    // gets created.
    deployment.set("secureStoreFile", dir.filePath("store/secure.json"));
    deployment.set("preferencesFile", dir.filePath("prefs.ini"));
    deployment.set("forceOnline", "true");
    deployment.set("cardanoProjectId", "mainnetabcdef0123456789abcdef012345");
    pelko::test::watchSecret("mainnetabcdef0123456789abcdef012345");

    AppContext context(deployment, AppServices::createDefault(deployment), {});
    EXPECT_TRUE(await(context.startup()->run()));
    // The context works on the shared state instance and not on a local one, so this test looks
    // there for the deployment's value.
    EXPECT_EQ(CVAppState::instance()->cardanoProjectId(), "mainnetabcdef0123456789abcdef012345");
    await(CVAppState::instance()->flushWrites());
    EXPECT_TRUE(QFile::exists(dir.filePath("store/secure.json")));
    EXPECT_EQ(SettingsPreferences(dir.filePath("prefs.ini")).getBool(AppStartup::firstTimeKey), std::optional<bool>(false));

    context.startShellServices();
    ASSERT_TRUE(pelko::test::waitUntil([&] { return context.connectionManager()->isConnected(); }));
    EXPECT_TRUE(idleDetector()->isTimerRunning());
    // The default delay is 60 seconds, or 60000 ms; the bound allows one second to pass between
    // starting the timer and this check.
    EXPECT_GT(idleDetector()->remainingMs(), 59000);
    EXPECT_FALSE(context.notificationManager()->isShown());
}

TEST(Startup, UnreadablePreferencesNeverPassForAFirstStart)
{
    Start s;
    s.store.entries = earlierInstallation();
    // Unreadable preferences cannot say whether this is a first start, so the run must fail rather
    // than take the flag for absent and empty the store.
    s.prefs.readable = false;
    EXPECT_FALSE(await(s.startup.run()));
    EXPECT_EQ(s.startup.status(), AppStartup::Status::Failed);
    EXPECT_EQ(s.store.changes(), 0);
    EXPECT_EQ(s.prefs.writes, 0);

    QTemporaryDir dir; // a directory where the settings file should be cannot be read as one
    EXPECT_FALSE(SettingsPreferences(dir.path()).isReadable());
    // A missing file counts as readable, otherwise a new installation could not start.
    EXPECT_TRUE(SettingsPreferences(dir.filePath("absent.ini")).isReadable());
}

TEST(Startup, AFirstTimeValueThatIsNoFlagIsUnreadableNeverAFirstStart)
{
    // Even "1" and an empty value are refused: a value that is present but is no flag is treated
    // neither as true nor as absent.
    for (const QByteArray &value : {QByteArray("maybe"), QByteArray("1"), QByteArray("")}) {
        QTemporaryDir dir;
        const QString ini = dir.filePath("prefs.ini");
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // QSettings keeps keys without a group under [General] in an INI file, so this is read
            // as plain "firstTime".
            f.write("[General]\nfirstTime=" + value + "\n");
        }
        SettingsPreferences prefs(ini);
        MemorySecureStore store;
        store.entries = earlierInstallation();
        CVAppState state;
        AppStartup startup(&state, &store, &prefs, {});
        EXPECT_FALSE(await(startup.run())) << value.constData();
        EXPECT_EQ(startup.status(), AppStartup::Status::Failed);
        EXPECT_EQ(startup.errorText(), AppStartup::startErrorText);
        EXPECT_EQ(store.changes(), 0) << "nothing wiped";
        EXPECT_EQ(store.entries, earlierInstallation());
        EXPECT_TRUE(prefs.contains(AppStartup::firstTimeKey)) << "the value is left for whoever repairs it";

        // Repaired outside the application: the retry starts normally and wipes nothing.
        prefs.setBool(AppStartup::firstTimeKey, false);
        QSignalSpy ready(&startup, &AppStartup::ready);
        // The same startup object is used again, so the retry has to read the flag anew instead of
        // reusing the earlier failure.
        startup.retry();
        ASSERT_TRUE(pelko::test::waitUntil([&] { return ready.count() == 1; }));
        EXPECT_FALSE(startup.wipedOnFirstStart());
        EXPECT_EQ(store.entries, earlierInstallation());
    }
}

TEST(WalletList, NothingIsSavedUntilTheStoredListHasBeenRead)
{
    MemorySecureStore store;
    store.entries = earlierInstallation(); // a wallet is set up and listed
    CVAppState state;
    await(state.initializePersistedState(&store));
    // The stored flags say a wallet is set up, but the list has not been read yet, so the state
    // cannot vouch for its own copy.
    EXPECT_FALSE(state.walletsReadable());

    // The read fails: the list in memory is not the stored one, so saving is refused.
    store.entries.insert("wallet", "[\"{broken\"]");
    EXPECT_THROW(await(getWallets(&state)), std::runtime_error);
    // Filling the list in memory does not lift the block. Saving now would replace the stored
    // entry with this one blank wallet.
    state.setWallets({std::make_shared<WalletStruct>()});
    EXPECT_THROW(await(state.saveWallets()), WalletListUnreadable);
    store.available = false;
    EXPECT_THROW(await(getWallets(&state)), SecureStoreError);
    EXPECT_FALSE(state.walletsReadable());
    store.available = true;
    EXPECT_EQ(store.entries.value("wallet"), "[\"{broken\"]") << "left as found";

    // A read that succeeds opens the way.
    store.entries.insert("wallet", "[\"{\\\"alias\\\":\\\"old\\\"}\"]");
    const auto wallets = await(getWallets(&state));
    ASSERT_EQ(wallets.size(), 1);
    // The successful getWallets call is what permits saving; loading the flags was not enough.
    EXPECT_TRUE(state.walletsReadable());
    auto added = std::make_shared<WalletStruct>();
    added->setAlias("new");
    state.setWallets({wallets.first(), added});
    await(state.saveWallets());
    // Read back from the store to show that both wallets were written and kept their order.
    const auto stored = await(getWallets(&state));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]->alias(), "old");
    EXPECT_EQ(stored[1]->alias(), "new");
}

TEST(WalletList, WithNoWalletSetUpOrAfterTheFirstStartWipeTheListMayBeSaved)
{
    {
        MemorySecureStore store;
        CVAppState state;
        await(state.initializePersistedState(&store));
        // With nothing set up, no stored list can be lost, so saving is allowed without a read.
        EXPECT_TRUE(state.walletsReadable()) << "no wallet was ever set up";
    }
    Start s;
    s.store.entries = earlierInstallation();
    EXPECT_TRUE(await(s.startup.run()));
    EXPECT_TRUE(s.startup.wipedOnFirstStart());
    // After the wipe, the empty list in memory matches the store, so no read is needed here
    // either.
    EXPECT_TRUE(s.state.walletsReadable());
    await(s.state.saveWallets());
    // Saving an empty list writes "[]" and does not leave the entry out.
    EXPECT_EQ(s.store.entries.value("wallet"), "[]");
}

TEST(PersistedState, ANegativeStoredIdleDelayKeepsTheDefaultLock)
{
    // Negative values fall back to 60, while "0" is kept as 0, so the limit lies below zero and
    // not at it.
    const std::pair<const char *, int> cases[] = {{"-1", 60}, {"-300", 60}, {"0", 0}, {"300", 300}};
    for (const auto &[text, expected] : cases) {
        MemorySecureStore store;
        store.entries.insert("cv_idleSeconds", text);
        CVAppState state;
        await(state.initializePersistedState(&store));
        EXPECT_EQ(state.idleSeconds(), expected) << text;
    }
}

TEST(AppHelpers, TheVersionIsTheBuildsUnlessTheApplicationNamesOne)
{
    // The application version is shared by the whole process, so it is put back at the end for the
    // tests that follow.
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(getVersionNumber(), QStringLiteral(PELKO_VERSION));
    EXPECT_FALSE(getVersionNumber().isEmpty());
    QCoreApplication::setApplicationVersion(before);
}
