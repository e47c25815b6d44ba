/*
 * Builds the transaction list from stored data and keeps it in step with the lock state, the
 * filter and the refreshes. recompute does the building: it takes the current wallet's
 * transactions, adds the payments from notSentOf, filters, groups by day and gives the groups to
 * HistoryRows, which flattens them into headings and transactions. The refreshes share
 * refreshHistory, whose callback recomputes once data has arrived. HistoryRows points into the
 * page's m_groups and keeps indexes to it, so setGroups has to follow each change of that list.
 */
#include "pages/history/history_model.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "pages/history/history_services.h"
#include "pages/history/transaction_rows.h"
#include "pages/wallets/entry/wallet_entry_models.h"
#include "payments/held_store.h"

#include <QDebug>

namespace {
CVAppState *appState() { return HistoryServices::current().appState(); }

// The wallet's payments the network proved gone (or whose outcome was not proven, or that failed on
// the network), as sent transactions that never left; none that `listed` (the wallet's history) shows
// by its hash (a failed one is marked among those).
QList<TransactionStructPtr> notSentOf(CVAppState &state, const WalletStructPtr &wallet,
                                      const QList<TransactionStructPtr> &listed, QSet<const TransactionStruct *> *unknown,
                                      QSet<const TransactionStruct *> *failed)
{
    QList<TransactionStructPtr> rows;
    if (!wallet)
        return rows;
    // Hashes are compared in lower case, so "0xAB" and "0xab" are one transaction. Transactions
    // without a hash are left out, which keeps a payment with an empty hash from matching one of
    // them.
    QHash<QString, const TransactionStruct *> hashes;
    for (const auto &tx : listed)
        if (tx && !tx->id().isEmpty())
            hashes.insert(tx->id().toLower(), tx.get());
    for (const PendingPayment &p : PendingPayments::of(state).notSent()) {
        // Shown by the network after all: the history's own row tells what became of it, but for
        // one that failed there, which it lists as any payment sent.
        if (const auto shown = hashes.constFind(p.hash.toLower()); shown != hashes.cend()) {
            // The mark goes on the history's own row and no second row is built. A payment that is
            // both failed and unproven gets no mark here, in line with the rows below, where
            // unproven also goes first.
            if (p.failed && !p.unproven)
                failed->insert(*shown);
            continue;
        }
        // Chain and address must both match, since one address can be in use on several chains. A
        // payment of another wallet is skipped.
        const bool own = std::any_of(wallet->accounts().begin(), wallet->accounts().end(), [&](const AccountStructPtr &a) {
            return a && a->chain() == p.chain && sameSendingAddress(a->address(), p.address);
        });
        if (!own)
            continue;
        auto tx = std::make_shared<TransactionStruct>();
        tx->setId(p.hash);
        // The sign is turned to make the amount outgoing: "2.5" becomes -2.5. An empty text gives
        // 0.0.
        tx->setAmount(p.amount.isEmpty() ? 0.0 : -amounttext::toDouble(p.amount));
        tx->setFrom(QStringList{p.address});
        if (!p.recipient.isEmpty())
            tx->setTo(QStringList{p.recipient});
        tx->setChain(p.chain);
        if (p.since)
            tx->setDate(QDateTime::fromMSecsSinceEpoch(*p.since));
        // A new row enters one of the two sets at most. A row in neither is what recompute later
        // marks as not sent, so a new outcome added here needs its place there as well.
        if (p.unproven)
            unknown->insert(tx.get());
        else if (p.failed) {
            failed->insert(tx.get());
            if (!p.fee.isEmpty())
                tx->setFee(amounttext::toDouble(p.fee));
        }
        rows << tx;
    }
    return rows;
}
} // namespace

// --- rows

