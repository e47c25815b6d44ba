#pragma once
// The wallet screens through the real application over a memory secure store, fixture chains
// (derived offline) and counting price, sync and balance hooks.

#include "fixture_store.h"
#include "ui_harness.h"
#include "toast_lines.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/timer/corvane_clock.h"
#include "corvane/toast/toast_overlay_model.h"
#include "custom_code/actions/account_derivation.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/wallet_list.h"
#include "managers/app_helpers.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/wallets/mnemonic_bottom_sheet_model.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/biometric_store.h"
#include "platform/clipboard.h"
#include "platform/deployment.h"
#include "platform/fakes/memory_file_saver.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Runs a task to its end in the event loop (QCoro::waitFor stalls here on a second store write).
template<typename T>
T runTask(QCoro::Task<T> task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    corvane::async::runDetached([](QCoro::Task<T> t, auto *out, std::exception_ptr *err, bool *d) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out->emplace(true);
            } else {
                out->emplace(co_await std::move(t));
            }
        } catch (...) {
            *err = std::current_exception();
        }
        *d = true;
    }(std::move(task), &result, &error, &done), corvane::async::logErrorSink({}));
    while (!done)
        QTest::qWait(2);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

inline const QString kPhraseA = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
inline const QString kPhraseB = QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong");
inline const QString kPhraseC = QStringLiteral("all all all all all all all all all all all all");
inline const QString kPasswordA = QStringLiteral("Abcdef1!");
inline const QString kPasswordB = QStringLiteral("Bcdefg2@");
inline const QString kPasswordC = QStringLiteral("Cdefgh3#");

class WalletsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const pelko::Deployment defaults;
        pelko::services::ChainGateway::configure(pelko::services::ChainGateway::settingsFromDeployment(defaults));
        chains = {fixtureChain("bitcoin", Chains::Bitcoin), fixtureChain("ethereum", Chains::Ethereum),
                  fixtureChain("solana", Chains::Solana)};
        newState();
        auto &services = OnboardingServices::current();
        services = OnboardingServices{};
        services.state = state.get();
        services.clipboard = &clipboard;
        services.biometricStore = &biometrics;
        services.getFiatPrice = [this](QList<ChainDataStructPtr>) -> QCoro::Task<> {
            ++priceCalls;
            co_return;
        };
        services.syncWalletConfigs = [this](QString) -> QCoro::Task<> {
            ++syncCalls;
            if (syncChangesFiat)
                state->updateCurrentWalletStruct([](WalletStruct &w) {
                    auto settings = std::make_shared<ConfigDataStruct>(*w.settings());
                    settings->setDefaultFiat(Fiats::EUR);
                    w.setSettings(settings);
                });
            co_return;
        };
        auto &screens = WalletScreensServices::current();
        screens = WalletScreensServices{};
        screens.fileSaver = &saver;
        screens.updateBalances = [this](CVAppState *) -> QCoro::Task<> {
            ++balanceCalls;
            co_return;
        };
    }

    void TearDown() override
    {
        harness.reset();
        OnboardingServices::current() = OnboardingServices{};
        WalletScreensServices::current() = WalletScreensServices{};
        pelko::services::ChainGateway::configure({});
    }

    // A fresh state over the same store, as after a restart: persisted fields and the wallet list
    // read back, the stored current wallet current, locked.
    void newState()
    {
        state = std::make_unique<CVAppState>();
        state->applyDeployment(pelko::Deployment{});
        runTask(state->initializePersistedState(&store));
        state->setSupportedChains(chains);
        const auto wallets = runTask(pelko::getWallets(state.get()));
        state->setWallets(wallets);
        if (!wallets.isEmpty())
            state->setCurrentWallet(wallets.value(state->currentWalletIndex(), wallets.constFirst()));
        OnboardingServices::current().state = state.get();
    }
    void restart()
    {
        newState();
    }

    // Builds and stores a wallet from the phrase (made current and unlocked, as building does).
    void addWallet(const QString &alias, const QString &password, const QString &phrase)
    {
        const auto accounts = runTask(pelko::services::importWalletFromMnemonic(state.get(), phrase));
        auto wallet = std::make_shared<WalletStruct>();
        wallet->setAlias(alias).setAccounts(accounts).setCloudSynchronized(false);
        runTask(pelko::services::addWallet(state.get(), wallet, password, phrase));
        state->setHasSetupWallet(true);
        state->setIsUnlocked(true);
        settle();
    }
    // Lets queued store writes land (they resume from the event loop).
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    UiHarness &ui() { return harness.get(); }
    void mount(int width, int height = 844)
    {
        // A page of no interest under the sheets: the real homes refresh and carry their own texts.
        ASSERT_TRUE(ui().mountRoute(QStringLiteral("Contacts"), width, height));
        WalletScreensServices::current().windowWidth = [this] { return ui().window()->width(); };
    }

    // The fixture's words for the harness's helpers, which the wallet tests use throughout.
    QString text(const QString &objectName) { return ui().text(objectName); }
    void retype(const QString &objectName, const QString &value)
    {
        ASSERT_TRUE(ui().type(objectName, value)) << objectName.toStdString();
    }
    bool pointAndClick(const QString &objectName) { return ui().pointAndClick(objectName); }
    // Opens the phrase sheet (a dialog on desktop) with `words`; `closed` turns true once it has gone.
    static void openPhrase(QStringList words, bool *closed)
    {
        corvane::async::runDetached([](QStringList w, bool *d) -> QCoro::Task<> {
            co_await MnemonicBottomSheetModel::open(std::move(w));
            *d = true;
        }(std::move(words), closed), corvane::async::logErrorSink({}));
    }
    // Presses on the sheet's own surface (not a control), then drags down by `by` and lets go
    // (after a rest when `rest`, so that it is no fling).
    void dragSheet(QQuickItem *sheet, int by, bool rest)
    {
        const QPoint from = sheet->mapToScene(QPointF(sheet->width() / 2, 8)).toPoint();
        QTest::mousePress(ui().window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(ui().window(), from + QPoint(0, by * step / 10));
            ui().processEvents(5);
        }
        if (rest)
            QTest::qWait(150);
        QTest::mouseRelease(ui().window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, by));
        ui().advance(400);
    }
    double sheetTop(const QString &objectName)
    {
        QQuickItem *item = ui().find(objectName);
        return item ? item->mapToScene(QPointF(0, 0)).y() : -1.0;
    }
    bool buttonEnabled(const QString &objectName) { return ui().actionEnabled(objectName); }
    // The clock moves 50 ms a turn while real work (derivation, scrypt on workers) goes on.
    bool settleUntil(const std::function<bool()> &pred, int ms = 30000) { return ui().settleUntil(pred, ms); }
    bool settleFor(const QString &objectName) { return ui().settleFor(objectName); }
    bool settleGone(const QString &objectName) { return ui().settleGone(objectName); }
    // Types into a confirmation or unlock field and presses its button once enabled.
    void confirmWith(const QString &password)
    {
        ASSERT_TRUE(settleFor(QStringLiteral("confirmPasswordFieldInput")));
        retype(QStringLiteral("confirmPasswordFieldInput"), password);
        ui().advance(500);
        ASSERT_TRUE(ui().click(QStringLiteral("confirmButton")));
    }
    // The title and text of the information dialog on top; closes it with "Ok".
    QString takeInfoDialog()
    {
        if (!settleFor(QStringLiteral("okButton")))
            return QStringLiteral("<no dialog>");
        QString message;
        for (QQuickItem *it = ui().find(QStringLiteral("okButton")); it; it = it->parentItem())
            if (it->property("message").isValid()) {
                message = it->property("message").toString();
                break;
            }
        ui().click(QStringLiteral("okButton"));
        ui().advance(400);
        return message;
    }
    QStringList toastTitles() const { return shownToasts(); }
    // A pending result leaves with its router entry: watch it through a guard.
    static bool finished(const QPointer<CVPending> &pending) { return !pending || pending->isFinished(); }
    QStringList storedAliases()
    {
        QStringList out;
        for (const auto &w : runTask(pelko::getWallets(state.get())))
            out << w->alias();
        return out;
    }

    // With PELKO_WALLETS_SHOTS set to a folder: pictures of the window in both themes at its size.
    void shot(const QString &name) { ui().shots("PELKO_WALLETS_SHOTS", name, 250); }

    FailingStore store;
    std::unique_ptr<CVAppState> state;
    QList<ChainDataStructPtr> chains;
    pelko::platform::MemoryClipboard clipboard;
    pelko::platform::MemoryBiometricStore biometrics;
    pelko::platform::MemoryFileSaver saver;
    int priceCalls = 0;
    int syncCalls = 0;
    int balanceCalls = 0;
    bool syncChangesFiat = false;
    LazyHarness harness{50};
};
