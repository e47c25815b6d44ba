// Deleting the cloud copy and switching synchronisation off and on again, through the real local
// backend: the gateway over a database of the test cluster.

#include "settings_fixture.h"

namespace {

const QString kAllOn = QStringLiteral("cloud 1 contacts 1 configs 1");

ContactStructPtr contact(const QString &alias)
{
    auto address = std::make_shared<ContactAddressStruct>();
    address->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh"));
    auto c = std::make_shared<ContactStruct>();
    c->setInternalId(QStringLiteral("c-") + alias).setAlias(alias).setAddresses(QList<ContactAddressStructPtr>{address});
    return c;
}

} // namespace

class DeleteCloudData : public SettingsTest
{
protected:
    // A synchronised wallet with a contact and EUR, whose copy is in the cloud.
    void SetUp() override
    {
        SettingsTest::SetUp();
        startBackend();
        addSyncedWallet();
        state->updateCurrentWalletStruct([](WalletStruct &w) {
            w.setContacts(QList<ContactStructPtr>{contact(QStringLiteral("Ann"))});
            auto settings = std::make_shared<ConfigDataStruct>();
            settings->setDefaultFiat(Fiats::EUR);
            w.setSettings(settings);
        });
        ASSERT_EQ(syncNow().status, pelko::services::CloudSyncResult::Status::Synced);
        takeCalls();
    }

    // Taps the button, confirms, and answers the password prompt with `password` (empty: left).
    // No phrase is in the state while the password is asked, whatever another flow left there.
    void deleteWith(const QString &password)
    {
        ASSERT_TRUE(ui().click(QStringLiteral("deleteDataButton")));
        ASSERT_TRUE(settleFor(QStringLiteral("secondaryButton")));
        EXPECT_EQ(text(QStringLiteral("dialogTitle")), QStringLiteral("Delete data"));
        ASSERT_TRUE(ui().press(QStringLiteral("secondaryButton"))); // "Confirm"
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        EXPECT_EQ(text(QStringLiteral("confirmButton")), QStringLiteral("Delete data"));
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        if (password.isEmpty())
            CVRouter::instance()->safePop(); // left by a tap outside it
        else
            confirmWith(password);
    }
    bool busy() { return ui().find(QStringLiteral("busyIndicator")) != nullptr; }
    // The deletion has ended on this page: its button idle again and a toast shown.
    bool endedHere() { return !busy() && !toastTitles().isEmpty(); }
};

