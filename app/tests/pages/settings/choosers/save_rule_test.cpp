// The settings save rule over the application state: which road each wallet's flags take, a
// dismissed password, a store that refuses the change and no wallet at all.

#include "choosers_fixture.h"

#include "pages/settings/choosers/settings_save.h"

using namespace choosers_test;

namespace {

using settings::SaveOutcome;

class SaveRuleTest : public ChoosersFixture
{
protected:
    // Changes the fiat currency as its chooser does and saves it.
    SaveOutcome choose(Fiats fiat)
    {
        settings::SettingsChange made =
            settings::changeCurrentSettings(state, [fiat](ConfigDataStruct &s) { s.setDefaultFiat(fiat); });
        return QCoro::waitFor(
            settings::saveSettingsChange(QStringLiteral("Confirm your password to synchronize your default FIAT."), std::move(made)));
    }
};

const QString kPrompt = QStringLiteral("Sync / Confirm your password to synchronize your default FIAT.");
const QString kWalletPrompt = QStringLiteral("Sync / Confirm your password to synchronize your wallet.");

} // namespace

TEST_F(SaveRuleTest, EachWalletsFlagsTakeTheirRoad)
{
    struct Case
    {
        const char *name;
        std::optional<bool> cloud, configs, asked;
        bool password;
        QStringList prompts, dialogs;
        int syncs;
        SaveOutcome outcome;
        int writes; // of the wallet list by the rule (the fake synchronisation stores nothing)
    };
    const Case cases[] = {
        // The change with its mark is stored before any synchronisation is tried.
        {"never configured: synchronises", std::nullopt, std::nullopt, std::nullopt, true, {kPrompt}, {}, 1,
         SaveOutcome::Synchronised, 1},
        {"password dismissed: still stored", std::nullopt, std::nullopt, true, false, {kPrompt}, {}, 0, SaveOutcome::Stored, 1},
        {"settings left out, never asked: asked once, then stored", true, false, std::nullopt, true, {kWalletPrompt},
         {"Data synchronization"}, 1, SaveOutcome::Stored, 2},
        {"settings left out, asked: stored at once", true, false, true, true, {}, {}, 0, SaveOutcome::Stored, 1},
        {"sync off, asked: stored at once", false, std::nullopt, true, true, {}, {}, 0, SaveOutcome::Stored, 1},
        {"sync off, never asked: notice, no sync, stored", false, true, false, true, {}, {"Data synchronization"}, 0,
         SaveOutcome::Stored, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        store.journal.clear();
        auto wallet = addWallet(c.cloud, c.configs, c.asked);
        passwordGiven = c.password;

        EXPECT_EQ(choose(Fiats::EUR), c.outcome);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(syncs.size(), c.syncs);
        // The marked field keeps the device's value; the others take the copy's.
        for (const SyncCall &call : syncs)
            EXPECT_FALSE(call.keepLocal && c.prompts.contains(kPrompt));
        QCoro::waitFor(state->flushWrites());
        EXPECT_EQ(walletWrites(), c.writes);
        EXPECT_TRUE(state->tempMnemonic().isEmpty());
        if (c.writes > 0) {
            const auto stored = storedWallets();
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(stored.first()->settings()->defaultFiat(), Fiats::EUR) << "a restart reads the new setting";
            EXPECT_EQ(stored.first()->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultFiat")});
        }
        // The synchronisation clears the mark (the fake here clears nothing).
        EXPECT_EQ(wallet->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultFiat")});
        EXPECT_FALSE(wallet->unsyncedContacts());
    }
}

TEST_F(SaveRuleTest, ADismissedPasswordIsReportedAndTheChangeSurvivesARestart)
{
    addWallet();
    flows::endFailureEpisode();
    passwordGiven = false;
    EXPECT_EQ(choose(Fiats::JPY), SaveOutcome::Stored);
    // Told in one line that the change waits for the next synchronisation.
    EXPECT_EQ(toasts(), (QStringList{flows::kSyncLaterText + QStringLiteral(" / ")}));
    const auto stored = storedWallets();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->settings()->defaultFiat(), Fiats::JPY);

    // A second change with the password given again is synchronised, and nothing else is asked.
    passwordGiven = true;
    EXPECT_EQ(choose(Fiats::CHF), SaveOutcome::Synchronised);
    EXPECT_EQ(prompts.size(), 2);
}

TEST_F(SaveRuleTest, AChangeTheDeviceCannotStoreIsTakenBackAndNeverSaidToBeKept)
{
    struct Case
    {
        const char *name;
        std::optional<bool> cloud;
    };
    for (const Case &c : {Case{"synchronising wallet", std::nullopt}, Case{"cloud copy off", false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        flows::endFailureEpisode();
        const WalletStructPtr wallet = addWallet(c.cloud, std::nullopt, true);
        ASSERT_EQ(choose(Fiats::EUR), c.cloud.has_value() ? SaveOutcome::Stored : SaveOutcome::Synchronised);
        prompts.clear(), syncs.clear();
        ToastOverlayModel::instance()->clear();
        const QStringList marks = wallet->unsyncedSettingsFields();

        store.failWrites[QStringLiteral("wallet")] = 1;
        EXPECT_EQ(choose(Fiats::GBP), SaveOutcome::NotStored);
        // Told it failed, and nothing says it was kept; no synchronisation is tried.
        EXPECT_EQ(toasts(), QStringList{QStringLiteral("Error / write of \"wallet\" failed")});
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_TRUE(syncs.isEmpty());
        // Taken back: the screens show what the device holds, with the marks it had.
        EXPECT_EQ(wallet->settings()->defaultFiat(), Fiats::EUR);
        EXPECT_EQ(wallet->unsyncedSettingsFields(), marks);
        EXPECT_EQ(storedWallets().first()->settings()->defaultFiat(), Fiats::EUR) << "a restart reads the same";

        // Chosen again, it is stored.
        EXPECT_NE(choose(Fiats::GBP), SaveOutcome::NotStored);
        EXPECT_EQ(storedWallets().first()->settings()->defaultFiat(), Fiats::GBP);
        EXPECT_TRUE(storedWallets().first()->unsyncedSettingsFields().contains(QStringLiteral("defaultFiat")));
    }
}

TEST_F(SaveRuleTest, TakingBackLeavesALaterChangeAlone)
{
    const WalletStructPtr wallet = addWallet(false, std::nullopt, true);
    store.failWrites[QStringLiteral("wallet")] = 1;
    settings::SettingsChange fiat =
        settings::changeCurrentSettings(state, [](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::JPY); });
    settings::SettingsChange input =
        settings::changeCurrentSettings(state, [](ConfigDataStruct &s) { s.setDefaultInputCrypto(Chains::Solana); });
    // The first write fails and takes back its own change only; the second lands.
    EXPECT_EQ(QCoro::waitFor(settings::saveSettingsChange(QStringLiteral("fiat"), std::move(fiat))), SaveOutcome::NotStored);
    EXPECT_EQ(QCoro::waitFor(settings::saveSettingsChange(QStringLiteral("input"), std::move(input))), SaveOutcome::Stored);
    EXPECT_EQ(wallet->settings()->defaultFiat(), Fiats::USD);
    EXPECT_EQ(wallet->settings()->defaultInputCrypto(), Chains::Solana);
    EXPECT_EQ(wallet->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultInputCrypto")});
    const auto stored = storedWallets();
    EXPECT_EQ(stored.first()->settings()->defaultFiat(), Fiats::USD);
    EXPECT_EQ(stored.first()->settings()->defaultInputCrypto(), Chains::Solana);
}

// A change back to the value before the first unsynced change lifts the mark, also across a
// restart; a change that stays a change keeps it, and taking back a change that had lifted a
// mark puts the mark back.
TEST_F(SaveRuleTest, AChangeBackToTheValueBeforeLiftsItsMark)
{
    const QString fiat = QStringLiteral("defaultFiat"), input = QStringLiteral("defaultInputCrypto");
    using Step = std::function<void(ConfigDataStruct &)>;
    auto toFiat = [](Fiats f) -> Step { return [f](ConfigDataStruct &s) { s.setDefaultFiat(f); }; };
    auto toInput = [](Chains c) -> Step { return [c](ConfigDataStruct &s) { s.setDefaultInputCrypto(c); }; };
    const struct
    {
        const char *name;
        QList<Step> steps;
        bool restartAfterFirst;
        QStringList marks;
    } cases[] = {
        {"there and back", {toFiat(Fiats::GBP), toFiat(Fiats::USD)}, false, {}},
        {"there, elsewhere, back", {toFiat(Fiats::GBP), toFiat(Fiats::CHF), toFiat(Fiats::USD)}, false, {}},
        {"there and back across a restart", {toFiat(Fiats::GBP), toFiat(Fiats::USD)}, true, {}},
        {"there, then elsewhere", {toFiat(Fiats::GBP), toFiat(Fiats::CHF)}, false, {fiat}},
        {"one field back, another changed", {toFiat(Fiats::GBP), toInput(Chains::Solana), toFiat(Fiats::USD)}, false, {input}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        addWallet(false, std::nullopt, true);
        for (qsizetype i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(QCoro::waitFor(settings::saveSettingsChange(QStringLiteral("s"), settings::changeCurrentSettings(state, c.steps[i]))),
                      SaveOutcome::Stored);
            if (i == 0 && c.restartAfterFirst) {
                const WalletStructPtr read = storedWallets().first();
                state->setWallets({read});
                state->setCurrentWallet(read);
            }
        }
        EXPECT_EQ(state->currentWallet()->unsyncedSettingsFields(), c.marks);
        EXPECT_EQ(storedWallets().first()->unsyncedSettingsFields(), c.marks);
    }

    // Taken back: the change that lifted the mark could not be stored.
    const WalletStructPtr wallet = addWallet(false, std::nullopt, true);
    ASSERT_EQ(choose(Fiats::GBP), SaveOutcome::Stored);
    store.failWrites[QStringLiteral("wallet")] = 1;
    EXPECT_EQ(choose(Fiats::USD), SaveOutcome::NotStored);
    EXPECT_EQ(wallet->settings()->defaultFiat(), Fiats::GBP);
    EXPECT_EQ(wallet->unsyncedSettingsFields(), QStringList{fiat});
}

TEST_F(SaveRuleTest, WithoutAWalletNothingIsAskedOrStored)
{
    store.journal.clear();
    EXPECT_EQ(choose(Fiats::EUR), SaveOutcome::NoWallet);
    QCoro::waitFor(state->flushWrites());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(walletWrites(), 0);
    EXPECT_TRUE(toasts().isEmpty());
}

// Settings kept as their stored text (they did not read) and a sync mark that did not read: a
// change whose write fails is taken back to exactly what was stored, and the next ordinary write
// of the list stores those texts byte for byte.
TEST_F(SaveRuleTest, TakingBackAChangeRestoresTheTextsKeptAsStored)
{
    const WalletStructPtr made = addWallet(false, std::nullopt, true);
    QJsonObject stored = QJsonDocument::fromJson(made->serialize().toUtf8()).object();
    const QJsonValue settingsText = QStringLiteral("{\"defaultFiat\":\"EUR\",\"supportedChains\":\"[\\\"{\"}");
    const QJsonValue fieldsText = QStringLiteral("[\"defaultFiat\"");
    const QJsonValue unsyncedText = QJsonValue(true);
    stored.insert(QStringLiteral("settings"), settingsText);
    stored.insert(QStringLiteral("unsyncedSettingsFields"), fieldsText);
    stored.insert(QStringLiteral("unsyncedSettings"), unsyncedText);
    const WalletStructPtr wallet = WalletStruct::fromSerializableMap(stored);
    pelko::services::readStoredSyncState(*wallet);
    ASSERT_TRUE(wallet->settingsKept());
    state->setWallets({wallet});
    state->setCurrentWallet(wallet);

    store.failWrites[QStringLiteral("wallet")] = 1;
    EXPECT_EQ(choose(Fiats::GBP), SaveOutcome::NotStored);
    // A later write of the list, for a change elsewhere.
    wallet->setCreatedAt(QDateTime::fromMSecsSinceEpoch(1700000000000));
    QCoro::waitFor(state->saveWallets());
    QCoro::waitFor(state->flushWrites());
    const QJsonArray list = QJsonDocument::fromJson(store.entries.value(QStringLiteral("wallet")).toUtf8()).array();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject back = QJsonDocument::fromJson(list.at(0).toString().toUtf8()).object();
    EXPECT_EQ(back.value(QStringLiteral("settings")), settingsText);
    EXPECT_EQ(back.value(QStringLiteral("unsyncedSettingsFields")), fieldsText);
    EXPECT_EQ(back.value(QStringLiteral("unsyncedSettings")), unsyncedText);
    EXPECT_FALSE(back.contains(QStringLiteral("unsyncedSettingsBase")));
    EXPECT_TRUE(back.contains(QStringLiteral("createdAt")));

    // Chosen again and stored, the new value replaces the kept text.
    EXPECT_NE(choose(Fiats::GBP), SaveOutcome::NotStored);
    EXPECT_EQ(storedWallets().first()->settings()->defaultFiat(), Fiats::GBP);
}
