#include "custom_code/actions/get_transactions.h"

#include "app_state.h"
#include "corvane/async/async_semaphore.h"
#include "corvane/async/when_all.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/base_units.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/update_balances.h"
#include "custom_code/actions/wallet_list.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include <memory>
#include <optional>

namespace pelko::services {

namespace {

const char kHistoryRefresh[] = "pelkoHistoryRefresh";
const QString kTag = QStringLiteral("transactions");
const QString kSingleTag = QStringLiteral("transactions single");
const QString kHistoryFailure = QStringLiteral("history");
// Dates from 1970 up to 2200; others are unknown.
constexpr qint64 kMaxDateMillis = 7258118400000;
// No address of any chain comes near this; a longer text is not an address.
constexpr std::size_t kMaxAddressLength = 512;

std::optional<QDateTime> dateOf(const std::optional<std::chrono::system_clock::time_point> &date)
{
    if (!date)
        return std::nullopt;
    const qint64 millis = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
    if (millis < 0 || millis > kMaxDateMillis)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(millis);
}

QStringList addressList(const std::optional<std::string> &address)
{
    if (!address)
        return {};
    if (address->size() > kMaxAddressLength)
        throw HelperError(QStringLiteral("An address of the entry is too long"));
    return {QString::fromStdString(*address)};
}

void logLine(const QString &tag, const QString &error)
{
    qDebug().noquote() << tag + u' ' + error;
}

// The history request on a chain worker.
QCoro::Task<std::vector<chainlib::TxDetails>> fetchHistory(ChainPrep prep, std::string address, bool excludeZeroAmount)
{
    auto request = ChainGateway::withChain(std::move(prep), [address, excludeZeroAmount](chainlib::Chain &chain) {
        return chain.getTransactions(address, excludeZeroAmount);
    });
    co_return co_await std::move(request);
}

// The account still belongs to the wallet, and the wallet to the list: results may be applied.
bool stillHeld(const CVAppState &state, const WalletStructPtr &wallet, const AccountStructPtr &account)
{
    return state.wallets().contains(wallet) && wallet->accounts().contains(account);
}

struct HistoryStep
{
    QPointer<CVAppState> guard;
    WalletStructPtr wallet;
    AccountStructPtr account;
    ChainDataStructPtr record; // null: the chain is not offered
    std::optional<ChainPrep> prep;
    std::shared_ptr<corvane::async::AsyncSemaphore> semaphore;
    AsyncCallback callback;
    quint64 serial = 0;
    // The chains whose history could not be read, shared by the steps of one refresh.
    std::shared_ptr<QList<Chains>> failed;
};

// One account of getAllTransactions. The request runs freely; what follows holds the permit, so
// the applied results, the callbacks and the saves of the steps never interleave.
QCoro::Task<> runHistoryStep(HistoryStep step)
{
    std::optional<QList<TransactionStructPtr>> result;
    if (!step.record) {
        logLine(kTag, QStringLiteral("Unknown chain"));
    } else {
        try {
            auto request = fetchHistory(std::move(*step.prep), step.account->address().toStdString(), true);
            const auto entries = co_await std::move(request);
            if (step.guard)
                result = convertTransactions(entries, *step.record, step.guard->supportedChains(), kTag);
        } catch (const std::exception &e) {
            logLine(kTag, QString::fromUtf8(e.what()));
        }
    }

    auto acquire = step.semaphore->acquire();
    const auto permit = co_await acquire;
    if (!step.guard)
        co_return;
    const bool current = RefreshSerial::isLatest(step.guard, kHistoryRefresh, step.serial) &&
                         stillHeld(*step.guard, step.wallet, step.account);
    const bool apply = result && current;
    if (current && step.account->chain())
        AccountReads::record(step.guard, AccountReads::Kind::History, *step.account->chain(),
                             step.account->address(), bool(result));
    if (apply)
        step.guard->update([&] { step.account->setTransactions(*result); });
    else if (!result && current && step.account->chain())
        *step.failed << *step.account->chain();
    auto done = runCallback(step.callback);
    co_await std::move(done);
    if (!apply || !step.guard)
        co_return;
    auto save = setWallets(step.guard.data(), step.guard->wallets());
    co_await std::move(save);
}

} // namespace

QList<TransactionStructPtr> convertTransactions(const std::vector<chainlib::TxDetails> &entries,
                                                const ChainDataStruct &record, const QList<ChainDataStructPtr> &chains,
                                                const QString &logTag)
{
    QList<TransactionStructPtr> out;
    if (!record.id()) {
        logLine(logTag, QStringLiteral("Unknown chain"));
        return out;
    }
    const Chains chain = *record.id();
    // The fee is paid in the record's fee token when it has one (an ERC-20 token pays in ether).
    const Chains feeAsset = record.feeToken().value_or(chain);
    out.reserve(qsizetype(entries.size()));
    for (const auto &entry : entries) {
        try {
            auto tx = std::make_shared<TransactionStruct>();
            tx->setId(entry.hash ? std::optional<QString>(QString::fromStdString(*entry.hash)) : std::nullopt);
            tx->setAmount(tokenAmount(entry.amount.value_or(0), chain, chains));
            tx->setFee(tokenAmount(entry.fee.value_or(0), feeAsset, chains));
            tx->setDate(dateOf(entry.date));
            tx->setTo(addressList(entry.toAddress));
            tx->setFrom(addressList(entry.fromAddress));
            tx->setChain(chain);
            out << tx;
        } catch (const std::exception &e) {
            logLine(logTag, QString::fromUtf8(e.what()));
        }
    }
    return out;
}

QString historyFailureText(const CVAppState &state, const QList<Chains> &failedChains)
{
    QList<Chains> stored, none;
    for (const Chains chain : failedChains) {
        const auto account = getAccountFromCurrentWallet(chain, state.currentWallet());
        (account && !account->transactions().isEmpty() ? stored : none) << chain;
    }
    QStringList sentences;
    if (!stored.isEmpty())
        sentences << QStringLiteral("Couldn't read the transaction history of %1; the stored transactions are shown.")
                         .arg(chainNamesText(state, stored));
    if (!none.isEmpty())
        sentences << QStringLiteral("Couldn't read the transaction history of %1.").arg(chainNamesText(state, none));
    return sentences.join(QLatin1Char(' '));
}

QCoro::Task<QList<Chains>> getAllTransactions(CVAppState *state, AsyncCallback callback)
{
    QPointer<CVAppState> guard(state);
    const quint64 serial = RefreshSerial::next(state, kHistoryRefresh);
    state->update([state] { state->setIsLoadingTransactions(true); });

    const WalletStructPtr wallet = state->currentWallet();
    const QList<ChainDataStructPtr> chains = state->supportedChains();
    auto semaphore = std::make_shared<corvane::async::AsyncSemaphore>(1);
    auto failed = std::make_shared<QList<Chains>>();
    std::vector<QCoro::Task<>> steps;
    QList<Chains> asked;
    for (const auto &account : wallet->accounts()) {
        if (!account)
            continue;
        if (account->chain())
            asked << *account->chain();
        HistoryStep step{guard, wallet, account, nullptr, std::nullopt, semaphore, callback, serial, failed};
        if (account->chain())
            step.record = getSupportedChainfromId(*account->chain(), chains);
        if (step.record)
            step.prep = ChainGateway::prepare(*state, *step.record);
        steps.push_back(runHistoryStep(std::move(step)));
    }
    std::exception_ptr failure;
    try {
        auto all = corvane::async::whenAll(std::move(steps));
        co_await std::move(all);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool latest = guard && RefreshSerial::isLatest(guard, kHistoryRefresh, serial);
    if (latest)
        guard->update([&] { guard->setIsLoadingTransactions(false); });
    if (guard) {
        auto done = runCallback(std::move(callback));
        co_await std::move(done);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!guard || !latest)
        co_return QList<Chains>();
    const QString report = historyFailureText(*guard, chainFailuresBeginning(guard, kHistoryFailure, asked, *failed));
    co_await showRefreshFailures(report);
    co_return *failed;
}

QCoro::Task<> getTransactionsFromChain(CVAppState *state, AsyncCallback callback, Chains chain)
{
    QPointer<CVAppState> guard(state);
    const WalletStructPtr wallet = state->currentWallet();
    const auto record = getSupportedChainfromId(chain, state->supportedChains());
    const auto account = getAccountFromCurrentWallet(chain, wallet);
    std::exception_ptr failure;
    if (!record || !account) {
        failure = std::make_exception_ptr(HelperError(!record ? QStringLiteral("Unknown chain")
                                                              : QStringLiteral("The wallet has no account on this chain")));
    } else {
        std::optional<QList<TransactionStructPtr>> result;
        try {
            auto request = fetchHistory(ChainGateway::prepare(*state, *record), account->address().toStdString(), false);
            const auto entries = co_await std::move(request);
            if (guard)
                result = convertTransactions(entries, *record, guard->supportedChains(), kSingleTag);
        } catch (const std::exception &e) {
            logLine(kSingleTag, QString::fromUtf8(e.what()));
            // The stored list stays; the caller still hears of the failure after the callback.
            failure = std::current_exception();
        }
        if (!guard)
            co_return;
        if (stillHeld(*guard, wallet, account))
            AccountReads::record(guard, AccountReads::Kind::History, chain, account->address(), bool(result));
        if (result && stillHeld(*guard, wallet, account)) {
            account->setTransactions(*result);
            try {
                auto save = setWallets(guard.data(), guard->wallets());
                co_await std::move(save);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!guard)
                co_return;
        }
    }
    auto done = runCallback(std::move(callback));
    co_await std::move(done);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pelko::services