TEST_F(DeleteCloudData, FailuresStayOnThePageWithTheFlagsAndSuccessGoesHome)
{
    mountPage(QStringLiteral("DeleteData"), 390);
    EXPECT_TRUE(ui().find(QStringLiteral("deleteContactsRow")));
    EXPECT_TRUE(ui().find(QStringLiteral("deleteConfigurationsRow")));
    EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("deleteDataButton")), QStringLiteral("caption")),
              QStringLiteral("Delete cloud data"));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("deleteDataButton")));
    settingsShot(QStringLiteral("delete-form"));

    // The answer "Cancel" (the brand button) does nothing.
    ASSERT_TRUE(ui().click(QStringLiteral("deleteDataButton")));
    ASSERT_TRUE(settleFor(QStringLiteral("primaryButton")));
    EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("primaryButton")), QStringLiteral("caption")), QStringLiteral("Cancel"));
    ASSERT_TRUE(ui().press(QStringLiteral("primaryButton")));
    ASSERT_TRUE(settleUntil([&] { return !busy(); }));
    EXPECT_FALSE(ui().find(QStringLiteral("confirmPassword")));

    struct Case
    {
        const char *name;
        QString password;
        std::function<void()> breakIt, mendIt;
        QString toast;
    };
    const QString revoke = QStringLiteral("revoke execute on function public.updatewalletconfigs(text, text, text, text, text) from anon");
    const QString grant = QStringLiteral("grant execute on function public.updatewalletconfigs(text, text, text, text, text) to anon");
    const QList<Case> cases{
        {"password dismissed", QString(), [] {}, [] {}, QStringLiteral("Error / Couldn't sync contacts")},
        // The wallet's own phrase left behind by another flow must not stand in for the password.
        {"password dismissed over a stale phrase", QString(), [&] { state->setTempMnemonic(kPhraseA); }, [] {},
         QStringLiteral("Error / Couldn't sync contacts")},
        {"backend down", kPasswordA, [&] { connectClient(1); }, [&] { connectClient(port); },
         QStringLiteral("Error / Couldn't delete cloud data")},
        {"upload refused after the read", kPasswordA, [&] { ASSERT_TRUE(admin->script(revoke.toStdString()).ok); },
         [&] { ASSERT_TRUE(admin->script(grant.toStdString()).ok); }, QStringLiteral("Error / Couldn't delete cloud data")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToastOverlayModel::instance()->clear();
        c.breakIt();
        deleteWith(c.password);
        ASSERT_TRUE(settleUntil([&] { return endedHere(); }));
        c.mendIt();
        // One message per outcome: the toast, no dialog of the password prompt's own beside it.
        EXPECT_FALSE(ui().find(QStringLiteral("okButton")));
        ASSERT_EQ(toastTitles().size(), 1);
        // Whole: the backend's own words stay in the log.
        EXPECT_EQ(toastTitles().first(), c.toast);
        if (c.password.isEmpty())
            settingsShot(QStringLiteral("delete-no-password"));
        EXPECT_EQ(CVRouter::instance()->topRouteName(), QStringLiteral("DeleteData"));
        EXPECT_EQ(memoryFlags(), kAllOn);
        EXPECT_EQ(storedFlags(), kAllOn);
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        if (c.password.isEmpty()) {
            EXPECT_EQ(takeCalls(), QStringList{}) << "nothing was sent without the password";
        }
        // The boxes keep their values.
        EXPECT_TRUE(ui().find(QStringLiteral("deleteContactsRow"))->property("ticked").toBool());
    }
    // No write reached the cloud copy.
    const auto flags = admin->exec("select ignore_configs, ignore_contacts from wallet_configs");
    ASSERT_TRUE(flags.ok);
    EXPECT_EQ(flags.at(0, 0), "f");
    EXPECT_EQ(flags.at(0, 1), "f");
    takeCalls();

    deleteWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return CVRouter::instance()->topRouteName() == u"Home"; }));
    EXPECT_EQ(takeCalls(), (QStringList{QStringLiteral("getwalletconfigs 200"), QStringLiteral("wallet_configs 200"),
                                        QStringLiteral("updatewalletconfigs 204"), QStringLiteral("ignorewalletconfigs 204"),
                                        QStringLiteral("ignorewalletcontacts 204")}));
    const QString allOff = QStringLiteral("cloud 0 contacts 0 configs 0");
    EXPECT_EQ(memoryFlags(), allOff);
    EXPECT_EQ(storedFlags(), allOff);
    EXPECT_TRUE(state->tempMnemonic().isEmpty());
    // The device keeps its data.
    EXPECT_EQ(state->currentWallet()->contacts().size(), 1);
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::EUR);

    // Back on the page: nothing is synchronised any more.
    CVRouter::instance()->pushNamed(QStringLiteral("DeleteData"));
    ASSERT_TRUE(settleFor(QStringLiteral("deleteDataEnableFirst")));
    EXPECT_EQ(text(QStringLiteral("deleteDataEnableFirst")), QStringLiteral("Please enable cloud synchronization first."));
    EXPECT_FALSE(ui().find(QStringLiteral("deleteDataForm")));
    settingsShot(QStringLiteral("delete-enable-first"));
}

