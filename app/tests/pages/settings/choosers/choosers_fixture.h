#pragma once
// The settings choosers over the application's own state, mounted in the real application, with a
// store whose writes can fail and recording fakes for the password, the cloud copy and its dialogs.

#include "ui_harness.h"
#include "toast_lines.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/nav/router.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "fixture_store.h"
#include "managers/app_helpers.h"
#include "pages/contacts/contact_flows.h"
#include "pages/sync/sync_flows.h"
#include "pages/home/home_services.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(", ").toStdString() << ']'; }
QT_END_NAMESPACE

namespace choosers_test {

inline const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

struct SyncCall
{
    bool keepLocal = false;
    bool activate = false;
};

class ChoosersFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiHarness::resetGlobals();
        prompts.clear(), dialogs.clear(), syncs.clear(), cloudRows.clear();
        passwordGiven = true;
        state = CVAppState::instance();
        QCoro::waitFor(state->initializePersistedState(&store));
        state->setWalletsReadable(true);
        coins = offeredCoins();
        state->setSupportedChains(coins);
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setCurrentWalletIndex(0);
        state->setIsUnlocked(false);
        state->setHasSetupWallet(false);
        state->setSafePaddingTop(0);
        state->setSafePaddingBottom(0);
        HomeServices::current() = HomeServices{};
        HomeServices::current().updateAllBalances = []() -> QCoro::Task<> { co_return; };

        auto &s = ContactFlowServices::current();
        s = ContactFlowServices{};
        auto &sync = SyncFlowServices::current();
        sync = SyncFlowServices{};
        sync.readCloudRows = [this](QString) -> QCoro::Task<QList<CloudRowFlags>> { co_return cloudRows; };
        sync.showInfoDialog = [this](QString title, QString) -> QCoro::Task<> {
            dialogs << title;
            co_return;
        };
        sync.showConfirmDialog = [this](QString title, QString, QString, QString) -> QCoro::Task<std::optional<bool>> {
            dialogs << title;
            co_return std::optional<bool>(false);
        };
        sync.askForPhrase = [this](QString button, QString description) -> QCoro::Task<bool> {
            prompts << button + QStringLiteral(" / ") + description;
            if (passwordGiven)
                state->setTempMnemonic(kPhrase);
            co_return passwordGiven;
        };
        sync.syncWalletConfigs = [this](QString, bool keepLocal, bool activate) -> QCoro::Task<pelko::services::CloudSyncResult> {
            syncs.append({keepLocal, activate});
            co_return pelko::services::CloudSyncResult{};
        };
        s.windowWidth = [this] { return harness ? int(harness->window()->width()) : 390; };
    }

    void TearDown() override
    {
        harness.reset();
        pelko::idleDetectorUpdateDuration(0);
        ContactFlowServices::current() = ContactFlowServices{};
        SyncFlowServices::current() = SyncFlowServices{};
        HomeServices::current() = HomeServices{};
        ToastOverlayModel::instance()->clear();
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->setHasSetupWallet(false);
        QCoro::waitFor(state->flushWrites());
    }

    // A wallet holding accounts on Bitcoin and Ethereum, made current; its flags as given.
    WalletStructPtr addWallet(std::optional<bool> cloudSynchronized = std::nullopt, std::optional<bool> syncConfigs = std::nullopt,
                              std::optional<bool> asked = std::nullopt)
    {
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(QStringLiteral("Main"));
        auto btc = std::make_shared<AccountStruct>();
        btc->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
        auto eth = std::make_shared<AccountStruct>();
        eth->setChain(Chains::Ethereum).setAddress(QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94"));
        wallet->setAccounts(QList<AccountStructPtr>{btc, eth});
        wallet->setCloudSynchronized(cloudSynchronized);
        wallet->setSyncConfigs(syncConfigs);
        wallet->setHasBeenAskedToSync(asked);
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setCurrentWalletIndex(0);
        state->setHasSetupWallet(true);
        return wallet;
    }

    int walletWrites() const
    {
        int n = 0;
        for (const auto &op : store.journal)
            n += op.kind == pelko::platform::MemorySecureStore::Operation::Write && op.key == QLatin1String("wallet");
        return n;
    }

    // The wallet list as a restarted application reads it back.
    QList<WalletStructPtr> storedWallets()
    {
        QCoro::waitFor(state->flushWrites());
        CVAppState restarted;
        QCoro::waitFor(restarted.initializePersistedState(&store));
        return QCoro::waitFor(pelko::getWallets(&restarted));
    }

    QStringList toasts() const { return shownToasts(); }

    UiHarness &ui() { return harness.get(); }
    bool mount(const QString &route, bool desktop) { return ui().mountSized(route, desktop); }
    // Opens a chooser dialog over the home, as the settings hub does.
    CVPending *openDialog(const QString &file, const QVariantMap &properties = {})
    {
        return CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/settings/choosers/") + file), properties);
    }
    // Scrolls the list (a Flickable) so the item is in view, then clicks the item.
    bool clickInList(const QString &listName, QQuickItem *item)
    {
        QQuickItem *list = ui().find(listName);
        if (!list || !item)
            return false;
        auto *content = list->property("contentItem").value<QQuickItem *>();
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY = std::max<qreal>(0, list->property("contentHeight").toDouble() - list->height());
        list->setProperty("contentY", std::clamp<qreal>(y - 8, 0, maxY));
        settle(30);
        return ui().clickItem(item);
    }
    void settle(int ms = 150) { ui().rest(ms); }
    QString text(const QString &name, QQuickItem *in = nullptr) { return ui().textIn(in, name); }

    FailingStore store;
    CVAppState *state = nullptr;
    QList<ChainDataStructPtr> coins;
    LazyHarness harness;

    QList<CloudRowFlags> cloudRows;
    bool passwordGiven = true;
    QStringList dialogs, prompts;
    QList<SyncCall> syncs;
};

} // namespace choosers_test
