// Two devices of one wallet through the real settings hub, unlock sheet and local backend: the
// cloud data deleted on one, a synchronisation on the other, then synchronisation switched back
// on from a locked wallet on each. One synchronisation runs per re-enabling (the unlock it needs
// runs none of its own), the switch ends on and stored so, a run with both parts off sends
// nothing, and a setting changed after re-enabling reaches both devices.

#include "../settings/settings_fixture.h"

#include "pages/contacts/contact_save.h"
#include "pages/settings/choosers/settings_save.h"

namespace {

const QString kAllOn = QStringLiteral("cloud 1 contacts 1 configs 1");
const QString kAllOff = QStringLiteral("cloud 0 contacts 0 configs 0");

class ReenableOnTwoDevices : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        startBackend();
        flows::endFailureEpisode();
        // The unlock synchronises as the application's does, on whichever device is in use.
        OnboardingServices::current().syncWalletConfigs = [this](QString phrase) {
            return pelko::services::syncWalletConfigsOrThrow(state.get(), std::move(phrase), client.get());
        };
        addSyncedWallet();
        state->currentWallet()->setHasBeenAskedToSync(true);
        settings::changeCurrentSettings(state.get(), [](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::EUR); });
        EXPECT_EQ(syncNow().status, pelko::services::CloudSyncResult::Status::Synced);

        // The second device: a store and state of its own, the same phrase and password.
        other = std::make_unique<CVAppState>();
        other->applyDeployment(pelko::Deployment{});
        runTask(other->initializePersistedState(&otherStore));
        other->setSupportedChains(chains);
        switchDevice();
        addSyncedWallet();
        state->currentWallet()->setHasBeenAskedToSync(true);
        EXPECT_EQ(syncNow().status, pelko::services::CloudSyncResult::Status::Synced);
        EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::EUR);
        switchDevice();
        takeCalls();
    }

    void TearDown() override
    {
        harness.reset();
        if (other)
            runTask(other->flushWrites());
        SettingsTest::TearDown();
        other.reset();
    }

    // The screens and flows from now on work on the other device.
    void switchDevice()
    {
        harness.reset();
        std::swap(state, other);
        OnboardingServices::current().state = state.get();
        pointServicesAtState();
    }

    // On the locked wallet of the device in use, switches synchronisation on from the settings
    // hub and answers the question with `answer`, up to the unlock sheet it opens.
    void switchOnUpToTheUnlock(const QString &question, const QString &answer)
    {
        state->setIsUnlocked(false);
        mountPage(QStringLiteral("Settings"), 390);
        ASSERT_TRUE(settleFor(QStringLiteral("settingsDataSyncSwitch")));
        ASSERT_FALSE(hub()->syncSwitchValue());
        ASSERT_TRUE(tapRow(QStringLiteral("settingsDataSyncSwitch")));
        ASSERT_TRUE(settleFor(answer));
        EXPECT_EQ(text(QStringLiteral("dialogTitle")), question);
        ASSERT_TRUE(ui().press(answer));
        ASSERT_TRUE(settleFor(QStringLiteral("unlockPasswordFieldInput")));
    }

    // The same, then unlocks with the password. Waits until the switch has settled.
    void switchOnLocked(const QString &question, const QString &answer)
    {
        ASSERT_NO_FATAL_FAILURE(switchOnUpToTheUnlock(question, answer));
        retype(QStringLiteral("unlockPasswordFieldInput"), kPasswordA);
        ui().advance(250);
        ASSERT_TRUE(ui().click(QStringLiteral("unlockButton")));
        ASSERT_TRUE(settleUntil([&] {
            return state->isUnlocked() && (ui().find(QStringLiteral("settingsDeleteCloudData")) || !hub()->syncSwitchValue());
        }));
    }

    // The same, then leaves the unlock sheet without a password.
    void switchOnAndLeaveTheUnlock(const QString &question, const QString &answer)
    {
        ASSERT_NO_FATAL_FAILURE(switchOnUpToTheUnlock(question, answer));
        takeCalls();
        ToastOverlayModel::instance()->clear();
        CVRouter::instance()->safePop();
        ASSERT_TRUE(settleUntil([&] { return ui().find(QStringLiteral("settingsDeleteCloudData")) != nullptr; }));
        EXPECT_FALSE(state->isUnlocked());
        EXPECT_TRUE(hub()->syncSwitchValue());
        EXPECT_TRUE(takeCalls().isEmpty()) << "nothing sent without the phrase";
        // The sheet left is told once, by the synchronisation that needed it.
        EXPECT_EQ(toastTitles(), QStringList{QStringLiteral("Error / ") + flows::kSyncFailedText});
    }

    QStringList cloudContacts()
    {
        const auto r = admin->exec("select data, iv, tag from wallet_configs");
        EXPECT_TRUE(r.ok && !r.rows.empty());
        auto column = [&](int c) { return QString::fromStdString(r.at(0, c).value_or("")); };
        const auto keys = pelko::services::CloudSyncKeys::fromPhrase(kPhraseA.toStdString());
        QStringList out;
        for (const auto &c : pelko::services::decodeCloudPayload(pelko::services::openCloudCopy(keys.key, {column(0), column(1), column(2)}))
                                 .contacts)
            out << c->alias();
        return out;
    }

    Fiats cloudFiat()
    {
        const auto r = admin->exec("select data, iv, tag from wallet_configs");
        EXPECT_TRUE(r.ok && !r.rows.empty());
        auto column = [&](int c) { return QString::fromStdString(r.at(0, c).value_or("")); };
        const auto keys = pelko::services::CloudSyncKeys::fromPhrase(kPhraseA.toStdString());
        return pelko::services::decodeCloudPayload(pelko::services::openCloudCopy(keys.key, {column(0), column(1), column(2)}))
            .settings->defaultFiat();
    }

    pelko::platform::MemorySecureStore otherStore;
    std::unique_ptr<CVAppState> other;
};

} // namespace