QVariant HistoryRows::data(const QModelIndex &index, int role) const
{
    // Locking the page sets the groups to null, and then no role gives a value.
    if (!index.isValid() || index.row() >= m_entries.size() || !m_groups)
        return {};
    const Entry &e = m_entries[index.row()];
    switch (role) {
    case KindRole: return int(e.kind);
    case DayRole: return m_groups->at(e.group).day;
    // True for each row of the first day, its transactions as well as its heading.
    case FirstDayRole: return e.group == 0;
    case TransactionRole: return cvhandle::wrap(e.tx);
    case RowKeyRole: return e.key;
    case IsFirstRole: return e.isFirst;
    case IsLastRole: return e.isLast;
    case CategoryRole:
        // The three marks are tested before the ordinary category, so a marked payment does not
        // show as a plain sent one. A heading has no transaction and falls through to 0.
        if (e.tx && m_notSent.contains(e.tx.get()))
            return TransactionRowModel::kNotSent;
        if (e.tx && m_unknown.contains(e.tx.get()))
            return TransactionRowModel::kOutcomeUnknown;
        if (e.tx && m_failed.contains(e.tx.get()))
            return TransactionRowModel::kFailedOnNetwork;
        return e.tx ? int(history::categoryOf(*e.tx)) : 0;
    default: return {};
    }
}

QHash<int, QByteArray> HistoryRows::roleNames() const
{
    return {{KindRole, "kind"},       {DayRole, "day"},         {FirstDayRole, "firstDay"},
            {TransactionRole, "transaction"}, {RowKeyRole, "rowKey"}, {IsFirstRole, "isFirst"},
            {IsLastRole, "isLast"},   {CategoryRole, "category"}};
}

void HistoryRows::setGroups(const QList<TransactionDayGroup> *groups, QSet<const TransactionStruct *> notSent,
                            QSet<const TransactionStruct *> unknown, QSet<const TransactionStruct *> failed)
{
    const int before = count();
    beginResetModel();
    m_groups = groups;
    // The sets are compared by address alone, so they have to come from the same rebuild as the
    // groups and be replaced together with them.
    m_notSent = std::move(notSent);
    m_unknown = std::move(unknown);
    m_failed = std::move(failed);
    m_entries.clear();
    if (groups) {
        // One entry for each heading plus one for each transaction: two days with 3 and 1
        // transactions need 2 + 4 = 6.
        qsizetype size = groups->size();
        for (const auto &g : *groups)
            size += g.transactions.size();
        m_entries.reserve(size);
        for (qsizetype gi = 0; gi < groups->size(); ++gi) {
            const auto &txs = groups->at(gi).transactions;
            m_entries.append({Heading, gi, nullptr, false, false, QStringLiteral("day:%1").arg(gi)});
            for (qsizetype i = 0; i < txs.size(); ++i) {
                // The key used in place of a missing hash is the row's position with headings
                // counted: right after the first heading, at position 0, it is "#1". Such a key
                // can therefore pass to another transaction on the next rebuild.
                const QString id = txs[i]->id();
                // Rows without a hash do not share one row model.
                m_entries.append({Transaction, gi, txs[i], i == 0, i == txs.size() - 1,
                                  id.isEmpty() ? QStringLiteral("#%1").arg(m_entries.size()) : id});
            }
        }
    }
    endResetModel();
    // The reset is signalled on each call, the count only when it differs, so bindings on the
    // count stay quiet when a rebuild gives as many rows.
    if (count() != before)
        emit countChanged();
}

// --- shared

TransactionsPageModel::TransactionsPageModel(bool desktop, QObject *parent)
    : CorvaneModel(parent), m_desktop(desktop), m_rows(new HistoryRows(this))
{
    // Every notification rebuilds the page from the held lists; only a change of the lock state
    // changes what is listed.
    connect(appState(), &CVAppState::changed, this, [this] { stateChanged(); });
}

bool TransactionsPageModel::isUnlocked() const { return appState()->isUnlocked(); }
bool TransactionsPageModel::hasWallets() const { return !appState()->wallets().isEmpty(); }
bool TransactionsPageModel::isLoading() const { return appState()->isLoadingTransactions(); }
int TransactionsPageModel::pageTopMargin() const { return appState()->pageTopMargin(); }

