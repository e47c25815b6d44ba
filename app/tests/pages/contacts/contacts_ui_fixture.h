#pragma once
// What the contact screen tests share: the real application over a memory store with the offered
// coins and one wallet, the contact flows' outside steps replaced by recording fakes (cloud row,
// dialogs, password, synchronisation, address check, clipboard), and a harness showing a plain
// page the forms and pop-ups open over.

#include "ui_harness.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "corvane/toast/toast_overlay_model.h"
#include "toast_lines.h"
#include "fixture_store.h"
#include "pages/contacts/contact_flows.h"
#include "pages/sync/sync_flows.h"
#include "pages/home/home_services.h"
#include "platform/clipboard.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace contactsfixture {

inline const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
inline const QString kEthAddress = QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94");
inline const QString kContactsPrompt = QStringLiteral("Sync / Confirm your password to synchronize your contacts.");
// The page the forms open over.
inline const QString kHostRoute = QStringLiteral("displayPage");

} // namespace contactsfixture

class ContactsUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace contactsfixture;
        state = CVAppState::instance();
        QCoro::waitFor(state->initializePersistedState(&store));
        // The store holds no list yet, so there is nothing a write could overwrite.
        state->setWalletsReadable(true);
        dialogs.clear(), prompts.clear(), checked.clear();
        syncs.clear();
        passwordGiven = true;
        checksFail = false;
        coins = offeredCoins();
        state->setSupportedChains(coins);
        state->setIsMac(false);
        state->setScannedQr(nullptr);
        state->setSelectedChain(nullptr);
        state->setPageTopMargin(8);
        ToastOverlayModel::instance()->clear();

        wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(QStringLiteral("Main"));
        auto btc = std::make_shared<AccountStruct>();
        btc->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
        wallet->setAccounts(QList<AccountStructPtr>{btc});
        state->setWallets({wallet});
        state->setCurrentWalletIndex(0);
        state->setCurrentWallet(wallet);
        state->setHasSetupWallet(true);

        auto &s = ContactFlowServices::current();
        s = ContactFlowServices{};
        auto &sync = SyncFlowServices::current();
        sync = SyncFlowServices{};
        sync.readCloudRows = [](QString) -> QCoro::Task<QList<CloudRowFlags>> { co_return QList<CloudRowFlags>{}; };
        sync.showInfoDialog = [this](QString title, QString) -> QCoro::Task<> {
            dialogs << title;
            co_return;
        };
        sync.askForPhrase = [this](QString button, QString description) -> QCoro::Task<bool> {
            prompts << button + QStringLiteral(" / ") + description;
            if (passwordGiven)
                state->setTempMnemonic(kPhrase);
            co_return passwordGiven;
        };
        sync.syncWalletConfigs = [this](QString, bool keepLocal, bool) -> QCoro::Task<pelko::services::CloudSyncResult> {
            syncs << keepLocal;
            co_return pelko::services::CloudSyncResult{};
        };
        s.validateAddress = [this](QString address, ChainDataStructPtr) -> QCoro::Task<bool> {
            checked << address;
            if (checksFail)
                throw std::runtime_error("Unknown chain");
            co_return address.startsWith(QStringLiteral("0x")) && address.size() == 42;
        };
        s.clipboard = &clipboard;
        s.windowWidth = [this] { return width; };
    }

    void TearDown() override
    {
        harness.reset();
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        HomeServices::current() = HomeServices{};
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsMac(false);
        state->clearTempMnemonic();
        QCoro::waitFor(state->flushWrites());
    }

    UiHarness &ui() { return harness.get(); }

    void mount(int w, int h)
    {
        width = w;
        harness.reset();
        ASSERT_TRUE(ui().mountRoute(contactsfixture::kHostRoute, w, h));
    }

    // Runs an action of the screens to its end in the background; `done` turns true then.
    void start(QCoro::Task<> task)
    {
        done = std::make_shared<bool>(false);
        auto flag = done;
        corvane::async::runDetached(
            [](QCoro::Task<> t, std::shared_ptr<bool> f) -> QCoro::Task<> {
                co_await std::move(t);
                *f = true;
            }(std::move(task), flag),
            corvane::async::logErrorSink(QStringLiteral("test: ")));
    }

    void settle() { ui().rest(120); }

    // Types into a field and lets the field's debounce and the check run.
    void typeInto(const QString &field, const QString &text, int debounceMs)
    {
        ASSERT_TRUE(ui().type(field, text));
        ui().advance(debounceMs);
        settle();
    }

    // The asset picker's first coin (Ethereum), as a tap picks it.
    void pickFirstAsset() { pickAsset(0); }
    // The picker's coin at `index` of the offered coins, as a tap picks it.
    void pickAsset(int index)
    {
        ASSERT_TRUE(ui().click(QStringLiteral("assetSelector")));
        ASSERT_TRUE(ui().waitFor(QStringLiteral("contactAssetPicker")));
        const QString row = QStringLiteral("Key8p3_%1_of_%2").arg(index).arg(coins.size());
        ASSERT_TRUE(ui().waitFor(row));
        ASSERT_TRUE(ui().click(row));
        ASSERT_TRUE(ui().settleGone(QStringLiteral("contactAssetPicker")));
        settle();
        EXPECT_EQ(ui().text(QStringLiteral("assetText")), coins.value(index)->name());
    }

    ChainDataStructPtr coin(Chains id) const
    {
        for (const auto &c : coins)
            if (c->id() == id)
                return c;
        return nullptr;
    }

    QStringList toasts() const { return shownToasts(); }

    FailingStore store;
    CVAppState *state = nullptr;
    QList<ChainDataStructPtr> coins;
    WalletStructPtr wallet;
    pelko::platform::MemoryClipboard clipboard;
    LazyHarness harness;
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    int width = 390;
    bool passwordGiven = true;
    bool checksFail = false;
    QStringList dialogs, prompts, checked;
    QList<bool> syncs;
};
