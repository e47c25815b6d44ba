// The settings save rule over the application state: which road each wallet's flags take, a
// dismissed password, a failing store and no wallet at all.

#include "choosers_fixture.h"

#include "pages/settings/choosers/settings_save.h"

using namespace choosers_test;

namespace {

class SaveRuleTest : public ChoosersFixture
{
protected:
    bool save()
    {
        return QCoro::waitFor(settings::saveSettingsChange(QStringLiteral("Confirm your password to synchronize your default FIAT.")));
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
        bool synced;
        int writes; // of the wallet list by the rule (the fake synchronisation stores nothing)
    };
    const Case cases[] = {
        // The change with its mark is stored before any synchronisation is tried.
        {"never configured: synchronises", std::nullopt, std::nullopt, std::nullopt, true, {kPrompt}, {}, 1, true, 1},
        {"password dismissed: still stored", std::nullopt, std::nullopt, true, false, {kPrompt}, {}, 0, false, 1},
        {"settings left out, never asked: asked once, then stored", true, false, std::nullopt, true, {kWalletPrompt},
         {"Data synchronization"}, 1, false, 2},
        {"settings left out, asked: stored at once", true, false, true, true, {}, {}, 0, false, 1},
        {"sync off, asked: stored at once", false, std::nullopt, true, true, {}, {}, 0, false, 1},
        {"sync off, never asked: notice, no sync, stored", false, true, false, true, {}, {"Data synchronization"}, 0, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        store.journal.clear();
        auto wallet = addWallet(c.cloud, c.configs, c.asked);
        settings::changeCurrentSettings(state, [](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::EUR); });
        passwordGiven = c.password;

        EXPECT_EQ(save(), c.synced);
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
    settings::changeCurrentSettings(state, [](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::JPY); });
    passwordGiven = false;
    EXPECT_FALSE(save());
    // Told in one line that the change waits for the next synchronisation.
    EXPECT_EQ(toasts(), (QStringList{flows::kSyncLaterText + QStringLiteral(" / ")}));
    const auto stored = storedWallets();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->settings()->defaultFiat(), Fiats::JPY);

    // A second change with the password given again is synchronised, and nothing else is asked.
    passwordGiven = true;
    EXPECT_TRUE(save());
    EXPECT_EQ(prompts.size(), 2);
}

TEST_F(SaveRuleTest, AFailingStoreIsShownAndNothingBreaks)
{
    addWallet(false, std::nullopt, true);
    state->currentWallet()->updateSettings([](ConfigDataStruct &s) { s.setDefaultFiat(Fiats::GBP); });
    store.failWrites[QStringLiteral("wallet")] = 1;
    EXPECT_FALSE(save());
    const QStringList shown = toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Error / "))) << shown.first().toStdString();
    EXPECT_EQ(state->currentWallet()->settings()->defaultFiat(), Fiats::GBP) << "memory keeps the choice";

    // The next change stores both.
    EXPECT_FALSE(save());
    EXPECT_EQ(storedWallets().first()->settings()->defaultFiat(), Fiats::GBP);
}

TEST_F(SaveRuleTest, WithoutAWalletNothingIsAskedOrStored)
{
    store.journal.clear();
    EXPECT_FALSE(save());
    QCoro::waitFor(state->flushWrites());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(walletWrites(), 0);
    EXPECT_TRUE(toasts().isEmpty());
}