QString TransactionsPageModel::emptyText() const
{
    // The order decides the text: without a wallet the lock state does not matter, and a failed
    // load is mentioned only to someone who has a wallet and has unlocked it.
    if (!hasWallets())
        return QStringLiteral("Connect a wallet to view tx's");
    if (!isUnlocked())
        return QStringLiteral("Unlock your wallet to view tx's");
    return m_loadFailed ? QStringLiteral("Couldn't load your transactions")
                        : QStringLiteral("No transactions found");
}

bool TransactionsPageModel::filterActive() const
{
    return m_filter && (!m_filter->tokens().isEmpty() || !m_filter->categories().isEmpty());
}

QStringList TransactionsPageModel::dayTitles() const
{
    QStringList titles;
    // recompute fills m_groups even while the wallet is locked, so the lock has to be tested here
    // to keep the days hidden.
    if (isUnlocked())
        for (const auto &g : m_groups)
            titles << dayTitle(g.day);
    return titles;
}

QString TransactionsPageModel::dayTitle(const QDateTime &day)
{
    return formatDateTransactionsList(day);
}

QVariant TransactionsPageModel::chainFor(const QVariant &transaction) const
{
    const auto tx = cvhandle::transaction(transaction);
    if (!tx || !tx->chain())
        return {};
    return cvhandle::wrap(getSupportedChainfromId(*tx->chain(), appState()->supportedChains()));
}

void TransactionsPageModel::initState(QObject *context)
{
    Q_UNUSED(context);
    m_filter = appState()->transactionsFilter();
}

void TransactionsPageModel::dispose()
{
    // Cuts each connection from the application state to this page, so a later change no longer
    // reaches stateChanged. The derived pages dispose their own models first and call this last.
    disconnect(appState(), nullptr, this, nullptr);
}

void TransactionsPageModel::stateChanged()
{
    if (isDisposed())
        return;
    const bool unlocked = isUnlocked();
    // m_shownUnlocked is the lock state the rows were last built for. Equal values mean that the
    // change was about something else, and a redraw is enough.
    if (unlocked != m_shownUnlocked) {
        // Seeing the wallet unlocked shows what is stored at once, whoever unlocked it.
        if (unlocked) {
            recompute();
        } else {
            // recompute sets this flag itself; the locking branch does not call it, so the flag is
            // set by hand. The rows go, while m_groups stays until the next rebuild.
            m_shownUnlocked = false;
            m_rows->setGroups(nullptr);
        }
    }
    refresh();
}

void TransactionsPageModel::recompute()
{
    CVAppState *state = appState();
    const auto wallet = state->currentWallet();
    QList<TransactionStructPtr> all = wallet ? getTransactionsFromAccounts(wallet->accounts()) : QList<TransactionStructPtr>();
    QSet<const TransactionStruct *> unknownRows, failedRows;
    const QList<TransactionStructPtr> notSent = notSentOf(*state, wallet, all, &unknownRows, &failedRows);
    // What is left after the other two sets: of three added payments, one unproven, one failed and
    // one neither, just the last is marked as not sent.
    QSet<const TransactionStruct *> notSentRows;
    for (const auto &tx : notSent)
        if (!unknownRows.contains(tx.get()) && !failedRows.contains(tx.get()))
            notSentRows.insert(tx.get());
    // Joined after notSentOf, which has to compare with the wallet's own history alone, and before
    // the filter, so that added payments are filtered and grouped by day like the rest.
    all += notSent;
    m_transactions = filterTransactions(all, m_filter ? *m_filter : TransactionsFilterStruct());
    m_groups = groupTransactionsByDay(m_transactions);
    m_dates.clear();
    for (const auto &g : std::as_const(m_groups))
        m_dates << g.day;
    // Recorded on each rebuild, so the next notification with the same lock state does not rebuild
    // again.
    m_shownUnlocked = state->isUnlocked();
    if (m_shownUnlocked)
        m_rows->setGroups(&m_groups, notSentRows, unknownRows, failedRows);
    else
        m_rows->setGroups(nullptr);
}

