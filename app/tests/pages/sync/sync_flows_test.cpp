// The synchronisation flow the address book and the settings share: the one-time question about
// the cloud copy, the synchronisation behind the password, the wallet-list store and the one
// message of a failure episode, with recording fakes for every outside step.

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/contacts/contact_flows.h"
#include "pages/contacts/contact_save.h"
#include "pages/sync/sync_flows.h"
#include "run_to_end.h"
#include "toast_lines.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

// googletest finds PrintTo by argument-dependent lookup, so the overload has to sit in QString's
// own namespace. The macros open that namespace when Qt is built with one and expand to nothing
// otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using Status = pelko::services::CloudSyncResult::Status;

// The expected texts are spelt out in full, so a change of wording in the flow shows up as a
// failed comparison.
const QString kInfoText = QStringLiteral("Your contacts and configurations are stored encrypted so that you can use them "
                                         "across multiple devices. You can turn this off on settings.");
const QString kDeletedText =
    QStringLiteral("Looks like you've previously deleted your data from the cloud, would you like to re-enable cloud syncing.");
const QString kPhrase = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

// One record per call of the fake synchronisation. The fake fills it from a brace list, so the
// fields must stay in the order of the call's arguments: two swapped bools would still compile.
struct SyncCall
{
    QString phrase;
    bool keepLocal = true;
    bool activate = false;
};

// The fakes are lambdas that capture this: the plain fields are switches a test sets before
// running a flow, and the lists record what the flow did. SyncFlowServices, the toast overlay and
// the failure episode live outside the fixture, so both SetUp and TearDown have to reset them.
class SyncFlowsTest : public ::testing::Test
{
protected:
    // googletest runs this once per test, and the table-driven tests call it again for every row.
    // A new field that is not reset here would carry its value from one row into the next.
    void SetUp() override
    {
        // On a repeated SetUp this destroys the state that the services still point to, so no flow
        // may run until sync.state is set again below.
        state = std::make_unique<CVAppState>();
        ToastOverlayModel::instance()->clear();
        // Without this, an outage told in an earlier row would silence the toast the next row
        // expects.
        flows::endFailureEpisode();
        rows.clear();
        backendDown = storeFails = false;
        passwordGiven = true;
        answer = true;
        syncResult = {};
        readIds.clear(), dialogs.clear(), prompts.clear();
        stored.clear();
        syncs.clear();
        wallet = makeWallet(true);
        // The current wallet is the second of two, so a flow that marks the wrong one is caught:
        // the stored flags must read {false, true}. Both wallets have the same addresses, so the
        // row id alone could not tell them apart.
        state->setWallets({makeWallet(true), wallet});
        state->setCurrentWalletIndex(1);
        state->setCurrentWallet(wallet);

        auto &sync = SyncFlowServices::current();
        sync = SyncFlowServices{};
        sync.state = state.get();
        // The id is recorded before the throw, so failed reads count as well. The exception
        // surfaces where the flow awaits the task.
        sync.readCloudRows = [this](QString id) -> QCoro::Task<QList<CloudRowFlags>> {
            readIds << id;
            if (backendDown)
                throw std::runtime_error("Network unreachable");
            co_return rows;
        };
        sync.showInfoDialog = [this](QString title, QString text) -> QCoro::Task<> {
            dialogs << title + QStringLiteral(" / ") + text;
            co_return;
        };
        // The answer has three states: yes, no, and an empty optional for a dismissed dialog. The
        // button labels are recorded too, which tells this dialog from the plain information one
        // in the shared list.
        sync.showConfirmDialog = [this](QString title, QString text, QString yes, QString no)
            -> QCoro::Task<std::optional<bool>> {
            dialogs << title + QStringLiteral(" / ") + text + QStringLiteral(" [") + yes + QStringLiteral("|") + no + QStringLiteral("]");
            co_return answer;
        };
        // A failing store is played as an exception, not as a false result. The list is cleared
        // first, so it holds the flags of the last write, in wallet order.
        sync.storeWallets = [this](QList<WalletStructPtr> list) -> QCoro::Task<bool> {
            if (storeFails)
                throw std::runtime_error("The secure store refused the write");
            stored.clear();
            for (const auto &w : list)
                stored << w->hasBeenAskedToSync();
            co_return true;
        };
        // Stands in for the password prompt: success leaves the phrase in the state for the flow
        // to take, a refusal leaves it empty. The check inside fails any test in which an earlier
        // phrase is still there when the user is asked.
        sync.askForPhrase = [this](QString button, QString description) -> QCoro::Task<bool> {
            prompts << button + QStringLiteral(" / ") + description;
            EXPECT_TRUE(state->tempMnemonic().isEmpty());
            if (passwordGiven)
                state->setTempMnemonic(kPhrase);
            co_return passwordGiven;
        };
        sync.syncWalletConfigs = [this](QString phrase, bool keepLocal, bool activate)
            -> QCoro::Task<pelko::services::CloudSyncResult> {
            syncs.append({phrase, keepLocal, activate});
            // The phrase is out of the state while the synchronisation runs.
            EXPECT_TRUE(state->tempMnemonic().isEmpty());
            co_return syncResult;
        };
    }

