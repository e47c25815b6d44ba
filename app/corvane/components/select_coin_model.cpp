/*
 * Turns the caller's chains into the rows of the coin picker. State notifications, a search bar
 * refresh, a new chain list and a sort flip all lead to rebuild(), which orders and filters the
 * coins, looks up their accounts and hands both lists to CoinListModel. That model keeps the
 * caller's pointers for identity and selection, and copies of the records for display. A tap
 * returns through select() to a signal and an optional callback. Search text counts from
 * initState() on, and rebuild() does nothing once the model is disposed.
 */
#include "select_coin_model.h"

#include "app_state.h"
#include "corvane/async/detached.h"
#include "corvane/components/header_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/search_sort.h"

#include <QJSValue>

QList<ChainDataStructPtr> pickerCoins(const QList<ChainDataStructPtr> &chains, bool unlocked, bool ascending,
                                      const WalletStructPtr &wallet, const QString &query)
{
    QList<ChainDataStructPtr> ordered = chains; // the caller's list keeps its order
    // Without a current wallet the sort gets an empty account list. Sorting comes before
    // filtering, so the matches keep the sorted order.
    if (unlocked)
        sortTokensByBalance(ordered, ascending, wallet ? wallet->accounts() : QList<AccountStructPtr>());
    if (query.isEmpty())
        return ordered;
    QList<ChainDataStructPtr> out;
    for (const auto &c : ordered)
        if (c && returnMatch(query, c->name(), c->abbreviation()))
            out.append(c);
    return out;
}

// --- rows

QVariant CoinListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_coins.size())
        return {};
    switch (role) {
    case ChainRole: return cvhandle::wrap(m_shownCoins[index.row()]);
    case AccountRole: return cvhandle::wrap(m_shownAccounts.value(index.row()));
    case RowKeyRole:
        // The key holds the row count as well as the row, so it changes when the list's length
        // does: row 2 of 5 coins gives "Key8p3_2_of_5".
        return QStringLiteral("Key8p3_%1_of_%2").arg(index.row()).arg(m_coins.size());
    default: return {};
    }
}

QHash<int, QByteArray> CoinListModel::roleNames() const
{
    return {{ChainRole, "chain"}, {AccountRole, "account"}, {RowKeyRole, "rowKey"}};
}

void CoinListModel::setRows(QList<ChainDataStructPtr> coins, QList<AccountStructPtr> accounts)
{
    QList<ChainDataStructPtr> shownCoins;
    QList<AccountStructPtr> shownAccounts;
    // Copies freeze the values shown until the next call. They are made before the comparison
    // because both branches below need them.
    for (const auto &c : coins)
        shownCoins.append(c ? std::make_shared<ChainDataStruct>(*c) : nullptr);
    for (const auto &a : accounts)
        shownAccounts.append(a ? std::make_shared<AccountStruct>(*a) : nullptr);
    // This compares pointers, not record contents: a coin whose balance was changed in place still
    // counts as the same row, while an equal record at a new address causes a reset.
    if (coins == m_coins) {
        m_shownCoins = std::move(shownCoins);
        m_shownAccounts = std::move(shownAccounts);
        // An empty list has no first or last index to report.
        if (!m_coins.isEmpty())
            emit dataChanged(index(0), index(int(m_coins.size()) - 1));
        return;
    }
    beginResetModel();
    m_coins = std::move(coins);
    m_shownCoins = std::move(shownCoins);
    m_shownAccounts = std::move(shownAccounts);
    endResetModel();
    emit countChanged();
}

// --- picker

SelectCoinModel::SelectCoinModel(QObject *parent) : CorvaneModel(parent), m_coins(new CoinListModel(this))
{
    // Every notification of the application state (a balance refresh, a lock) rebuilds the list.
    connect(CVAppState::instance(), &CVAppState::changed, this, &SelectCoinModel::rebuild);
}

bool SelectCoinModel::isUnlocked() const
{
    return CVAppState::instance()->isUnlocked();
}

QString SelectCoinModel::query() const
{
    // Before initState() there is no search bar; the empty query then lets all coins through.
    return m_searchBarModel ? m_searchBarModel->query() : QString();
}

void SelectCoinModel::initState(QObject *context)
{
    m_topBarModel = createModel<TopBarModel>(context, this);
    m_searchBarModel = createModel<SearchBarModel>(context, this);
    m_searchBarModel->ensureControllers();
    // The search field refreshes 100 ms after the last keystroke.
    connect(m_searchBarModel, &CorvaneModel::changed, this, &SelectCoinModel::rebuild);
    emit embeddedChanged();
    rebuild();
}

void SelectCoinModel::dispose()
{
    // Cuts the application state's connections to this model, so later notifications no longer
    // reach rebuild().
    disconnect(CVAppState::instance(), nullptr, this, nullptr);
    if (m_searchBarModel)
        m_searchBarModel->disposeModel();
}

void SelectCoinModel::setChains(QList<ChainDataStructPtr> chains)
{
    m_chains = std::move(chains);
    rebuild();
}

void SelectCoinModel::setChainsHandle(const QVariant &chains)
{
    QVariant v = chains;
    // A JavaScript array can arrive wrapped in a QJSValue; it is unwrapped first so that the type
    // test and toList() below see the real content.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (v.metaType() == QMetaType::fromType<QList<ChainDataStructPtr>>()) {
        setChains(v.value<QList<ChainDataStructPtr>>());
        return;
    }
    // A list of chain handles, as QML hands a list on.
    QList<ChainDataStructPtr> list;
    // Items that hold no chain are skipped, so a value that is no list at all results in an empty
    // picker.
    for (const QVariant &item : v.toList())
        if (auto c = cvhandle::chain(item))
            list.append(c);
    setChains(list);
}

void SelectCoinModel::rebuild()
{
    if (isDisposed())
        return;
    auto *state = CVAppState::instance();
    const bool unlocked = state->isUnlocked();
    const WalletStructPtr &wallet = state->currentWallet();
    QList<ChainDataStructPtr> coins = pickerCoins(m_chains, unlocked, m_sortAscending, wallet, query());
    QList<AccountStructPtr> accounts;
    accounts.reserve(coins.size());
    // A coin without an account still adds a null entry, which keeps both lists the same length:
    // the account at row i belongs to the coin at row i. While locked, all entries are null.
    for (const auto &c : coins)
        accounts.append(unlocked && c->id() ? getAccountFromCurrentWallet(*c->id(), wallet) : nullptr);
    m_coins->setRows(std::move(coins), std::move(accounts));
    refresh();
}

void SelectCoinModel::flipSort()
{
    m_sortAscending = !m_sortAscending;
    rebuild();
}

void SelectCoinModel::select(int row)
{
    // coinAt() returns the caller's own record rather than the displayed copy, and null for a row
    // out of range, for instance a tap on a row that a rebuild has just removed.
    const ChainDataStructPtr coin = m_coins->coinAt(row);
    if (!coin)
        return;
    // The signal goes out first, then the callback runs detached if one is set; an owner that
    // listens to both is told twice.
    emit coinSelected(cvhandle::wrap(coin));
    if (m_onSelect)
        corvane::async::runDetached(m_onSelect(coin), corvane::async::logErrorSink(QStringLiteral("Coin picker: ")));
}

void SelectCoinModel::close()
{
    emit closeRequested();
    if (m_onClose)
        corvane::async::runDetached(m_onClose(), corvane::async::logErrorSink(QStringLiteral("Coin picker: ")));
}