TEST_F(ReenableOnTwoDevices, EachDeviceTurnsSyncBackOnFromALockedWalletAndALaterSettingReachesBoth)
{
    using Status = pelko::services::CloudSyncResult::Status;
    // The first device deletes the cloud data.
    ASSERT_EQ(syncNow(true, true).status, Status::Synced);
    EXPECT_EQ(storedFlags(), kAllOff);

    // The second device's next synchronisation follows the copy's marks and sends nothing.
    switchDevice();
    takeCalls();
    ASSERT_EQ(syncNow().status, Status::Synced);
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("wallet_configs 200")}));
    EXPECT_EQ(storedFlags(), kAllOff);

    // The first device, locked, switches synchronisation on: "Yes", the unlock, one
    // synchronisation that takes the copy up again; the switch ends on, as stored.
    switchDevice();
    ASSERT_NO_FATAL_FAILURE(switchOnLocked(QStringLiteral("Data deleted"), QStringLiteral("primaryButton")));
    EXPECT_TRUE(hub()->syncSwitchValue());
    EXPECT_TRUE(ui().find(QStringLiteral("settingsDeleteCloudData")));
    EXPECT_EQ(memoryFlags(), kAllOn);
    EXPECT_EQ(storedFlags(), kAllOn);
    const QStringList served = takeCalls();
    EXPECT_EQ(served.count(QStringLiteral("getwalletconfigs 200")), 1) << served.join(u',').toStdString();
    EXPECT_TRUE(served.contains(QStringLiteral("ignorewalletconfigs 204")));
    const auto marks = admin->exec("select ignore_configs, ignore_contacts from wallet_configs");
    ASSERT_TRUE(marks.ok);
    EXPECT_EQ(marks.at(0, 0), "f");
    EXPECT_EQ(marks.at(0, 1), "f");

    // A setting changed after re-enabling goes to the copy.
    bool saved = false;
    corvane::async::runDetached([](CVAppState *s, bool *done) -> QCoro::Task<> {
        settings::SettingsChange made = settings::changeCurrentSettings(s, [](ConfigDataStruct &c) { c.setDefaultFiat(Fiats::CHF); });
        co_await settings::saveSettingsChange(QStringLiteral("Confirm your password to synchronize your default FIAT."),
                                              std::move(made));
        *done = true;
    }(state.get(), &saved), corvane::async::logErrorSink({}));
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return saved; }));
    EXPECT_EQ(cloudFiat(), Fiats::CHF);
    takeCalls();

    // The second device, locked, switches on too: the copy is no longer marked, so the notice;
    // it takes the setting and keeps synchronising.
    switchDevice();
    ASSERT_NO_FATAL_FAILURE(switchOnLocked(QStringLiteral("Data synchronization"), QStringLiteral("okButton")));
    EXPECT_TRUE(hub()->syncSwitchValue());
    EXPECT_EQ(storedFlags(), kAllOn);
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::CHF);
    EXPECT_EQ(takeCalls().count(QStringLiteral("getwalletconfigs 200")), 1);

    // Both hold it after their next synchronisations, and so does the copy.
    ASSERT_EQ(syncNow().status, Status::Synced);
    switchDevice();
    ASSERT_EQ(syncNow().status, Status::Synced);
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::CHF);
    EXPECT_EQ(storedFlags(), kAllOn);
    EXPECT_EQ(cloudFiat(), Fiats::CHF);
}