    void TearDown() override
    {
        // The hooks hold a pointer to this fixture and the services hold one to its state. Both
        // must go before the fixture is destroyed, since the services outlive it.
        SyncFlowServices::current() = SyncFlowServices{};
        ToastOverlayModel::instance()->clear();
        flows::endFailureEpisode();
    }

    // The Ethereum account comes first, so code that took the first account instead of the Bitcoin
    // one would compute a different row id. Without the Bitcoin account there is no address to
    // derive an id from.
    static WalletStructPtr makeWallet(bool withBitcoin)
    {
        auto w = std::make_shared<WalletStruct>();
        QList<AccountStructPtr> accounts;
        auto eth = std::make_shared<AccountStruct>();
        eth->setChain(Chains::Ethereum).setAddress(QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94"));
        accounts << eth;
        if (withBitcoin) {
            auto btc = std::make_shared<AccountStruct>();
            btc->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
            accounts << btc;
        }
        w->setAccounts(accounts);
        return w;
    }

    QStringList toasts() const { return shownToasts(); }

    std::unique_ptr<CVAppState> state;
    WalletStructPtr wallet;
    QList<CloudRowFlags> rows;
    bool backendDown = false;
    bool storeFails = false;
    bool passwordGiven = true;
    std::optional<bool> answer = true;
    pelko::services::CloudSyncResult syncResult;

    QStringList readIds, dialogs, prompts;
    // The asked mark of each wallet in the last list written; it stays empty when the store was
    // not reached or threw.
    QList<bool> stored;
    QList<SyncCall> syncs;
};

} // namespace

