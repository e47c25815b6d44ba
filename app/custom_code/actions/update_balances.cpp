/*
 * Reads account balances over the chain gateway, writes them to the shared app state and turns
 * whatever could not be read into one toast. A read runs from fetchBalance, which returns a
 * failure as data, through applyBalance, which parses and stores it, to the functions that choose
 * and word the failures. Each refresh of the whole wallet takes a serial number, and one that has
 * been overtaken drops its answers. The refreshes hold the state through a QPointer and test it
 * after waiting, because it may be destroyed meanwhile. An unlock leaves its read on the state as
 * a child object, which updateAllBalances must take before it waits for prices.
 */
#include "custom_code/actions/update_balances.h"

#include "app_state.h"
#include "corvane/async/async_result.h"
#include "corvane/async/when_all.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"
#include "custom_code/actions/base_units.h"
#include "custom_code/actions/chain_gateway.h"
#include "custom_code/actions/market_prices.h"
#include "custom_code/actions/wallet_list.h"
#include "corvane/timer/corvane_clock.h"
#include "managers/toast_service.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <vector>

namespace pelko::services {

namespace {

// Names the refresh counter both for RefreshSerial and for the property read in balanceSerialOf,
// so both have to go through this constant.
const char kBalanceRefresh[] = "pelkoBalanceRefresh";
// Episode key of the price refresh. Balance keys have the form kind, colon, chain name, so they
// cannot collide with it.
const QString kPricesFailure = QStringLiteral("prices");

// Skips null accounts and accounts without a chain, and keeps duplicates; chainFailuresBeginning
// filters those when it collects its result.
QList<Chains> chainsOf(const QList<AccountStructPtr> &accounts)
{
    QList<Chains> chains;
    for (const auto &account : accounts)
        if (account && account->chain())
            chains << *account->chain();
    return chains;
}

struct BalanceAnswer
{
    // Empty means the request failed, and only then does `error` carry a text.
    std::optional<QString> baseUnits;
    QString error;
};

// One balance request on a chain worker; its failure is an answer too.
QCoro::Task<BalanceAnswer> fetchBalance(ChainPrep prep, std::string address)
{
    // The whole request sits inside the try, so a failing node yields an ordinary answer and
    // cannot cost the other accounts of updateBalances theirs.
    try {
        // The lambda owns a copy of the address because it runs on a worker, apart from this
        // coroutine's own variables.
        auto request = ChainGateway::withChain(std::move(prep), [address](chainlib::Chain &chain) {
            return QString::fromStdString(chain.getBalance(address));
        });
        QString baseUnits = co_await std::move(request);
        co_return BalanceAnswer{std::move(baseUnits), QString()};
    } catch (const std::exception &e) {
        co_return BalanceAnswer{std::nullopt, QString::fromUtf8(e.what())};
    } catch (...) {
        co_return BalanceAnswer{std::nullopt, QStringLiteral("unknown error")};
    }
}

// Applies a usable answer to the account: its base units as given, and the display figure in token
// units. False, with the error text, for an answer that is not usable (the balance is kept).
bool applyBalance(AccountStruct &account, const BalanceAnswer &answer, Chains chain,
                  const QList<ChainDataStructPtr> &chains, QString *error)
{
    if (!answer.baseUnits) {
        *error = answer.error;
        return false;
    }
    // Two levels of handling: the inner one rewords a parse failure with the chain's name, the
    // outer one passes on the text of anything else that throws, such as the conversion to token
    // units.
    try {
        chainlib::BigInt baseUnits;
        try {
            baseUnits = parseBaseUnits(*answer.baseUnits);
        } catch (const HelperError &) {
            // Falls back to the enum name when the chain is not offered or its record has no name,
            // so the message always names something.
            const auto record = getSupportedChainfromId(chain, chains);
            const QString name = record && !record->name().isEmpty() ? record->name() : enumName(chain);
            *error = QStringLiteral("The balance of %1 is not a whole number of base units").arg(name);
            return false;
        }
        // Computed before the setter runs, so a throw here leaves both the exact and the displayed
        // balance untouched.
        const double display = tokenAmount(baseUnits, chain, chains);
        account.setExactBalance(QString::fromStdString(baseUnits.str()), display);
        return true;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

// The read an unlock made of its wallet's balances, kept on the state until the full refresh that
// follows the unlock takes it.
class UnlockRead : public QObject
{
public:
    // The state is the QObject parent and deletes this object with itself. The name must match the
    // one unlockReadOf searches for.
    explicit UnlockRead(QObject *state) : QObject(state) { setObjectName(QStringLiteral("pelkoUnlockRead")); }
    WalletStructPtr wallet;
    // Copies of this are completed and awaited after the object itself may have been deleted, so
    // the code relies on all copies sharing one outcome.
    corvane::async::AsyncResult<QList<Chains>> answer;
    qint64 endedMs = -1; // on the application's clock; -1 while the read runs
};

// Null when no unlock has left a read, or when it has been taken already.
UnlockRead *unlockReadOf(CVAppState *state)
{
    return state->findChild<UnlockRead *>(QStringLiteral("pelkoUnlockRead"), Qt::FindDirectChildrenOnly);
}

// The unlock's read of the current wallet, while it runs or shortly after it ended, taken by the
// first full refresh of the unlocked wallet: a later refresh asks the nodes again.
std::optional<corvane::async::AsyncResult<QList<Chains>>> takeUnlockRead(CVAppState *state)
{
    UnlockRead *read = unlockReadOf(state);
    if (!read || !state->isUnlocked())
        return std::nullopt; // a refresh while the unlock runs leaves the read to the one after it
    // Compares the wallet pointers, so a read made for a wallet that has since been switched away
    // from is not used.
    const bool sameWallet = read->wallet && read->wallet == state->currentWallet();
    // A running read counts as fresh. For one that ended at 50000, a refresh at 60000 still takes
    // it (10000 <= 10000), and one at 60001 does not.
    const bool fresh = read->endedMs < 0 || CorvaneClock::instance()->nowMs() - read->endedMs <= kUnlockReadFreshMs;
    auto answer = read->answer;
    // Removed even when it turns out to be unsuitable, so a read is considered once only. The
    // answer was copied out first because it is a member of the object.
    delete read;
    if (!sameWallet || !fresh)
        return std::nullopt;
    return answer;
}

// Gives 0 while the property has not been set, since an invalid QVariant converts to 0.
quint64 balanceSerialOf(const CVAppState *state)
{
    return state->property(kBalanceRefresh).toULongLong();
}

void logFailure(const QString &error, Chains chain)
{
    qDebug().noquote() << error;
    qDebug().noquote() << enumDebugName(chain);
}

} // namespace

// Duplicates are dropped by displayed name, not by chain, and the first occurrence fixes the
// order.
QString chainNamesText(const CVAppState &state, const QList<Chains> &chains)
{
    QStringList names;
    for (const Chains chain : chains) {
        const auto record = getSupportedChainfromId(chain, state.supportedChains());
        const QString name = record && !record->name().isEmpty() ? record->name() : enumName(chain);
        if (!names.contains(name))
            names << name;
    }
    // QList::value yields an empty string for an empty list, where indexing would be out of range.
    if (names.size() < 2)
        return names.value(0);
    // With A, B and C, mid(0, 2) joins to "A, B" and the last name follows after " and ".
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
           + names.last();
}

bool hasLastKnownBalance(const CVAppState &state, Chains chain)
{
    const auto account = getAccountFromCurrentWallet(chain, state.currentWallet());
    if (!account)
        return false;
    // A new account holds 0 before any read; a stored figure other than 0 was read once.
    return account->balance() != 0.0
           || AccountReads::everRead(&state, AccountReads::Kind::Balance, chain, account->address());
}

// Builds up to three sentences: chains with an earlier figure, chains without one, and prices. It
// only reads the state; whether a failure deserves showing is decided beforehand by the episode
// functions.
QString refreshFailureText(const CVAppState &state, const QList<Chains> &failedChains, bool pricesFailed)
{
    QStringList sentences;
    QList<Chains> known, unknown;
    for (const Chains chain : failedChains)
        (hasLastKnownBalance(state, chain) ? known : unknown) << chain;
    if (!known.isEmpty())
        sentences << QStringLiteral("Couldn't read the balance of %1; the last known balance is shown.")
                         .arg(chainNamesText(state, known));
    if (!unknown.isEmpty())
        sentences << QStringLiteral("Couldn't read the balance of %1; 0 is shown until it can be read.")
                         .arg(chainNamesText(state, unknown));
    if (pricesFailed) {
        const auto &chains = state.supportedChains();
        // This `known` is a bool that hides the list above: it is true as soon as one offered
        // chain has a fiat rate.
        const bool known = std::any_of(chains.cbegin(), chains.cend(), [](const ChainDataStructPtr &c) {
            return c && c->hasFiatRate();
        });
        sentences << (known ? QStringLiteral("Couldn't load the latest prices; the last known prices are shown.")
                            : QStringLiteral("Couldn't load the prices."));
    }
    return sentences.join(QLatin1Char(' '));
}

// Has to be called after a successful load as well, because that call closes the episode and lets
// the next failure be shown.
bool pricesFailureBegins(CVAppState *state, bool failed)
{
    if (failed)
        return FailureEpisodes::begin(state, kPricesFailure);
    FailureEpisodes::end(state, kPricesFailure);
    return false;
}

// Walks the chains asked, so a failed chain that is not among them is neither returned nor
// recorded. If A and B are asked and B fails for the first time, A's episode ends and B is
// returned; the same outcome next time returns nothing. Two accounts on one chain share a key, so
// one failure marks the chain as failed.
QList<Chains> chainFailuresBeginning(CVAppState *state, const QString &kind, const QList<Chains> &asked,
                                     const QList<Chains> &failed)
{
    QList<Chains> beginning;
    for (const Chains chain : asked) {
        const QString key = kind + u':' + enumName(chain);
        if (!failed.contains(chain))
            FailureEpisodes::end(state, key);
        else if (FailureEpisodes::begin(state, key) && !beginning.contains(chain))
            beginning << chain;
    }
    return beginning;
}

QCoro::Task<> showRefreshFailures(QString text)
{
    if (text.isEmpty())
        co_return;
    qWarning().noquote() << "Refresh incomplete:" << text;
    CustomToast toast;
    toast.title = QStringLiteral("Refresh incomplete");
    toast.description = std::move(text);
    toast.showErrorIcon = true; // no colour: the overlay takes the theme's error colour
    toast.durationSeconds = 8;
    // Without a current toast service the warning in the log is all that remains.
    if (auto *service = ToastService::current())
        co_await service->showCustomToast(std::move(toast));
}

QCoro::Task<> updateBalance(CVAppState *state, AsyncCallback callback, ChainDataStruct chain)
{
    QPointer<CVAppState> guard(state);
    // A record without an id is treated like a chain the wallet has no account on.
    const auto account = chain.id() ? getAccountFromCurrentWallet(*chain.id(), state->currentWallet()) : nullptr;
    if (!account)
        throw HelperError(QStringLiteral("The wallet has no account on this chain"));
    // The chain's preparation and the address are taken from the state before the first wait, so
    // the request itself needs neither the state nor the account.
    auto request = fetchBalance(ChainGateway::prepare(*state, chain), account->address().toStdString());
    const BalanceAnswer answer = co_await std::move(request);
    if (!guard)
        co_return;
    QString error;
    QList<Chains> failed;
    const bool applied = applyBalance(*account, answer, *chain.id(), guard->supportedChains(), &error);
    if (!applied) {
        logFailure(error, *chain.id());
        failed << *chain.id();
    }
    AccountReads::record(guard, AccountReads::Kind::Balance, *chain.id(), account->address(), applied);
    // The text is finished before the callback runs, because the state may be gone once the
    // callback has waited; the toast then needs only this string.
    const QString report =
        refreshFailureText(*guard, chainFailuresBeginning(guard, kBalanceFailure, {*chain.id()}, failed), false);
    // Runs after a failed read as well, and ahead of the toast so that it does not wait for it.
    auto done = runCallback(std::move(callback));
    co_await std::move(done);
    co_await showRefreshFailures(report);
}

QCoro::Task<> updateBalanceAndNotify(CVAppState *state, ChainDataStruct chain)
{
    // The raw pointer relies on updateBalance returning before the callback when the state has
    // been destroyed.
    AsyncCallback notify = [state]() -> QCoro::Task<> {
        state->update();
        co_return;
    };
    auto read = updateBalance(state, std::move(notify), std::move(chain));
    co_await std::move(read);
}

QCoro::Task<> updateBalancesAfterSend(CVAppState *state, ChainDataStruct chain)
{
    QPointer<CVAppState> guard(state);
    const WalletStructPtr wallet = state->currentWallet();
    if (!wallet)
        co_return;
    QList<ChainDataStruct> records{chain};
    // A chain that pays its fee in its own asset is read once; with a different fee asset that is
    // on offer, two records are read, one after the other.
    if (chain.feeToken() && chain.feeToken() != chain.id()) {
        if (const auto feeToken = getSupportedChainfromId(*chain.feeToken(), state->supportedChains()))
            records << *feeToken;
    }
    for (const ChainDataStruct &record : records) {
        try {
            // An empty callback, so the two reads do not notify separately and the single update
            // at the end covers both.
            AsyncCallback nothing = []() -> QCoro::Task<> { co_return; };
            co_await updateBalance(guard.data(), nothing, record);
        } catch (const std::exception &e) {
            // Reached for instance when the wallet has no account on that chain; the remaining
            // record is still read.
            qDebug().noquote() << "Balance after a send:" << e.what();
        }
        if (!guard || guard->currentWallet() != wallet)
            co_return; // a switched wallet starts from its own figures
    }
    guard->setFiatTotal(addBalanceToFiat(guard->supportedChains(), wallet->accounts()));
    guard->update();
}

QCoro::Task<QList<Chains>> updateBalances(CVAppState *state)
{
    QPointer<CVAppState> guard(state);
    // Drawn before the first wait, so a refresh started later makes this one outdated from that
    // moment.
    const quint64 serial = RefreshSerial::next(state, kBalanceRefresh);
    // Cleared on every path; by the latest refresh only, which always reaches its end.
    const auto clearBusy = qScopeGuard([guard, serial] {
        if (guard && RefreshSerial::isLatest(guard, kBalanceRefresh, serial))
            guard->setIsUpdatingBalances(false);
    });

    // The wallet and chains as they are now: the answers belong to this wallet whatever happens.
    const WalletStructPtr wallet = state->currentWallet();
    const QList<ChainDataStructPtr> chains = state->supportedChains();
    QList<Chains> failed;
    std::vector<AccountStructPtr> asked;
    std::vector<QCoro::Task<BalanceAnswer>> requests;
    // The caller must have a current wallet; the pointer is used without a test.
    for (const auto &account : wallet->accounts()) {
        if (!account || !account->chain())
            continue;
        const auto record = getSupportedChainfromId(*account->chain(), chains);
        if (!record) {
            logFailure(QStringLiteral("Unknown chain"), *account->chain());
            failed << *account->chain();
            continue;
        }
        // `asked` and `requests` grow together, so answers[i] belongs to asked[i]. With three
        // accounts whose second chain is unknown, both hold the first and third; adding to one
        // alone would hand balances to the wrong account.
        asked.push_back(account);
        requests.push_back(fetchBalance(ChainGateway::prepare(*state, *record), account->address().toStdString()));
    }
    // QCoro tasks start when they are created, so the requests are already under way here and this
    // only gathers them.
    auto all = corvane::async::whenAll(std::move(requests));
    const std::vector<BalanceAnswer> answers = co_await std::move(all);
    // An early return hands back only the chains found unknown above, since no answer has been
    // looked at yet.
    if (!guard || !RefreshSerial::isLatest(guard, kBalanceRefresh, serial))
        co_return failed; // a newer refresh applies its own answers
    if (!guard->wallets().contains(wallet))
        co_return failed; // the wallet is gone; nothing to apply or save

    // Each account gets its own answer; a failed one keeps its balance.
    for (size_t i = 0; i < asked.size(); ++i) {
        const Chains chain = *asked[i]->chain();
        QString error;
        const bool applied = applyBalance(*asked[i], answers[i], chain, guard->supportedChains(), &error);
        if (!applied) {
            logFailure(error, chain);
            failed << chain;
        }
        AccountReads::record(guard, AccountReads::Kind::Balance, chain, asked[i]->address(), applied);
    }
    // Notifies before saving, so the screens get the new figures without waiting for the save and
    // keep them if it fails.
    guard->update();
    auto save = setWallets(guard.data(), guard->wallets());
    co_await std::move(save);
    co_return failed;
}

QCoro::Task<QList<Chains>> updateBalancesForUnlock(CVAppState *state)
{
    QPointer<CVAppState> guard(state);
    // Drops what an earlier unlock left, so that unlockReadOf finds a single child.
    delete unlockReadOf(state);
    // A QPointer, because takeUnlockRead may delete the object while the refresh below is still
    // waiting.
    QPointer<UnlockRead> read = new UnlockRead(state);
    read->wallet = state->currentWallet();
    // This copy outlives the object and lets a refresh that has already taken the read still
    // receive the result.
    auto answer = read->answer;
    try {
        auto refresh = updateBalances(state);
        QList<Chains> failed = co_await std::move(refresh);
        answer.setValue(failed);
        if (read)
            read->endedMs = CorvaneClock::instance()->nowMs();
        co_return failed;
    } catch (...) {
        // The failure reaches a refresh that joined this read as well as this coroutine's own
        // caller.
        answer.setError(std::current_exception());
        if (read)
            read->endedMs = CorvaneClock::instance()->nowMs();
        throw;
    }
}

QCoro::Task<> updateAllBalances(CVAppState *state)
{
    QPointer<CVAppState> guard(state);
    // Taken before the prices, whose request may outlast the freshness of the unlock's answers.
    auto unlockRead = takeUnlockRead(state);
    // Remembered together with the read, so a switch during the price request can be noticed
    // afterwards.
    const WalletStructPtr unlockedWallet = state->currentWallet();
    bool pricesFailed = false;
    try {
        auto prices = getFiatPrice(state, state->supportedChains());
        co_await std::move(prices);
    } catch (const std::exception &e) {
        qDebug().noquote() << "Price refresh failed:" << e.what();
        pricesFailed = true;
    }
    if (!guard)
        co_return;
    const bool pricesReported = pricesFailureBegins(guard, pricesFailed);
    // Tested after the price request, since the wallet may have been locked while it ran. Only the
    // price sentence can appear in this branch.
    if (!guard->isUnlocked()) {
        guard->update([&] { guard->setIsUpdatingBalances(false); });
        const QString report = refreshFailureText(*guard, {}, pricesReported);
        co_await showRefreshFailures(report);
        co_return;
    }

    const WalletStructPtr wallet = guard->currentWallet();
    guard->update([&] { guard->setIsUpdatingBalances(true); });
    std::exception_ptr failure;
    QList<Chains> failedChains;
    // If the wallet changed during the price request, the taken read is ignored and a new one is
    // started.
    const bool joinsUnlockRead = unlockRead && wallet == unlockedWallet;
    // Compared again after the wait: 7 before and 7 after means no refresh started meanwhile and
    // the flag is cleared here, while 8 means a newer one owns the flag.
    const quint64 serialBefore = balanceSerialOf(guard);
    try {
        if (joinsUnlockRead) {
            // The unlock has just asked every node for this wallet: its answers are this refresh's.
            auto joined = *unlockRead;
            failedChains = co_await joined;
        } else {
            auto refresh = updateBalances(state);
            failedChains = co_await std::move(refresh);
        }
    } catch (...) {
        // Kept for later, because the total, the notification and the toast still have to follow,
        // and C++ does not allow co_await inside a handler.
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    // The joined read cleared the flag when it ended, before it was set again here; a read started
    // meanwhile clears it itself.
    if (joinsUnlockRead && balanceSerialOf(guard) == serialBefore)
        guard->setIsUpdatingBalances(false);
    // A wallet switched meanwhile starts from its own total, and its own refresh reports.
    const bool sameWallet = guard->currentWallet() == wallet;
    QList<Chains> reported;
    if (sameWallet) {
        // Recomputed after a failed read too, since the prices may have changed even if the
        // balances did not.
        guard->setFiatTotal(addBalanceToFiat(guard->supportedChains(), wallet->accounts()));
        // After an exception `failedChains` is empty, and passing it on would end every chain's
        // episode as if all had answered.
        if (!failure)
            reported = chainFailuresBeginning(guard, kBalanceFailure, chainsOf(wallet->accounts()), failedChains);
    }
    guard->update();
    const QString report = refreshFailureText(*guard, reported, pricesReported);
    co_await showRefreshFailures(report);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pelko::services