TEST_F(DeleteCloudData, OnlyWhatIsStillSynchronisedCanBeDeleted)
{
    struct Case
    {
        const char *name;
        std::optional<bool> contacts, configs;
        bool contactsRow, configsRow;
        QString caption;
        bool enabled;
    };
    const QList<Case> cases{
        {"contacts off", false, std::nullopt, false, true, QStringLiteral("Delete cloud data"), true},
        {"both off, still synchronised", false, false, false, false, QStringLiteral("No data to delete"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->updateCurrentWalletStruct([&](WalletStruct &w) {
            w.setSyncContacts(c.contacts);
            w.setSyncConfigs(c.configs);
        });
        harness.reset();
        mountPage(QStringLiteral("DeleteData"), 1280, 800);
        ui().advance(100);
        EXPECT_EQ(ui().find(QStringLiteral("deleteContactsRow")) != nullptr, c.contactsRow);
        EXPECT_EQ(ui().find(QStringLiteral("deleteConfigurationsRow")) != nullptr, c.configsRow);
        EXPECT_EQ(ui().textIn(ui().find(QStringLiteral("deleteDataButton")), QStringLiteral("caption")), c.caption);
        EXPECT_EQ(buttonEnabled(QStringLiteral("deleteDataButton")), c.enabled);
        EXPECT_TRUE(ui().find(QStringLiteral("sideMenu")));
        settingsShot(QString::fromLatin1(c.contactsRow || c.configsRow ? "delete-configs-only" : "delete-no-data"));
    }

    // Unticking every shown box disables the button; ticking one enables it again.
    state->updateCurrentWalletStruct([](WalletStruct &w) {
        w.setSyncContacts(std::nullopt);
        w.setSyncConfigs(std::nullopt);
    });
    harness.reset();
    mountPage(QStringLiteral("DeleteData"), 390);
    ASSERT_TRUE(ui().click(QStringLiteral("deleteContactsRow")));
    ASSERT_TRUE(ui().click(QStringLiteral("deleteConfigurationsRow")));
    EXPECT_FALSE(buttonEnabled(QStringLiteral("deleteDataButton")));
    ASSERT_TRUE(ui().click(QStringLiteral("deleteConfigurationsRow")));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("deleteDataButton")));

    // Without a wallet: the phone's pill, no form.
    state->update([&] { state->setWallets({}); });
    ui().advance(100);
    EXPECT_TRUE(ui().find(QStringLiteral("deleteDataConnect")));
    EXPECT_FALSE(ui().find(QStringLiteral("deleteDataForm")));
    EXPECT_TRUE(ui().find(QStringLiteral("bottomNav")));
    settingsShot(QStringLiteral("delete-nowallet"));
}