void TransactionsPageModel::updateFilterStruct(const std::function<void(TransactionsFilterStruct &)> &change)
{
    if (!m_filter)
        m_filter = std::make_shared<TransactionsFilterStruct>();
    change(*m_filter);
}

void TransactionsPageModel::applyFilter(const QList<Chains> &tokens, const QList<TransactionCategories> &categories)
{
    updateFilterStruct([&](TransactionsFilterStruct &f) {
        f.setTokens(tokens);
        f.setCategories(categories);
    });
    // Has to follow the update, as recompute reads m_filter. The record is then stored because
    // updateFilterStruct may just have created it, unknown to the application state.
    recompute();
    appState()->setTransactionsFilter(m_filter);
    refresh();
}

QCoro::QmlTask TransactionsPageModel::start()
{
    return startTask();
}

QCoro::Task<> TransactionsPageModel::startTask()
{
    CVAppState *state = appState();
    m_filter = state->transactionsFilter();
    // What is stored shows at once, also when a refresh already runs and will not call us.
    recompute();
    refresh();
    // A locked wallet loads nothing, and a running refresh is not joined by a second one; the
    // stored rows shown above remain.
    if (!state->isUnlocked() || state->isLoadingTransactions())
        co_return;
    QPointer<TransactionsPageModel> self(this);
    // The page is tested when the callback runs, not when it is made, because the refresh can
    // outlast it. A page that is gone or disposed gets an empty callback, so the refresh itself
    // can go on.
    pelko::services::AsyncCallback callback = [self]() -> QCoro::Task<> {
        if (!self || self->isDisposed())
            return pelko::services::runCallback({});
        return self->loadCallback();
    };
    co_await refreshHistory(callback);
}

QCoro::Task<> TransactionsPageModel::refreshHistory(pelko::services::AsyncCallback callback)
{
    QPointer<TransactionsPageModel> self(this);
    bool failed = false;
    try {
        auto refresh = HistoryServices::current().runGetAllTransactions(callback);
        const QList<Chains> unread = co_await std::move(refresh);
        // The result names the chains that could not be read; one is enough to count the refresh
        // as failed, even if the others delivered.
        failed = !unread.isEmpty();
    } catch (const std::exception &e) {
        qWarning().noquote() << "History refresh failed:" << e.what();
        failed = true;
    }
    // No member may be touched before this test, since the page can vanish during the wait. The
    // flag is overwritten after each refresh, so a later success clears an earlier failure.
    if (!self || self->isDisposed())
        co_return;
    self->m_loadFailed = failed;
    self->safeSetState();
}

QCoro::QmlTask TransactionsPageModel::openFilter()
{
    return openFilterTask();
}

QCoro::Task<> TransactionsPageModel::openFilterTask()
{
    QPointer<TransactionsPageModel> self(this);
    const QVariantMap properties{{QStringLiteral("filterTarget"), QVariant::fromValue<QObject *>(this)}};
    CVPending *dialog =
        CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/history/TransactionsFilterWidget.qml")), properties);
    co_await CVPending::wait(dialog);
    // The filter was already applied through applyFilter while the dialog was open, so closing it
    // needs just a redraw.
    if (self)
        self->safeSetState();
}

// --- phone

void TransactionsModel::initState(QObject *context)
{
    TransactionsPageModel::initState(context);
    m_rowModels = new CorvaneDynamicModels([] { return new TransactionItemModel; }, this);
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    emit embeddedChanged();
}

void TransactionsModel::dispose()
{
    if (m_rowModels)
        m_rowModels->dispose();
    TransactionsPageModel::dispose();
}

bool TransactionsModel::showsFilter() const
{
    // False in a single case: there are wallets and they are locked. With no wallet at all the
    // filter still shows.
    return isUnlocked() || !hasWallets();
}

