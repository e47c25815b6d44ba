/*
 * Runs the send screens over a real application state while fakes answer in place of the services
 * behind them. SetUp puts lambdas into the global SendServices and HomeServices; they write their
 * arguments into this fixture's lists and take their answers from its members. A test therefore
 * sets members such as `fees` or `sendError` before it presses a button and reads `feeCalls` or
 * `sendCalls` afterwards. Because the lambdas hold `this`, TearDown drops the screens first and
 * then replaces the services, while the members still exist.
 */
#pragma once
// The send screens over a real application state: fixture coins and a wallet, recording fakes for
// the fee quote, the send, the keystore, the balance refreshes and the swap offer.

#include "offline_services.h"
#include "screen_fixture.h"
#include "toast_lines.h"

#include "app_state.h"
#include "corvane/async/async_result.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "pages/home/home_services.h"
#include "pages/onboarding/onboarding_services.h"
#include "pages/send/app_swap_ui.h"
#include "pages/send/send_services.h"
#include "pages/wallets/wallet_screens_services.h"
#include "platform/clipboard.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

// gtest finds PrintTo by argument-dependent lookup, so the overloads must stand in the namespace
// of the Qt types; these macros open it when Qt is built with one and are empty otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(", ").toStdString() << ']'; }
QT_END_NAMESPACE

inline const QString kPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
// The page tests' address check compares with these two strings, so they need not pass a real
// Bitcoin check. addWallet() gives the first to the wallet's own Bitcoin account.
inline const QString kOwnBtc = QStringLiteral("bc1qownaddress0000000000000000000000000own");
inline const QString kAliceBtc = QStringLiteral("bc1qaliceaddress000000000000000000000alice");

struct FeeCall
{
    // Filled by position in the fee fake, so the field order must match the braces there. Amounts
    // stay text, which lets a test compare the exact digits.
    QString recipient, amount;
    Chains chain;
    QString phrase;
    std::optional<QString> memo;
};

struct SendCall
{
    // Also filled by position, and in another order than FeeCall: here the amount comes first.
    // `shownFee` is the fee handed over with the send, unset when none was.
    QString amount;
    Chains chain;
    QString recipient, phrase;
    std::optional<QString> memo, shownFee;
};

class SendTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        for (const auto &c : coins) {
            c->setScannerPrefix(QStringLiteral("https://explorer.example/tx/"));
            c->setShareUrlId(enumName(*c->id()).toLower());
        }
        // USDC on Arbitrum pays its fee in ether on Arbitrum.
        chain(Chains::USDC)->setFeeToken(Chains::ArbitrumEth);
        state->setSupportedChains(coins);
        // The state starts unlocked but without a wallet; a test that needs one calls addWallet()
        // or stores its own before it mounts a page.
        state->setWallets({});
        state->setCurrentWallet(nullptr);
        state->setIsUnlocked(true);
        state->setSelectedChain(nullptr);
        state->setPageTopMargin(4);
        state->setPendingRecipient(QString());
        state->setLastTransaction(nullptr);
        state->clearTempPassword();
        state->setIsMac(false);

        auto &s = SendServices::current();
        // `s` refers to the global services, so this assignment clears what an earlier test
        // installed. It has to come before the fakes below, or it would wipe them.
        s = SendServices{};
        s.getTransactionFee = [this](QString recipient, QString amount, ChainDataStruct c, QString phrase,
                                     std::optional<QString> memo) -> QCoro::Task<QString> {
            feeCalls.append({recipient, amount, *c.id(), phrase, memo});
            // A queued answer wins over `failFee` and `fees`. It leaves the queue before the wait,
            // so a second quote asked meanwhile takes the next one. After the wait nothing of the
            // fixture is touched.
            if (!pendingFees.empty()) {
                auto answer = pendingFees.front();
                pendingFees.pop_front();
                QString fee = co_await answer;
                co_return fee;
            }
            if (failFee)
                throw std::runtime_error("node unreachable");
            // Quotes are used up until one is left, which then repeats: {a, b} answers a, b, b. An
            // empty list answers an empty string.
            co_return fees.size() > 1 ? fees.takeFirst() : fees.value(0);
        };
        s.makeTransaction = [this](QString amount, ChainDataStruct c, QString recipient, QString phrase,
                                   std::optional<QString> memo, std::optional<QString> shownFee) -> QCoro::Task<SendResultStruct> {
            // Recorded before the outcome is chosen, so a send that is held, throws or returns an
            // error counts in `sendCalls` too.
            sendCalls.append({amount, *c.id(), recipient, phrase, memo, shownFee});
            if (!heldSends.empty()) {
                auto answer = heldSends.front();
                heldSends.pop_front();
                SendResultStruct held = co_await answer;
                co_return held;
            }
            if (throwSend)
                throw std::runtime_error("Invalid mnemonic");
            SendResultStruct r;
            // An error takes the place of the hash. `pending` is either true or unset, not false,
            // for a send that went through. The '/' and '?' in the hash would change the meaning
            // of a URL that took them over unescaped.
            if (!sendError.isEmpty())
                r.setError(sendError);
            else
                r.setHash(QStringLiteral("0xhash/1?")).setPending(sendPending ? std::optional(true) : std::nullopt);
            co_return r;
        };
        s.pendingPaymentRefusal = [this](ChainDataStruct c, QString address,
                                         std::optional<pelko::services::PlannedPayment> planned)
            -> QCoro::Task<pelko::services::HeldPaymentsCheck> {
            heldChecks << enumName(*c.id()) + QLatin1Char(' ') + address;
            heldPlanned << planned;
            co_return pelko::services::HeldPaymentsCheck{heldPayment, heldReplaced, heldWayForward};
        };
        s.getMnemonicFromKeystore = [this](QString password) -> QCoro::Task<std::optional<QString>> {
            // Wrong passwords are recorded as well, so a test can check how often and with what
            // the keystore was asked.
            passwordsTried << password;
            if (password == kPassword)
                co_return kPhrase;
            co_return std::nullopt;
        };
        s.updateBalancesAfterSend = [this](ChainDataStruct c) -> QCoro::Task<> {
            refreshedAfterSend << *c.id();
            co_return;
        };
        s.updateAllBalances = [this]() -> QCoro::Task<> {
            // Counted before the throw, so a failed refresh shows in the count too.
            ++balanceRefreshes;
            if (failBalanceRefresh)
                throw std::runtime_error("Failed to load price data");
            co_return;
        };
        appSwapUi().windowWidthOverride = {};
        // Every alert shown, also those whose time is over.
        toastWatch = QObject::connect(ToastOverlayModel::instance(), &ToastOverlayModel::shown, [this](int id) {
            // The signal carries an id, not a position, so the toast is looked up at once, and its
            // title outlives it in `shownToasts`. An entry that is not an alert gives null and is
            // skipped.
            auto *overlay = ToastOverlayModel::instance();
            if (const AlertToast *t = overlay->alertAt(overlay->indexOf(id)))
                shownToasts << t->title;
        });
        corvane::setUrlOpener([this](const QUrl &url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        installOfflineUnlock();
        OnboardingServices::current().clipboard = &clipboard;
        auto &home = HomeServices::current();
        home = HomeServices{};
        // Home, send and onboarding share one memory clipboard, so what one screen copies another
        // can paste. The home's own refresh below does nothing and does not count in
        // `balanceRefreshes`.
        home.clipboard = &clipboard;
        s.clipboard = &clipboard;
        home.updateAllBalances = []() -> QCoro::Task<> { co_return; };
    }

    void TearDown() override
    {
        // The connection has no receiver object that would end it, and its lambda holds `this`, so
        // it must be cut by hand before the fixture goes.
        QObject::disconnect(toastWatch);
        harness.reset();
        SendServices::current() = SendServices{};
        removeOfflineUnlock();
        HomeServices::current() = HomeServices{};
        appSwapUi().windowWidthOverride = {};
        corvane::setUrlOpener({});
        state->clearTempPassword();
        ScreenFixture::TearDown();
    }

    // One wallet holding every fixture coin: 0.5 BTC, 12.5 SOL, the rest at 0, in `fiat`.
    WalletStructPtr addWallet(std::optional<Fiats> fiat = std::nullopt)
    {
        QList<std::optional<double>> balances(coins.size(), 0.0);
        auto wallet = walletFixture(coins, balances);
        wallet->setAlias(QStringLiteral("Main"));
        for (const auto &a : wallet->accounts())
            a->setAddress(QStringLiteral("addr-") + enumName(*a->chain()) + QStringLiteral("-0000000000"));
        // Must follow the loop above, which gives the Bitcoin account a generated address as well
        // and would overwrite this one.
        getAccountFromCurrentWallet(Chains::Bitcoin, wallet)->setAddress(kOwnBtc).setBalance(0.5);
        getAccountFromCurrentWallet(Chains::Solana, wallet)->setBalance(12.5);
        return useWallet(wallet, fiat);
    }

    void settle(int ms = 120) { ui().rest(ms); }

    // The alert toasts on screen, "title: description".
    QStringList toasts() const { return ::shownToasts(QStringLiteral(": ")); }
    const AlertToast *lastToast() const
    {
        // Walks back from the last entry and passes over those that are not alerts; null when no
        // alert is on screen.
        auto *overlay = ToastOverlayModel::instance();
        for (int i = overlay->count() - 1; i >= 0; --i)
            if (const AlertToast *t = overlay->alertAt(i))
                return t;
        return nullptr;
    }

    static inline const QString kPassword = QStringLiteral("Correct#1");

    pelko::platform::MemoryClipboard clipboard;

    QStringList fees{QStringLiteral("0.000021")};
    // Answers a test completes itself, to hold a quote open while it looks at the screen;
    // `heldSends` does the same for a send.
    std::deque<corvane::async::AsyncResult<QString>> pendingFees;
    bool failFee = false;
    QList<FeeCall> feeCalls;
    QList<SendCall> sendCalls;
    QString sendError;
    bool throwSend = false;
    bool sendPending = false; // broadcast, not confirmed within the wait
    std::deque<corvane::async::AsyncResult<SendResultStruct>> heldSends;
    QList<Chains> refreshedAfterSend;
    QStringList passwordsTried;
    // The refusal the pending-payment check answers, the held payments it finds the new one takes
    // the place of, and the checks asked ("Chain address").
    std::optional<QString> heldPayment;
    QStringList heldReplaced;
    std::optional<pelko::services::WayForward> heldWayForward;
    QStringList heldChecks;
    QList<std::optional<pelko::services::PlannedPayment>> heldPlanned;
    int balanceRefreshes = 0;
    bool failBalanceRefresh = false;
    QStringList opened;
    QStringList shownToasts;
    QMetaObject::Connection toastWatch;
};
