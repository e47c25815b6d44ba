#pragma once
// The swap screens' tests over a real application state: fixture coins and wallets, and recording
// fakes for the quotes, the swap, balances, the providers' status, the password check and
// keystore, the prompts, the wallet list, the way home and the link opener. What differs between
// the screens (the address check, the quotes' memo and fees, real or fake prompts) is set by each
// fixture.

#include "ui_harness.h"
#include "toast_lines.h"

#include "coin_fixtures.h"
#include "app_state.h"
#include "corvane/async/async_result.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "pages/swap/swap_runs.h"
#include "pages/swap/swap_services.h"
#include "platform/clipboard.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSet>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace swaptest {

inline const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
inline const QString kPassword = QStringLiteral("Correct#1");

// A quote of `provider`; without `asset` it is one of Uniswap, which names none.
inline SwapQuoteStructPtr swapQuote(SwapProviders provider, std::optional<double> out, const QString &memo,
                                    const std::optional<SwapFeesStruct> &fees = std::nullopt, bool asset = true)
{
    auto q = std::make_shared<SwapQuoteStruct>();
    q->setSwapProvider(provider);
    q->setAmountOut(out);
    if (asset)
        q->setAsset(QStringLiteral("THOR.RUNE"));
    q->setMemo(memo);
    if (fees)
        q->setFees(std::make_shared<SwapFeesStruct>(*fees));
    return q;
}

inline SwapQuoteStructPtr failedQuote(SwapProviders provider, const QString &error)
{
    auto q = std::make_shared<SwapQuoteStruct>();
    q->setSwapProvider(provider);
    q->setErrorMsg(error);
    return q;
}

struct QuoteCall
{
    Chains from, to;
    bool affiliate;
    QString amount;
    std::optional<QString> destination, phrase;
    // The providers offered as available on both records.
    QSet<SwapProviders> providers;
};

struct SwapCall
{
    QString account; // the source account's address
    Chains source, target;
    QString memo;
    double amountOut;
    QString amount, phrase;
    SwapProviders provider;
    QString destination;
};

class SwapFakesTest : public ::testing::Test
{
protected:
    // The prompts (password dialog, wrong-password alert, information dialog): the application's
    // own views, or fakes that record them.
    enum class Prompts { Real, Fake };

    // The persisted state over the memory store and the fixture coins; `adjustCoins` changes them
    // before they are offered.
    void initState(const std::function<void(QList<ChainDataStructPtr> &)> &adjustCoins = {})
    {
        state = CVAppState::instance();
        QCoro::waitFor(state->initializePersistedState(&store));
        coins = offeredCoins();
        if (adjustCoins)
            adjustCoins(coins);
        state->setSupportedChains(coins);
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->clearTempPassword();
    }

    // Every swap service but the address check, which each screen's test sets for its chains.
    void installFakes(Prompts prompts)
    {
        auto &s = SwapServices::current();
        s = SwapServices{};
        s.clipboard = &clipboard;
        s.getSwapQuotes = [this](ChainDataStruct from, ChainDataStruct to, bool affiliate, QString amount,
                                 std::optional<QString> destination,
                                 std::optional<QString> phrase) -> QCoro::Task<QList<SwapQuoteStructPtr>> {
            auto available = [](const ChainDataStruct &chain) {
                QSet<SwapProviders> out;
                for (const auto &entry : chain.swapProviders())
                    if (entry && entry->isAvailable() && entry->swapProvider())
                        out.insert(*entry->swapProvider());
                return out;
            };
            quoteCalls.append({*from.id(), *to.id(), affiliate, amount, destination, phrase,
                               available(from) & available(to)});
            if (!pending.empty()) {
                auto answer = pending.front();
                pending.pop_front();
                QList<SwapQuoteStructPtr> list = co_await answer;
                co_return list;
            }
            if (!quoteFailure.isEmpty())
                throw HelperError(quoteFailure);
            if (!rawQuoteFailure.isEmpty())
                throw std::runtime_error(rawQuoteFailure.toStdString());
            QList<SwapQuoteStructPtr> list;
            for (const auto &q : answers)
                list << std::make_shared<SwapQuoteStruct>(*q);
            if (list.isEmpty() && answerFor)
                list = answerFor(destination);
            co_return list;
        };
        s.makeSwap = [this](AccountStruct source, Chains target, SwapQuoteStruct q, QString amount, QString phrase,
                            SwapProviders provider, QString destination) -> QCoro::Task<SwapResultStruct> {
            swapCalls.append({source.address(), *source.chain(), target, q.memo(), q.amountOut(), amount, phrase,
                              provider, destination});
            if (swapGate) {
                auto gate = swapGate;
                co_await *gate;
            }
            SwapResultStruct r;
            if (!swapErrors.isEmpty())
                r.setError(swapErrors.takeFirst());
            else
                r.setTxHash(QStringLiteral("0xswap")).setTrackerUrl(trackerUrl);
            if (swapPending)
                r.setPending(true);
            co_return r;
        };
        s.updateBalance = [this](ChainDataStruct chain) -> QCoro::Task<> {
            balanceRefreshes << *chain.id();
            if (balanceGate) {
                auto gate = balanceGate;
                co_await *gate;
            }
        };
        s.updateSwapProvidersStatuses = [this]() -> QCoro::Task<> {
            ++statusChecks;
            co_return;
        };
        s.verifyPassword = [this](QString password, int) -> QCoro::Task<bool> {
            passwordsChecked << password;
            co_return password == kPassword;
        };
        s.getMnemonicFromKeystore = [](QString password) -> QCoro::Task<std::optional<QString>> {
            if (password == kPassword)
                co_return kPhrase;
            co_return std::nullopt;
        };
        s.unlock = [this](std::function<QCoro::Task<>(QString)> onUnlocked) -> QCoro::Task<bool> {
            ++unlockSheets;
            if (!unlockSucceeds)
                co_return false;
            state->setIsUnlocked(true);
            co_await onUnlocked(kPhrase);
            co_return true;
        };
        s.openWallets = [this]() -> QCoro::Task<> {
            ++walletLists;
            co_return;
        };
        s.goHome = [this](bool desktop) { homes << desktop; };
        s.providerConfigured = [this](SwapProviders provider) { return !unconfigured.contains(provider); };
        if (prompts == Prompts::Fake) {
            // The dialog answers each typed password in turn, then closes as a tap outside would.
            s.confirmPassword = [this](std::function<QCoro::Task<>(std::function<void()>)> onConfirm) -> QCoro::Task<> {
                ++passwordDialogs;
                if (whilePasswordOpen)
                    whilePasswordOpen();
                bool closed = false;
                while (!closed && !typedPasswords.isEmpty()) {
                    state->setTempPassword(typedPasswords.takeFirst());
                    co_await onConfirm([&closed] { closed = true; });
                }
            };
            s.showWrongPassword = [this]() -> QCoro::Task<> {
                wrongPasswordAlerts << state->tempPassword();
                co_return;
            };
            s.showInfo = [this](QString title, QString message) -> QCoro::Task<> {
                infos << title + QStringLiteral(": ") + message;
                co_return;
            };
        }
        corvane::setUrlOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
    }