TEST_F(DeleteCloudData, SyncSwitchOffThenOnAgainReallySynchronises)
{
    mountPage(QStringLiteral("Settings"), 390);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsDeleteCloudData")));
    EXPECT_TRUE(hub()->syncSwitchValue());

    // Taps the switch and, once `shownBy` is up, checks the dialog's title and answers with
    // `button`, or taps the dialog away when there is none.
    auto answerSwitch = [&](const QString &shownBy, const QString &title, const char *button) {
        ASSERT_TRUE(tapRow(QStringLiteral("settingsDataSyncSwitch")));
        ASSERT_TRUE(settleFor(shownBy));
        EXPECT_EQ(text(QStringLiteral("dialogTitle")), title);
        if (*button)
            ASSERT_TRUE(ui().press(QString::fromLatin1(button)));
        else
            CVRouter::instance()->safePop();
        ASSERT_TRUE(settleGone(QStringLiteral("dialogTitle")));
    };

    // Off: dismissed, and "Cancel", keep it on.
    for (const char *button : {"", "primaryButton"}) {
        SCOPED_TRACE(button);
        ASSERT_NO_FATAL_FAILURE(answerSwitch(QStringLiteral("secondaryButton"), QStringLiteral("Unsync wallet"), button));
        EXPECT_TRUE(hub()->syncSwitchValue());
        EXPECT_TRUE(ui().find(QStringLiteral("settingsDeleteCloudData")));
        EXPECT_EQ(storedFlags(), kAllOn);
    }

    // "Continue": off, stored, and the cloud entry gone.
    ASSERT_TRUE(tapRow(QStringLiteral("settingsDataSyncSwitch")));
    ASSERT_TRUE(settleFor(QStringLiteral("secondaryButton")));
    ASSERT_TRUE(ui().press(QStringLiteral("secondaryButton")));
    ASSERT_TRUE(settleUntil([&] { return !ui().find(QStringLiteral("settingsDeleteCloudData")); }));
    ASSERT_TRUE(settleGone(QStringLiteral("dialogTitle")));
    EXPECT_FALSE(hub()->syncSwitchValue());
    EXPECT_EQ(storedFlags(), QStringLiteral("cloud 0 contacts 1 configs 1"));
    takeCalls();

    // On, but the notice tapped away rather than answered: off again, nothing stored or sent
    // beyond the read of the cloud copy's marks.
    ASSERT_NO_FATAL_FAILURE(answerSwitch(QStringLiteral("syncNotice"), QStringLiteral("Data synchronization"), ""));
    ASSERT_TRUE(settleUntil([&] { return !hub()->syncSwitchValue(); }));
    EXPECT_FALSE(state->currentWallet()->cloudSynchronized());
    EXPECT_FALSE(ui().find(QStringLiteral("confirmPasswordFieldInput")));
    EXPECT_FALSE(ui().find(QStringLiteral("settingsDeleteCloudData")));
    EXPECT_EQ(storedFlags(), QStringLiteral("cloud 0 contacts 1 configs 1"));
    EXPECT_EQ(takeCalls(), QStringList{QStringLiteral("wallet_configs 200")});

    // On again: the notice, "Ok", the password; the wallet synchronises for real.
    ASSERT_TRUE(tapRow(QStringLiteral("settingsDataSyncSwitch")));
    ASSERT_TRUE(settleFor(QStringLiteral("syncNotice")));
    EXPECT_TRUE(hub()->syncSwitchValue()); // shown before the dialog opens
    ASSERT_TRUE(ui().press(QStringLiteral("okButton")));
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return ui().find(QStringLiteral("settingsDeleteCloudData")) != nullptr; }));
    EXPECT_TRUE(hub()->syncSwitchValue());
    EXPECT_EQ(memoryFlags(), kAllOn);
    EXPECT_EQ(storedFlags(), kAllOn);
    EXPECT_TRUE(state->currentWallet()->hasSyncContacts() && state->currentWallet()->hasSyncConfigs());
    EXPECT_TRUE(takeCalls().contains(QStringLiteral("updatewalletconfigs 204")));
    EXPECT_TRUE(state->tempMnemonic().isEmpty());

    // After a deletion of both parts, switching on asks "Data deleted"; "No", or tapping it away,
    // leaves it off. The device's settings meanwhile are its own.
    state->currentWallet()->settings()->setDefaultFiat(Fiats::CHF);
    ASSERT_EQ(syncNow(true, true).status, pelko::services::CloudSyncResult::Status::Synced);
    harness.reset();
    mountPage(QStringLiteral("Settings"), 390);
    ASSERT_TRUE(settleFor(QStringLiteral("settingsDataSyncSwitch")));
    EXPECT_FALSE(hub()->syncSwitchValue());
    EXPECT_FALSE(ui().find(QStringLiteral("settingsDeleteCloudData")));
    const QString deletedFlags = storedFlags();
    for (const char *button : {"", "secondaryButton"}) { // tapped away, "No"
        SCOPED_TRACE(button);
        ASSERT_NO_FATAL_FAILURE(answerSwitch(QStringLiteral("primaryButton"), QStringLiteral("Data deleted"), button));
        ASSERT_TRUE(settleUntil([&] { return !hub()->syncSwitchValue(); }));
        EXPECT_FALSE(state->currentWallet()->cloudSynchronized());
        EXPECT_FALSE(ui().find(QStringLiteral("confirmPasswordFieldInput")));
        EXPECT_FALSE(ui().find(QStringLiteral("settingsDeleteCloudData")));
        EXPECT_EQ(storedFlags(), deletedFlags);
    }

    // "Yes": both parts on again and the cloud marks lifted.
    takeCalls();
    ASSERT_TRUE(tapRow(QStringLiteral("settingsDataSyncSwitch")));
    ASSERT_TRUE(settleFor(QStringLiteral("primaryButton")));
    ASSERT_TRUE(ui().press(QStringLiteral("primaryButton"))); // "Yes"
    confirmWith(kPasswordA);
    ASSERT_TRUE(settleUntil([&] { return ui().find(QStringLiteral("settingsDeleteCloudData")) != nullptr; }));
    EXPECT_EQ(storedFlags(), kAllOn);
    const QStringList served = takeCalls();
    EXPECT_TRUE(served.contains(QStringLiteral("ignorewalletcontacts 204")));
    const auto flags = admin->exec("select ignore_configs, ignore_contacts from wallet_configs");
    ASSERT_TRUE(flags.ok);
    EXPECT_EQ(flags.at(0, 0), "f");
    EXPECT_EQ(flags.at(0, 1), "f");
    // The emptied copy did not blank the device's settings; the copy received them.
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::CHF);
    const auto r = admin->exec("select data, iv, tag from wallet_configs");
    ASSERT_TRUE(r.ok && !r.rows.empty());
    auto column = [&](int c) { return QString::fromStdString(r.at(0, c).value_or("")); };
    const auto keys = pelko::services::CloudSyncKeys::fromPhrase(kPhraseA.toStdString());
    const auto payload =
        pelko::services::decodeCloudPayload(pelko::services::openCloudCopy(keys.key, {column(0), column(1), column(2)}));
    EXPECT_EQ(payload.settings->defaultFiat(), Fiats::CHF);
}