// Follow the last row: the wallet has synchronisation off, the cloud row has both flags set and
// the user says yes. The wallet then ends with synchronisation on, the activation pending and one
// synchronisation with activate true. With "No" instead, the same wallet stays off and nothing is
// synchronised.
TEST_F(SyncFlowsTest, AsksOnceThenSynchronisesWithReenablingOnlyAfterYes)
{
    const QString deletedQuestion = QStringLiteral("Data deleted / ") + kDeletedText + QStringLiteral(" [Yes|No]");
    const QString info = QStringLiteral("Data synchronization / ") + kInfoText;
    struct Case
    {
        const char *name;
        // Both flags of a row must be set to bring the question about deleted data. A row of
        // {true, false} gets the information dialog, just as an empty list does.
        QList<CloudRowFlags> rows;
        // Has an effect only where the question is shown; in the rows with the information dialog
        // the value true is not consulted, and activate stays false.
        std::optional<bool> answer;
        // The wallet's synchronisation switch as it stands before the question.
        bool wantsCopy;
        QString dialog;
        int syncs;
        bool activate;
    };
    // "Yes" to taking a deleted copy up again turns synchronisation on, whatever it was, and is
    // kept on the wallet until a synchronisation has done it.
    const Case cases[] = {
        {"no cloud row", {}, true, true, info, 1, false},
        {"deleted, Yes", {{true, true}}, true, true, deletedQuestion, 1, true},
        {"deleted, No", {{true, true}}, false, true, deletedQuestion, 1, false},
        {"deleted, dismissed", {{true, true}}, std::nullopt, true, deletedQuestion, 1, false},
        {"only contacts ignored", {{true, false}}, true, true, info, 1, false},
        {"copy not wanted", {}, true, false, info, 0, false},
        {"copy not wanted, deleted, No", {{true, true}}, false, false, deletedQuestion, 0, false},
        {"copy not wanted, deleted, Yes", {{true, true}}, true, false, deletedQuestion, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the row's values are set: it resets rows and answer and replaces the
        // wallet.
        SetUp();
        rows = c.rows;
        answer = c.answer;
        wallet->setCloudSynchronized(c.wantsCopy);
        runToEnd(flows::askForSynchronization());

        // The cloud row is looked up by the lowercase hex SHA-256 of the Bitcoin address, and is
        // read once per question.
        EXPECT_EQ(readIds, QStringList{QStringLiteral("%1").arg(
                               QString::fromLatin1(QCryptographicHash::hash("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu",
                                                                            QCryptographicHash::Sha256).toHex()))});
        EXPECT_EQ(dialogs, QStringList{c.dialog});
        EXPECT_TRUE(wallet->hasBeenAskedToSync());
        EXPECT_EQ(stored, (QList<bool>{false, true})); // only the current wallet is marked, and stored
        EXPECT_EQ(wallet->cloudSynchronized(), c.wantsCopy || c.activate);
        // The mark is still set although the fake reported success: the flow does not clear it
        // itself, but leaves that to the synchronisation service, which is faked here.
        EXPECT_EQ(wallet->syncActivationPending(), c.activate);
        // An ASSERT, because syncs[0] is read below. A mismatch ends the whole test, so the rows
        // after it do not run.
        ASSERT_EQ(syncs.size(), c.syncs);
        if (c.syncs) {
            EXPECT_EQ(prompts, QStringList{QStringLiteral("Sync / Confirm your password to synchronize your wallet.")});
            EXPECT_EQ(syncs[0].phrase, kPhrase);
            EXPECT_FALSE(syncs[0].keepLocal);
            EXPECT_EQ(syncs[0].activate, c.activate);
        } else {
            EXPECT_TRUE(prompts.isEmpty());
        }
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(SyncFlowsTest, AnUnreadableStatusIsShownAndAskedAgainLater)
{
    struct Case
    {
        const char *name;
        bool bitcoin;
        bool down;
        QString toast;
        int reads;
    };
    const Case cases[] = {
        {"backend down", true, true, QStringLiteral("Error / Network unreachable"), 1},
        // Never the row of the empty text's hash, which every such wallet would share.
        {"no Bitcoin account", false, false, QStringLiteral("Error / The wallet has no Bitcoin account"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.bitcoin) {
            // The fixture's own pointer is replaced as well, since the checks below look at this
            // wallet's asked mark.
            wallet = makeWallet(false);
            state->setWallets({wallet});
            state->setCurrentWallet(wallet);
        }
        backendDown = c.down;
        runToEnd(flows::askForSynchronization());
        EXPECT_EQ(readIds.size(), c.reads);
        EXPECT_EQ(toasts(), QStringList{c.toast});
        EXPECT_TRUE(dialogs.isEmpty());
        EXPECT_FALSE(wallet->hasBeenAskedToSync());
        // A failed read ends the flow before the wallet is marked, so there is nothing to store
        // and the question stays open.
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_TRUE(syncs.isEmpty());

        // The next attempt asks again, and once the backend answers the question comes.
        runToEnd(flows::askForSynchronization());
        // Each attempt reads afresh: 1 read becomes 2 with the backend down, while the wallet
        // without a Bitcoin account stays at 0 because it fails before any read.
        EXPECT_EQ(readIds.size(), 2 * c.reads);
        if (c.down) {
            backendDown = false;
            runToEnd(flows::askForSynchronization());
            // One dialog over three attempts: the two failed ones showed none.
            EXPECT_EQ(dialogs.size(), 1);
            EXPECT_TRUE(wallet->hasBeenAskedToSync());
            EXPECT_EQ(syncs.size(), 1);
        }
    }
}

// The asked mark is stored before the password is requested, so a refused write ends the flow with
// no prompt and no synchronisation.
TEST_F(SyncFlowsTest, AFailedStoreIsShownAndStartsNoSynchronisation)
{
    storeFails = true;
    runToEnd(flows::askForSynchronization());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Error / The secure store refused the write")});
    EXPECT_TRUE(syncs.isEmpty());
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(SyncFlowsTest, SyncLeavesNoPhraseBehindOnAnyPath)
{
    using Status = pelko::services::CloudSyncResult::Status;
    struct Case
    {
        const char *name;
        bool password;
        Status status;
        QString message;
        bool result;
        int syncs;
        QStringList toasts;
    };
    // The refused password is paired with Status::Synced to show that the status plays no part
    // there: the synchronisation is not called. A wallet left meanwhile returns false too, but
    // without a toast.
    const Case cases[] = {
        {"synced", true, Status::Synced, {}, true, 1, {}},
        {"password not given", false, Status::Synced, {}, false, 0, {QStringLiteral("Error / Couldn't sync data")}},
        // The cause, which may be the backend's own words, goes to the log only.
        {"sync failed", true, Status::Failed, QStringLiteral("permission denied for function updatewalletconfigs"), false, 1,
         {QStringLiteral("Error / Couldn't sync data")}},
        {"wallet left meanwhile", true, Status::WalletChanged, QStringLiteral("gone"), false, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        passwordGiven = c.password;
        syncResult.status = c.status;
        syncResult.message = c.message;
        // Starts as the opposite of the expected value, so a flow that never delivers its result
        // fails the check.
        bool result = !c.result;
        // The pointer is passed as a parameter because parameters are copied into the coroutine
        // frame, while captures stay in the temporary lambda object.
        runToEnd([](bool *out) -> QCoro::Task<> {
            const QString line = QStringLiteral("Confirm your password to synchronize your contacts.");
            *out = co_await flows::syncWalletInfo(line, true, false);
        }(&result));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(prompts, QStringList{QStringLiteral("Sync / Confirm your password to synchronize your contacts.")});
        ASSERT_EQ(syncs.size(), c.syncs);
        if (c.syncs) {
            EXPECT_TRUE(syncs[0].keepLocal);
        }
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        EXPECT_EQ(toasts(), c.toasts);
    }
}

TEST_F(SyncFlowsTest, OneLinePerOutageWhicheverRoadTellsIt)
{
    // Toasts read as "title / text"; this message is all title, so nothing follows the separator.
    const QString later = flows::kSyncLaterText + QStringLiteral(" / ");
    // Synchronises as a save does, with the change already kept on the device. KeptForLater asks
    // for the "later" line, told once per episode, where the default report says "Couldn't sync
    // data" every time.
    auto save = [&] {
        return runToEnd(flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your contacts."), false,
                                              false, flows::SyncFailureReport::KeptForLater));
    };

    // The backend down: the first change kept on the device says so; the next ones, a refused
    // password and another road's failure (the unlock's) add nothing.
    syncResult.status = Status::Failed;
    syncResult.message = QStringLiteral("Backend unreachable");
    EXPECT_FALSE(save());
    EXPECT_EQ(toasts(), QStringList{later});
    EXPECT_FALSE(save());
    passwordGiven = false;
    EXPECT_FALSE(save());
    // Asks as the unlock would whether its failure is still to be told; the saves above have
    // already told this episode.
    EXPECT_FALSE(flows::firstFailureOfEpisode()) << "the unlock's failure belongs to the episode told";
    EXPECT_EQ(toasts(), QStringList{later});

    // A synchronisation that succeeds ends it: the next failure, on any road, is told once.
    passwordGiven = true;
    // A default result counts as a successful synchronisation, which is what closes the episode.
    syncResult = {};
    EXPECT_TRUE(save());
    // This stands for the unlock telling the new failure, so the failing save after it is expected
    // to stay silent.
    EXPECT_TRUE(flows::firstFailureOfEpisode()) << "the unlock tells the first failure of a new episode";
    syncResult.status = Status::Failed;
    EXPECT_FALSE(save());
    EXPECT_EQ(toasts(), QStringList{later}) << "and the saves after it add nothing";

    // A synchronisation the user asked for says why it failed, every time.
    EXPECT_FALSE(runToEnd(flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your wallet."), false)));
    EXPECT_EQ(toasts(), (QStringList{later, QStringLiteral("Error / Couldn't sync data")}));
}

// A copy this wallet cannot read is told in its own words; an outage on the device after it is
// news of its own, told once, on the saves' road and on the unlock's.
TEST_F(SyncFlowsTest, AnOutageAfterAnUnreadableCopyIsStillTold)
{
    // Three saves give two toasts: the unreadable copy does not use up the episode's outage
    // message, so the first Failed after it is still told and the second is not.
    const QString unreadable = QStringLiteral("Error / ") + flows::kUnreadableCopyText;
    const QString later = flows::kSyncLaterText + QStringLiteral(" / ");
    auto save = [&] {
        return runToEnd(flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your contacts."), false,
                                              false, flows::SyncFailureReport::KeptForLater));
    };
    syncResult.status = Status::Unreadable;
    EXPECT_FALSE(save());
    syncResult.status = Status::Failed;
    syncResult.message = QStringLiteral("Backend unreachable");
    EXPECT_FALSE(save());
    EXPECT_FALSE(save());
    EXPECT_EQ(toasts(), (QStringList{unreadable, later}));

    // Starts a fresh episode for the unlock's road. The save lambda still works, as it reaches the
    // fixture's fields by reference.
    SetUp();
    syncResult.status = Status::Unreadable;
    EXPECT_FALSE(save());
    // The toast shows the second argument, not the exception's own text.
    flows::reportSyncFailure(std::runtime_error("Backend unreachable"), QStringLiteral("Couldn't sync data"));
    EXPECT_EQ(toasts(), (QStringList{unreadable, QStringLiteral("Error / Couldn't sync data")}));
}

TEST_F(SyncFlowsTest, ThreeTapsWithTheBackendDownOnANeverAskedWalletGiveOneMessage)
{
    // Each tap on "add contact" asks about the copy first (the read fails), then the form saves
    // a contact, whose synchronisation fails too.
    backendDown = true;
    syncResult.status = Status::Failed;
    syncResult.message = QStringLiteral("The backend could not be reached (Connection refused)");
    int saved = 0;
    // These services are not covered by TearDown, and the form hook below captures local variables
    // by reference, so the test puts the defaults back itself before it ends.
    auto &contactFlows = ContactFlowServices::current();
    contactFlows = ContactFlowServices{};
    contactFlows.windowWidth = [] { return 390; };
    contactFlows.openAddContactForm = [&](bool, QString, ChainDataStructPtr) -> QCoro::Task<> {
        // The count rises with every save, so the three taps add "Ann 0", "Ann 1" and "Ann 2".
        const QString alias = QStringLiteral("Ann %1").arg(saved);
        // The outcome is Saved even though the synchronisation fails: the contact is kept on the
        // device.
        if (co_await contacts::saveNewContact(alias, QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), nullptr)
            == contacts::SaveOutcome::Saved)
            ++saved;
    };
    for (int tap = 0; tap < 3; ++tap)
        runToEnd(flows::addContact());
    ContactFlowServices::current() = ContactFlowServices{};

    EXPECT_EQ(saved, 3);
    EXPECT_EQ(readIds.size(), 3) << "asked again at every tap";
    EXPECT_FALSE(wallet->hasBeenAskedToSync());
    EXPECT_EQ(syncs.size(), 3);
    // Three failed reads and three failed synchronisations fall into one episode. The first read
    // tells it in its own words, and the "later" line of the saves is not added.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Error / Network unreachable")}) << "one message for one outage";
}

TEST_F(SyncFlowsTest, AnOwnerConflictIsToldInItsOwnWordsOnce)
{
    const QString conflict = QStringLiteral("Error / ") + flows::kOwnerConflictText;
    auto save = [&] {
        return runToEnd(flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your contacts."), false,
                                              false, flows::SyncFailureReport::KeptForLater));
    };
    // An outage told as "later", then the backend refuses the writes for good: that is told once,
    // in its own words, whichever road meets it again (the unlock's included).
    syncResult.status = Status::Failed;
    EXPECT_FALSE(save());
    syncResult.status = Status::OwnerConflict;
    syncResult.message = QStringLiteral("The cloud copy belongs to another owner proof");
    EXPECT_FALSE(save());
    EXPECT_FALSE(save());
    // The exception carries the status, so the unlock's report recognises the conflict and does
    // not show the fallback text given here. It was told already, so no toast is added.
    flows::reportSyncFailure(pelko::services::CloudSyncFailure(Status::OwnerConflict, syncResult.message),
                             QStringLiteral("Your contacts and settings could not be synchronised; they will sync later."));
    EXPECT_EQ(toasts(), (QStringList{flows::kSyncLaterText + QStringLiteral(" / "), conflict}));

    // A synchronisation the user asked for hears why, every time (a toast like one on screen
    // would only refresh it, so the screen is cleared first).
    ToastOverlayModel::instance()->clear();
    EXPECT_FALSE(runToEnd(flows::syncWalletInfo(QStringLiteral("Confirm your password to synchronize your wallet."), false)));
    EXPECT_EQ(toasts(), QStringList{conflict});

    // Starting with the conflict, the episode's "later" line never follows it.
    SetUp();
    syncResult.status = Status::OwnerConflict;
    // Unlike an unreadable copy, a conflict silences the outage after it: neither the failing save
    // nor the unlock's report adds a line.
    EXPECT_FALSE(save());
    syncResult.status = Status::Failed;
    EXPECT_FALSE(save());
    flows::reportSyncFailure(std::runtime_error("Backend unreachable"), QStringLiteral("Later"));
    EXPECT_EQ(toasts(), QStringList{conflict});
}