    // The services back to the application's own and no wallet; the harness and the store's writes
    // are each fixture's.
    void removeFakes()
    {
        // Swaps run on after their pages: each ends here, within its test, with its fakes.
        if (swapGate)
            swapGate->setValue(true);
        if (balanceGate)
            balanceGate->setValue(true);
        for (int i = 0; i < 500 && SwapRuns::instance()->hasRuns(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(SwapRuns::instance()->hasRuns());
        SwapServices::current() = SwapServices{};
        corvane::setUrlOpener({});
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(false);
        state->clearTempPassword();
    }

    // One wallet with an account on every fixture coin at "addr-<chain>" holding 0, then `fund`
    // sets its own addresses and balances.
    WalletStructPtr addFundedWallet(bool unlocked, const std::function<void(const WalletStructPtr &)> &fund)
    {
        auto wallet = walletFixture(coins, QList<std::optional<double>>(coins.size(), 0.0));
        for (const auto &a : wallet->accounts())
            a->setAddress(QStringLiteral("addr-") + enumName(*a->chain()));
        fund(wallet);
        wallet->setSettings(std::make_shared<ConfigDataStruct>());
        state->setWallets({wallet});
        state->setCurrentWallet(wallet);
        state->setIsUnlocked(unlocked);
        return wallet;
    }

    // The alert toasts on screen as "title: description".
    static QStringList toasts() { return shownToasts(QStringLiteral(": ")); }

    CVAppState *state = nullptr;
    pelko::platform::MemorySecureStore store;
    pelko::platform::MemoryClipboard clipboard;
    QList<ChainDataStructPtr> coins;

    // Quotes: a pending answer first, then the failure (in the service's own words, or a text of
    // another's as it came), then copies of `answers`, then `answerFor`.
    std::deque<corvane::async::AsyncResult<QList<SwapQuoteStructPtr>>> pending;
    QString quoteFailure;
    QString rawQuoteFailure;
    QList<SwapQuoteStructPtr> answers;
    std::function<QList<SwapQuoteStructPtr>(const std::optional<QString> &destination)> answerFor;
    QList<QuoteCall> quoteCalls;
    // Swaps: each error in turn, then a success (broadcast but not confirmed with `swapPending`).
    QStringList swapErrors;
    bool swapPending = false;
    // Set: every swap waits until it is resolved.
    std::shared_ptr<corvane::async::AsyncResult<bool>> swapGate;
    QString trackerUrl = QStringLiteral("https://track.example/0xswap");
    // Providers whose host the deployment leaves empty.
    QSet<SwapProviders> unconfigured;
    // Set: every balance refresh waits until it is resolved.
    std::shared_ptr<corvane::async::AsyncResult<bool>> balanceGate;
    QList<SwapCall> swapCalls;

    QList<Chains> balanceRefreshes;
    int statusChecks = 0;
    QStringList passwordsChecked;
    QStringList typedPasswords;
    QStringList wrongPasswordAlerts;
    int passwordDialogs = 0;
    // Runs when the (fake) password dialog opens, before any password is confirmed.
    std::function<void()> whilePasswordOpen;
    int unlockSheets = 0;
    bool unlockSucceeds = true;
    int walletLists = 0;
    QStringList infos;
    QList<bool> homes;
    QStringList opened;
};

// The refusal the swap screens show when a provider gives no quote, over the screen on `ui`: it
// says "Try another amount", so it keeps off the amount, its fiat line and the shares.
inline void expectNoticeClearOfAmountControls(UiHarness &ui)
{
    // The refusal comes after the typing: no field has the keyboard any more.
    ui.window()->contentItem()->forceActiveFocus();
    auto *toasts = ToastOverlayModel::instance();
    toasts->clear();
    showErrorToast(QStringLiteral("Error"),
                   QStringLiteral("The swap provider gave no quote for this swap. Try another amount or try again later."));
    ui.rest(500); // it slides in, then finds its place
    QList<QRectF> kept;
    for (const char *name : {"swapAmountField", "swapInputFiat", "swapShortcuts"}) {
        QQuickItem *control = ui.find(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        kept << control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    }
    expectToastsClearOfRects(ui, kept);
}

} // namespace swaptest