TEST_F(ReenableOnTwoDevices, AYesHoldsWhenTheUnlockIsLeftAndTheNextSynchronisationTakesTheCopyUp)
{
    using Status = pelko::services::CloudSyncResult::Status;
    ASSERT_EQ(syncNow(true, true).status, Status::Synced);
    EXPECT_EQ(storedFlags(), kAllOff);

    // "Yes", then the unlock sheet left without a password: the answer stands, on and stored so.
    ASSERT_NO_FATAL_FAILURE(switchOnAndLeaveTheUnlock(QStringLiteral("Data deleted"), QStringLiteral("primaryButton")));
    EXPECT_EQ(storedFlags(), QStringLiteral("cloud 1 contacts 0 configs 0"));
    EXPECT_TRUE(state->currentWallet()->syncActivationPending());

    // The next synchronisation, whichever road runs it, takes the copy up again.
    ASSERT_EQ(syncNow().status, Status::Synced);
    EXPECT_EQ(storedFlags(), kAllOn);
    EXPECT_FALSE(state->currentWallet()->syncActivationPending());
    const auto marks = admin->exec("select ignore_configs, ignore_contacts from wallet_configs");
    ASSERT_TRUE(marks.ok);
    EXPECT_EQ(marks.at(0, 0), "f");
    EXPECT_EQ(marks.at(0, 1), "f");
}

// The first device deletes the cloud data, the second follows the copy's marks (both parts off),
// the first takes the copy up again; then the second, which added a contact meanwhile, says "yes"
// (the copy no longer reads as deleted) and leaves the unlock sheet. The "yes" holds: its next
// unlock turns both parts on and sends the contact.
TEST_F(ReenableOnTwoDevices, TheSecondDevicesYesHoldsPastASkippedPasswordAndItsNextUnlockSendsItsContact)
{
    using Status = pelko::services::CloudSyncResult::Status;
    ASSERT_EQ(syncNow(true, true).status, Status::Synced);
    switchDevice();
    ASSERT_EQ(syncNow().status, Status::Synced);
    EXPECT_EQ(storedFlags(), kAllOff);
    switchDevice();
    ASSERT_EQ(runTask(pelko::services::syncWalletConfigs(state.get(), kPhraseA, false, false, false, true, client.get())).status,
              Status::Synced);
    EXPECT_EQ(storedFlags(), kAllOn);

    switchDevice();
    ASSERT_EQ(runTask(contacts::saveNewContact(QStringLiteral("Ann"), QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
                                               chains.first())),
              contacts::SaveOutcome::Saved);
    EXPECT_TRUE(cloudContacts().isEmpty());
    ASSERT_NO_FATAL_FAILURE(
        switchOnAndLeaveTheUnlock(QStringLiteral("Data synchronization"), QStringLiteral("okButton")));
    EXPECT_TRUE(state->currentWallet()->syncActivationPending());

    // The next unlock synchronises with both parts on: the contact reaches the copy, and the
    // wallet stays synchronised.
    ASSERT_NO_FATAL_FAILURE(unlock());
    EXPECT_EQ(memoryFlags(), kAllOn);
    EXPECT_EQ(storedFlags(), kAllOn);
    EXPECT_FALSE(state->currentWallet()->syncActivationPending());
    EXPECT_EQ(cloudContacts(), QStringList{QStringLiteral("Ann")});

    switchDevice();
    ASSERT_EQ(syncNow().status, Status::Synced);
    ASSERT_EQ(state->currentWallet()->contacts().size(), 1);
    EXPECT_EQ(state->currentWallet()->contacts()[0]->alias(), QStringLiteral("Ann"));
}