QCoro::Task<> TransactionsModel::loadCallback()
{
    recompute();
    safeSetState();
    co_return;
}

QCoro::QmlTask TransactionsModel::unlock()
{
    return unlockTask();
}

namespace {
// After a phone road's refresh step: the page recomputes while it exists, then every screen hears.
QCoro::Task<> recomputeThenNotify(QPointer<TransactionsModel> page)
{
    // The pointer is a by-value parameter, so the coroutine has its own copy and does not depend
    // on the lambda that called it. A missing page skips the rebuild but not the notification.
    if (page && !page->isDisposed()) {
        page->recompute();
        page->safeSetState();
    }
    appState()->update();
    co_return;
}
} // namespace

QCoro::Task<> TransactionsModel::unlockTask()
{
    QPointer<TransactionsModel> self(this);
    co_await HistoryServices::current().runOpenUnlockSheet();
    if (!self || !self->safeSetState())
        co_return;
    CVAppState *state = appState();
    // Closing the sheet does not prove an unlock, so the state is asked again, and a load that is
    // already running is left alone.
    if (state->isLoadingTransactions() || !state->isUnlocked())
        co_return;
    pelko::services::AsyncCallback callback = [self]() { return recomputeThenNotify(self); };
    co_await refreshHistory(callback);
}

QCoro::QmlTask TransactionsModel::connectWallet()
{
    return connectWalletTask();
}

QCoro::Task<> TransactionsModel::connectWalletTask()
{
    QPointer<TransactionsModel> self(this);
    co_await HistoryServices::current().runOpenWalletsSheet();
    // This redraws the page and starts no refresh of the history.
    if (self)
        self->safeSetState();
}

QCoro::QmlTask TransactionsModel::pullRefresh()
{
    return pullRefreshTask();
}

QCoro::Task<> TransactionsModel::pullRefreshTask()
{
    CVAppState *state = appState();
    // Pulling while locked or during a running load completes at once and changes nothing.
    if (!state->isUnlocked() || state->isLoadingTransactions())
        co_return;
    QPointer<TransactionsModel> self(this);
    pelko::services::AsyncCallback callback = [self]() { return recomputeThenNotify(self); };
    co_await refreshHistory(callback);
}

// --- desktop

void TransactionsDesktopModel::initState(QObject *context)
{
    TransactionsPageModel::initState(context);
    m_sideMenuModel = createModel<SideMenuModel>(context, this);
    m_connectModel = createModel<ConnectOrWalletInfoModel>(context, this);
    QPointer<TransactionsDesktopModel> self(this);
    // After the element's own connect or unlock and balance refresh: what is stored shows.
    m_connectModel->setCallbacks(
        [self]() -> QCoro::Task<> {
            // The work is done directly in the lambda; the empty callback is there to supply the
            // task that the signature asks for.
            if (self && !self->isDisposed()) {
                self->recompute();
                self->safeSetState();
            }
            return pelko::services::runCallback({});
        },
        {}, {});
    m_rowModels = new CorvaneDynamicModels([] { return new TxInListDesktopModel; }, this);
    emit embeddedChanged();
}

void TransactionsDesktopModel::dispose()
{
    if (m_sideMenuModel)
        m_sideMenuModel->disposeModel();
    if (m_connectModel)
        m_connectModel->disposeModel();
    if (m_rowModels)
        m_rowModels->dispose();
    TransactionsPageModel::dispose();
}

QCoro::Task<> TransactionsDesktopModel::loadCallback()
{
    QPointer<TransactionsDesktopModel> self(this);
    // The notification goes out before the rebuild, the reverse of the phone page. Its listeners
    // may dispose or delete this page, hence the test before any member is used.
    appState()->update();
    if (!self || self->isDisposed())
        co_return;
    // Needed in spite of the notification, because stateChanged rebuilds the rows only when the
    // lock state changed.
    recompute();
    safeSetState();
}
