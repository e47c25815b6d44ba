// A settings change whose synchronisation was refused, through the real password confirmation,
// unlock sheet and local backend: stored on the device with its mark, not taken back by the
// unlock's synchronisation, and carried to a second device of the same phrase; an outage that
// fails both the change's synchronisation and the unlock's is told once.

#include "settings_fixture.h"

#include "pages/onboarding/derivate_model.h"
#include "pages/settings/choosers/settings_save.h"

namespace {

class UnsyncedSettingsChange : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        startBackend();
        flows::endFailureEpisode();
        // The unlock synchronises as the application's does: the cloud copy's settings win, unless
        // the wallet holds a change not yet sent.
        OnboardingServices::current().syncWalletConfigs = [this](QString phrase) -> QCoro::Task<> {
            co_await pelko::services::syncWalletConfigs(state.get(), std::move(phrase), false, false, false, false,
                                                        client.get());
        };
    }

    // Chooses the fiat currency as its chooser does; `saved` turns true once the save rule ends.
    void choose(Fiats fiat, bool *saved)
    {
        settings::SettingsChange made =
            settings::changeCurrentSettings(state.get(), [fiat](ConfigDataStruct &s) { s.setDefaultFiat(fiat); });
        corvane::async::runDetached([](settings::SettingsChange change, bool *done) -> QCoro::Task<> {
            co_await settings::saveSettingsChange(QStringLiteral("Confirm your password to synchronize your default FIAT."),
                                                  std::move(change));
            *done = true;
        }(std::move(made), saved), corvane::async::logErrorSink({}));
    }

    Fiats cloudFiat()
    {
        const auto r = admin->exec("select data, iv, tag from wallet_configs");
        EXPECT_TRUE(r.ok && !r.rows.empty());
        auto text = [&](int c) { return QString::fromStdString(r.at(0, c).value_or("")); };
        const auto keys = pelko::services::CloudSyncKeys::fromPhrase(kPhraseA.toStdString());
        const auto payload = pelko::services::decodeCloudPayload(
            pelko::services::openCloudCopy(keys.key, {text(0), text(1), text(2)}));
        return payload.settings->defaultFiat();
    }
};

} // namespace

TEST_F(UnsyncedSettingsChange, SurvivesALockAndTheUnlocksSyncAndReachesTheOtherDevice)
{
    addSyncedWallet();
    state->currentWallet()->setHasBeenAskedToSync(true);
    settings::changeCurrentSettings(state.get(), [](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::EUR); });
    ASSERT_EQ(syncNow().status, pelko::services::CloudSyncResult::Status::Synced);
    ASSERT_EQ(cloudFiat(), Fiats::EUR);
    mount(390);

    // JPY chosen; the password for its synchronisation is refused.
    bool saved = false;
    choose(Fiats::JPY, &saved);
    confirmWith(QStringLiteral("Wrong1!x"));
    EXPECT_EQ(takeInfoDialog(), QStringLiteral("Incorrect Password."));
    ASSERT_TRUE(settleUntil([&] { return saved; }));
    EXPECT_EQ(toastTitles(), (QStringList{flows::kSyncLaterText + QStringLiteral(" / ")}));
    EXPECT_EQ(cloudFiat(), Fiats::EUR) << "nothing reached the cloud";

    // Locked; what a restart would read holds the change and its mark.
    state->setIsUnlocked(false);
    settle();
    {
        CVAppState restarted;
        runTask(restarted.initializePersistedState(&store));
        const auto stored = runTask(pelko::getWallets(&restarted));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first()->settings()->defaultFiat(), Fiats::JPY);
        EXPECT_TRUE(stored.first()->unsyncedSettings());
    }

    // The unlock's synchronisation sends it instead of taking the copy's EUR.
    unlock();
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(cloudFiat(), Fiats::JPY);
    EXPECT_FALSE(state->currentWallet()->unsyncedSettings());
    EXPECT_FALSE(runTask(pelko::getWallets(state.get())).first()->unsyncedSettings());

    // A second device of the same phrase takes it at its next synchronisation.
    pelko::platform::MemorySecureStore otherStore;
    CVAppState other;
    runTask(other.initializePersistedState(&otherStore));
    auto wallet = std::make_shared<WalletStruct>();
    wallet->setAlias(QStringLiteral("Main")).setAccounts(state->currentWallet()->accounts());
    other.setWallets({wallet});
    other.setCurrentWalletIndex(0);
    other.setCurrentWallet(wallet);
    const auto result = runTask(pelko::services::syncWalletConfigs(&other, kPhraseA, false, false, false, false, client.get()));
    EXPECT_EQ(result.status, pelko::services::CloudSyncResult::Status::Synced) << result.message.toStdString();
    EXPECT_EQ(wallet->settings()->defaultFiat(), Fiats::JPY);
    runTask(other.flushWrites());
    settle();
}

TEST_F(UnsyncedSettingsChange, AnOutageIsToldOnceAlsoWhenTheUnlocksSynchronisationFails)
{
    addSyncedWallet();
    state->currentWallet()->setHasBeenAskedToSync(true);
    ASSERT_EQ(syncNow().status, pelko::services::CloudSyncResult::Status::Synced);
    // The unlock's synchronisation as the application's: a failure reaches the sheet.
    OnboardingServices::current().syncWalletConfigs = [this](QString phrase) -> QCoro::Task<> {
        const auto result = co_await pelko::services::syncWalletConfigs(state.get(), std::move(phrase), false, false,
                                                                        false, false, client.get());
        if (result.status != pelko::services::CloudSyncResult::Status::Synced)
            throw std::runtime_error(result.message.toStdString());
    };
    mount(390);
    auto lockAndUnlock = [&] {
        state->setIsUnlocked(false);
        settle();
        unlock();
    };

    // The backend goes away; a change's synchronisation fails, then the unlock's.
    const int reachablePort = port;
    connectClient(1);
    bool saved = false;
    choose(Fiats::JPY, &saved);
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return saved; }));
    lockAndUnlock();
    EXPECT_EQ(toastTitles(), (QStringList{flows::kSyncLaterText + QStringLiteral(" / ")})) << "one line for one outage";

    // Back: the unlock's synchronisation sends the change and ends the episode; the next outage
    // is told again, by the road that meets it first.
    connectClient(reachablePort);
    lockAndUnlock();
    EXPECT_FALSE(state->currentWallet()->unsyncedSettings());
    ToastOverlayModel::instance()->clear();
    connectClient(1);
    lockAndUnlock();
    EXPECT_EQ(toastTitles(), (QStringList{QStringLiteral("Error / ") + DerivateModel::kSyncFailed}));
}
