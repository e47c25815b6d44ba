/*
 * Drives the page of one coin on phone and desktop: it takes over the coin selected in the
 * application state, loads prices, balance, chart and history through HomeServices and turns them
 * into texts and rows. startTask() runs update() and then the subclass's afterStart(); the
 * subclasses also decide which transactions are listed and when the balance is read. The loaders
 * store their results, and rebuild() then brings listed() into the row model and notifies the
 * view. A failed load is logged and the page goes on with what it has.
 */
#include "pages/home/coin_details_model.h"

#include "app_state.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/transaction_history.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/util/corvane_util.h"
#include "pages/home/home_assets.h"
#include "pages/home/home_rows.h"
#include "pages/home/home_services.h"

#include <QDebug>

#include <cmath>

namespace {
CVAppState *appState() { return HomeServices::current().appState(); }
const HomeServices &services() { return HomeServices::current(); }

QString symbol() { return fiatCurrencySymbol(walletFiatCurrency(*appState())); }

// An already completed task, for callbacks and QML calls that have nothing to wait for.
QCoro::Task<> finished() { co_return; }

// Today's entries of the account, the first of each id (none without an account).
QList<TransactionStructPtr> todaysTransactions(const AccountStructPtr &account)
{
    if (!account)
        return {};
    return getTransactionsFromDate(account->transactions(), QDateTime::currentDateTime());
}

// The list is taken by value, so sorting does not reorder the account's own list.
QList<TransactionStructPtr> newestFirst(QList<TransactionStructPtr> transactions)
{
    sortTransactionsByDate(transactions, false);
    return transactions;
}
} // namespace

// --- rows

QVariant CoinTransactionRows::data(const QModelIndex &index, int role) const
{
    // A row past the end answers an empty value, which covers an index kept from before the list
    // shrank.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    // The key holds the position and the row count: row 2 of 5 ends in "2_of_5". It therefore
    // changes for all rows when the count changes, but not when only the transactions do.
    case KeyRole: return m_keyPrefix + QString::number(index.row()) + QStringLiteral("_of_") + QString::number(m_rows.size());
    case TransactionRole: return cvhandle::wrap(m_rows[index.row()]);
    }
    return {};
}

QHash<int, QByteArray> CoinTransactionRows::roleNames() const
{
    return {{KeyRole, "rowKey"}, {TransactionRole, "transaction"}};
}

void CoinTransactionRows::setTransactions(QList<TransactionStructPtr> rows)
{
    // A new count changes the row keys, so the whole model is reset instead of single rows being
    // inserted or removed.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        emit countChanged();
        return;
    }
    // rebuild() runs on each notification of the application state, so an unchanged list must stop
    // here or the visible rows would be updated for nothing.
    if (rows == m_rows)
        return;
    // The count is the same at this point, so rows and keys stay valid and only the transaction
    // role is announced.
    m_rows = std::move(rows);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {TransactionRole});
}

// --- shared

CoinDetailsPageModel::CoinDetailsPageModel(bool desktop, const QString &rowKeyPrefix, QObject *parent)
    : CorvaneModel(parent), m_desktop(desktop), m_rows(new CoinTransactionRows(rowKeyPrefix, this))
{
    // Every notification of the application state rebuilds the page.
    connect(appState(), &CVAppState::changed, this, [this] {
        if (!isDisposed())
            rebuild();
    });
}

void CoinDetailsPageModel::initState(QObject *context)
{
    for (int i = 0; i < 3; ++i)
        m_buttons.append(createModel<PinkBtnWTextModel>(context, this));
    emit embeddedChanged();
}

void CoinDetailsPageModel::dispose()
{
    // Drops the connection made in the constructor, so a page that is disposed but not yet deleted
    // is no longer called on state changes.
    disconnect(appState(), nullptr, this, nullptr);
}

QVariant CoinDetailsPageModel::chainHandle() const { return cvhandle::wrap(m_chain); }
bool CoinDetailsPageModel::hasWallets() const { return !appState()->wallets().isEmpty(); }
bool CoinDetailsPageModel::isUnlocked() const { return appState()->isUnlocked(); }
int CoinDetailsPageModel::pageTopMargin() const { return appState()->pageTopMargin(); }

bool CoinDetailsPageModel::isFavorite() const
{
    return m_chain && m_chain->id() && appState()->favoriteTokens().contains(*m_chain->id());
}

void CoinDetailsPageModel::setBackHovered(bool hovered)
{
    // Repeated hover events with the same value must not refresh the page again.
    if (hovered == m_backHovered)
        return;
    m_backHovered = hovered;
    refresh();
}

void CoinDetailsPageModel::setFavoriteHovered(bool hovered)
{
    if (hovered == m_favoriteHovered)
        return;
    m_favoriteHovered = hovered;
    refresh();
}

QString CoinDetailsPageModel::title() const
{
    return m_chain ? coinrows::nameText(*m_chain) : QString();
}

QString CoinDetailsPageModel::coinAmountText() const
{
    const QString abbreviation = m_chain ? m_chain->abbreviation() : QString();
    // Without an account the balance counts as 0. When the abbreviation is empty, the desktop
    // writes "0" in its place and the phone leaves nothing after the space.
    return coinrows::balanceText(m_account ? m_account->balance() : 0) + QLatin1Char(' ')
        + (abbreviation.isEmpty() && m_desktop ? QStringLiteral("0") : abbreviation);
}

QString CoinDetailsPageModel::fiatValueText() const
{
    const double balance = m_account ? m_account->balance() : 0;
    // A balance with no known rate must not read as worth 0, so this case has its own wording. A
    // balance of 0 is worth 0 at whatever rate and takes the normal path.
    if (m_chain && balance != 0 && !m_chain->hasFiatRate())
        return home::valueText(balance, *m_chain, symbol()) + QLatin1Char(' ') + home::fiatCode(*appState());
    const double value = balance * (m_chain ? m_chain->fiatRate() : 0);
    // The desktop rounds to cents; the phone writes the value as it is (to three decimals).
    const QString money = m_desktop ? home::moneyText(value, symbol())
                                    : corvane::formatNumber(value, corvane::FormatType::decimal,
                                                            corvane::DecimalType::automatic, symbol());
    return money + QLatin1Char(' ') + home::fiatCode(*appState());
}

QString CoinDetailsPageModel::priceLabel() const
{
    return m_chain ? coinrows::abbreviationText(*m_chain) + QStringLiteral(" Price ") : QString();
}

QString CoinDetailsPageModel::priceText() const
{
    // A rate that was never loaded is kept apart from a rate of 0, which would otherwise be shown
    // as a price.
    if (m_chain && !m_chain->hasFiatRate())
        return home::priceText(*m_chain, symbol());
    const double rate = m_chain ? m_chain->fiatRate() : 0;
    return m_desktop ? home::moneyText(rate, symbol())
                     : corvane::formatNumber(rate, corvane::FormatType::decimal, corvane::DecimalType::automatic,
                                             symbol());
}

QString CoinDetailsPageModel::changeText() const
{
    // A chart that starts at 0 has no relative change to show.
    if (m_chartPoints.isEmpty() || m_chartPoints.first()->value() == 0)
        return QString();
    QList<double> values;
    for (const auto &p : m_chartPoints)
        values.append(p->value());
    return getPriceDifferenceFormattedString(values);
}

bool CoinDetailsPageModel::changePositive() const
{
    // The sign is read from the finished text, so this depends on the format of
    // getPriceDifferenceFormattedString(). A text starting with "+" or "0" counts as positive; one
    // starting with "-" and the empty text of a missing chart do not.
    const QString text = changeText();
    return text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('0'));
}

QVariantList CoinDetailsPageModel::chartSeries() const
{
    if (m_chartPoints.isEmpty())
        return {};
    QVariantList xs, ys;
    for (const auto &p : m_chartPoints) {
        // The chart takes doubles, which hold these millisecond times exactly up to 2^53.
        xs.append(double(p->date()));
        ys.append(p->value());
    }
    auto *theme = CorvaneTheme::instance();
    return {QVariantMap{{QStringLiteral("xData"), xs},
                        {QStringLiteral("yData"), ys},
                        {QStringLiteral("color"), theme->alternate()},
                        {QStringLiteral("width"), 2},
                        {QStringLiteral("showDots"), false},
                        {QStringLiteral("showArea"), true},
                        {QStringLiteral("areaColor"), theme->graphBackground()}}};
}

namespace {
QString compact(double value) { return corvane::formatNumber(value, corvane::FormatType::compact); }

// Picks the smallest or largest date instead of the first or last point, so the order of the
// points does not matter. Period 0 covers a single day, where the date alone would look the same
// at both ends, so the time is added.
QString chartDate(const QList<PriceChartDataStructPtr> &points, bool earliest, int period)
{
    if (points.isEmpty())
        return QString();
    QList<qint64> dates;
    for (const auto &p : points)
        dates.append(p->date());
    try {
        const QDateTime date = getDateFromMillis(getIntListMaxOrMin(dates, earliest));
        return corvane::dateTimeFormat(period == 0 ? QStringLiteral("d/M/yy H:mm") : QStringLiteral("d/M/yy"), date);
    } catch (const std::exception &) {
        return QString(); // a date out of range reads as unknown
    }
}

double chartValue(const QList<PriceChartDataStructPtr> &points, bool lowest)
{
    QList<double> values;
    for (const auto &p : points)
        values.append(p->value());
    // The callers test for an empty chart first, so the list has at least one value here. The flag
    // asks for the minimum when true and the maximum when false.
    return getDoubleListMaxOrMin(values, lowest);
}
} // namespace

QString CoinDetailsPageModel::highestText() const
{
    return m_chartPoints.isEmpty() ? QString() : compact(chartValue(m_chartPoints, false));
}

QString CoinDetailsPageModel::lowestText() const
{
    return m_chartPoints.isEmpty() ? QString() : compact(chartValue(m_chartPoints, true));
}

QString CoinDetailsPageModel::earliestText() const { return chartDate(m_chartPoints, true, m_selectedPeriod); }
QString CoinDetailsPageModel::latestText() const { return chartDate(m_chartPoints, false, m_selectedPeriod); }

QString CoinDetailsPageModel::emptyText() const
{
    const CVAppState &state = *appState();
    // A failed history load is only reported while unlocked; otherwise the missing wallet or the
    // lock is the reason for the empty list.
    if (state.isUnlocked())
        return m_historyFailed ? QStringLiteral("Couldn't load your transactions") : QStringLiteral("No transactions found");
    return state.wallets().isEmpty() ? QStringLiteral("Connect a wallet to view tx's")
                                     : QStringLiteral("Unlock your wallet to view tx's");
}

int CoinDetailsPageModel::daysOf(int period)
{
    switch (period) {
    case 0: return 1;
    case 1: return 7;
    case 2: return 30;
    case 3: return 365;
    }
    // An index outside 0 to 3 falls back to a week, the same as index 1.
    return 7;
}

AccountStructPtr CoinDetailsPageModel::walletAccount() const
{
    if (!m_chain || !m_chain->id())
        return nullptr;
    // The lookup goes to the current wallet on each call. Callers keep the answer in m_account,
    // which rebuild() does not renew, so it has to be taken again after a load that may have
    // changed the account.
    return getAccountFromCurrentWallet(*m_chain->id(), appState()->currentWallet());
}

void CoinDetailsPageModel::rebuild()
{
    // The rows are brought up to date before refresh() notifies the view, so texts and list are
    // read from the same state. Without a coin the list is emptied.
    m_rows->setTransactions(m_chain ? listed() : QList<TransactionStructPtr>());
    refresh();
}

QCoro::QmlTask CoinDetailsPageModel::start()
{
    return startTask();
}

QCoro::Task<> CoinDetailsPageModel::startTask()
{
    CVAppState *state = appState();
    // The page can be closed and deleted during a co_await. The guarded pointer and isDisposed()
    // are tested after it, before members are used again.
    QPointer<CoinDetailsPageModel> self(this);
    // The hand-over is consumed at once, so a failed load still shows the coin and every visit
    // needs a new selection.
    const ChainDataStructPtr handed = state->selectedChain();
    state->setSelectedChain(nullptr);
    if (!handed || !handed->id()) {
        qWarning() << "Coin details opened without a coin; going back";
        CVRouter::instance()->safePop();
        co_return;
    }
    m_chain = handed;
    // Shows the coin's name and the price already known before the slower loads begin.
    rebuild();
    co_await update(handed);
    if (!self || self->isDisposed())
        co_return;
    // Looked up after update(), so a balance read there is already in place. A locked wallet gives
    // no account, which makes the balance read 0 and the list empty.
    self->m_account = state->isUnlocked() ? self->walletAccount() : nullptr;
    co_await self->afterStart();
}

// The loads run one after another: prices, balance, chart on the phone, and prices, chart, balance
// on the desktop. Nothing here notifies the view of the new chart, so the caller has to rebuild()
// afterwards.
QCoro::Task<> CoinDetailsPageModel::update(ChainDataStructPtr chain)
{
    QPointer<CoinDetailsPageModel> self(this);
    const bool desktop = m_desktop;
    // The balance load needs a completion callback, but the caller of update() rebuilds the page,
    // so this one does nothing.
    const pelko::services::AsyncCallback noStep = [] { return finished(); };
    co_await loadPrices();
    if (!self || self->isDisposed())
        co_return;
    if (!desktop && self->refreshesBalance()) {
        co_await loadBalance(chain, noStep);
        if (!self || self->isDisposed())
            co_return;
    }
    co_await self->loadChart(chain);
    if (!self || self->isDisposed())
        co_return;
    if (desktop && self->refreshesBalance())
        co_await loadBalance(chain, noStep);
}

QCoro::Task<> CoinDetailsPageModel::loadPrices()
{
    try {
        // The list lives in the coroutine's frame and so stays valid until the service has
        // finished.
        QList<ChainDataStructPtr> chains = appState()->supportedChains();
        co_await services().runGetFiatPrice(chains);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Coin details: prices not loaded:" << e.what();
    }
}

QCoro::Task<> CoinDetailsPageModel::loadBalance(ChainDataStructPtr chain, pelko::services::AsyncCallback done)
{
    try {
        // The service works on a copy, so what it writes to the record does not reach the page's
        // coin.
        ChainDataStruct record = *chain;
        co_await services().runUpdateBalance(done, record);
    } catch (const std::exception &e) {
        // The account keeps the balance it had.
        qWarning().noquote() << "Coin details: balance not read:" << e.what();
    }
}

QCoro::Task<> CoinDetailsPageModel::loadHistory(Chains chain, pelko::services::AsyncCallback done)
{
    QPointer<CoinDetailsPageModel> self(this);
    bool failed = false;
    try {
        co_await services().runGetTransactionsFromChain(done, chain);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Coin details: history not loaded:" << e.what();
        failed = true;
    }
    // Set on success as well as on failure, so a good load clears the message of an earlier failed
    // one. The callback may already have rebuilt the page by now, hence the extra notification.
    if (self && !self->isDisposed())
        self->safeSetState([&] { self->m_historyFailed = failed; });
}

QCoro::Task<> CoinDetailsPageModel::loadChart(ChainDataStructPtr chain)
{
    QPointer<CoinDetailsPageModel> self(this);
    // Numbers the request so that a late answer can be told from the newest one. If a month is
    // chosen and then a year, and the month's answer arrives last, isLatest() is false for it and
    // the year's chart stays.
    const quint64 number = m_charts.begin();
    // Worked out before the wait, so a period chosen meanwhile does not alter this request.
    const int days = daysOf(m_selectedPeriod);
    QList<PriceChartDataStructPtr> answer;
    try {
        ChainDataStruct record = *chain;
        answer = co_await services().runGetPriceChartData(record, days);
    } catch (const std::exception &e) {
        // The chart keeps its earlier points.
        qWarning().noquote() << "Coin details: chart not loaded:" << e.what();
        co_return;
    }
    if (!self || self->isDisposed() || !self->m_charts.isLatest(number))
        co_return;
    QList<PriceChartDataStructPtr> points;
    // Null points and values that are NaN or infinite are dropped, since they would spoil the
    // lowest and highest values and the change text. An answer without a usable point empties the
    // chart.
    for (const auto &p : answer)
        if (p && std::isfinite(p->value()))
            points.append(p);
    self->m_chartPoints = std::move(points);
}

QCoro::QmlTask CoinDetailsPageModel::choosePeriod(int period)
{
    return choosePeriodTask(period);
}

QCoro::Task<> CoinDetailsPageModel::choosePeriodTask(int period)
{
    if (!m_chain)
        co_return;
    QPointer<CoinDetailsPageModel> self(this);
    m_selectedPeriod = period;
    // Shows the chosen period at once, while the chart still holds the earlier points.
    rebuild();
    // A new period runs the whole update, prices included, not just the chart.
    co_await update(m_chain);
    if (self && !self->isDisposed())
        self->rebuild();
}

void CoinDetailsPageModel::toggleFiat()
{
    m_showFiat = !m_showFiat;
    refresh();
}

void CoinDetailsPageModel::toggleFavorite()
{
    if (!m_chain || !m_chain->id())
        return;
    CVAppState *state = appState();
    const Chains id = *m_chain->id();
    // Both persist the list; the notification shows the star on the home rows too.
    state->update([&] {
        if (state->favoriteTokens().contains(id))
            state->removeFromFavoriteTokens(id);
        else
            state->addToFavoriteTokens(id);
    });
}

void CoinDetailsPageModel::back()
{
    CVRouter::instance()->safePop();
}

// --- phone

void CoinDetailsModel::initState(QObject *context)
{
    CoinDetailsPageModel::initState(context);
    m_bottomNavModel = createModel<BottomNavModel>(context, this);
    emit embeddedChanged();
}

void CoinDetailsModel::dispose()
{
    // The pointer is null when the navigation model has already been deleted.
    if (m_bottomNavModel)
        m_bottomNavModel->disposeModel();
    CoinDetailsPageModel::dispose();
}

bool CoinDetailsModel::historyBusy() const
{
    // True for this page's own load and also for a load of the whole wallet's history started
    // elsewhere.
    return m_isLoadingHistory || appState()->isLoadingTransactions();
}

int CoinDetailsModel::todayCount() const
{
    return int(todaysTransactions(m_account).size());
}

QList<TransactionStructPtr> CoinDetailsModel::listed() const
{
    if (!m_account)
        return {};
    return newestFirst(m_showAllTransactions ? m_account->transactions() : todaysTransactions(m_account));
}

QCoro::Task<> CoinDetailsModel::afterStart()
{
    // With 2 transactions today the whole history is listed, with 3 only today's, so the page does
    // not open on a nearly empty list.
    m_showAllTransactions = todayCount() < 3;
    rebuild();
    // A running load of the wallet's history makes a second one for this coin needless, and
    // without an account there is nothing to load into.
    if (!appState()->isLoadingTransactions() && m_account)
        co_await loadOwnHistory();
}

QCoro::Task<> CoinDetailsModel::loadOwnHistory()
{
    QPointer<CoinDetailsModel> self(this);
    m_isLoadingHistory = true;
    rebuild();
    // The service may call this after the page has closed, so it holds a guarded pointer instead
    // of the page itself.
    pelko::services::AsyncCallback done = [self] {
        if (self && !self->isDisposed())
            self->historyLoaded();
        return finished();
    };
    // The coin and its id are present: startTask() goes on only with a coin that has an id, and
    // pullRefreshTask() tests for the coin.
    const Chains id = *m_chain->id();
    co_await loadHistory(id, done);
    // Cleared on every path, also when the completion never ran.
    if (self && !self->isDisposed() && self->m_isLoadingHistory) {
        self->m_isLoadingHistory = false;
        self->rebuild();
    }
}

void CoinDetailsModel::historyLoaded()
{
    // The account is taken again before today's transactions are counted, so the count and the
    // list come from the newly loaded history.
    m_account = walletAccount();
    m_showAllTransactions = todayCount() < 3;
    m_isLoadingHistory = false;
    rebuild();
    // Comes last, so whoever reacts to the application state finds the busy flag cleared and the
    // rows in place.
    appState()->update();
}

QCoro::QmlTask CoinDetailsModel::pullRefresh()
{
    return pullRefreshTask();
}

QCoro::Task<> CoinDetailsModel::pullRefreshTask()
{
    if (!m_chain)
        co_return;
    QPointer<CoinDetailsModel> self(this);
    co_await update(m_chain);
    if (!self || self->isDisposed())
        co_return;
    self->rebuild();
    // Both busy flags are tested after the wait, because another history load may have started
    // during update().
    if (!appState()->isLoadingTransactions() && !self->m_isLoadingHistory && self->m_account)
        co_await self->loadOwnHistory();
}

void CoinDetailsModel::openWithCoin(const QString &route)
{
    if (!m_chain || !hasWallets())
        return;
    // The next screen gets its coin through the application state, so this must be set before the
    // route is pushed. startTask() cleared it when this page opened.
    appState()->setSelectedChain(m_chain);
    refresh();
    CVRouter::instance()->pushNamed(route);
}

QCoro::QmlTask CoinDetailsModel::send()
{
    openWithCoin(QStringLiteral("EnterTokenAmount"));
    // The call completes once the route is pushed; it does not wait for that screen to close.
    return finished();
}

QCoro::QmlTask CoinDetailsModel::receive()
{
    openWithCoin(QStringLiteral("ShareAddress"));
    return finished();
}

void CoinDetailsModel::swap()
{
    // Swap gets the coin as a route parameter, not through the selected chain. A coin without an
    // id opens it with nothing preselected.
    RouteParams params;
    if (m_chain && m_chain->id())
        params.emplace_back(QStringLiteral("initialFromToken"), QVariant::fromValue(*m_chain->id()));
    CVRouter::instance()->pushNamed(QStringLiteral("Swap"), params);
}

// --- desktop

void CoinDetailsDesktopModel::initState(QObject *context)
{
    // Both models are created before the base call, so the embeddedChanged it emits covers them as
    // well as the buttons.
    m_sideMenuModel = createModel<SideMenuModel>(context, this);
    m_connectModel = createModel<ConnectOrWalletInfoModel>(context, this);
    CoinDetailsPageModel::initState(context);
}

void CoinDetailsDesktopModel::dispose()
{
    if (m_sideMenuModel)
        m_sideMenuModel->disposeModel();
    if (m_connectModel)
        m_connectModel->disposeModel();
    CoinDetailsPageModel::dispose();
}

bool CoinDetailsDesktopModel::refreshBusy() const
{
    const CVAppState &state = *appState();
    return m_isRefreshing || state.isUpdatingBalances() || state.isLoadingTransactions();
}

bool CoinDetailsDesktopModel::refreshesBalance() const
{
    // Decides whether update() reads the balance: a locked wallet skips that step and still gets
    // prices and chart.
    return appState()->isUnlocked();
}

QList<TransactionStructPtr> CoinDetailsDesktopModel::listed() const
{
    // The lock is tested as well as the account, because m_account is still held after the wallet
    // locks. The list then empties on the next rebuild.
    if (!m_account || !appState()->isUnlocked())
        return {};
    return newestFirst(m_account->transactions());
}

QCoro::Task<> CoinDetailsDesktopModel::afterStart()
{
    rebuild();
    CVAppState *state = appState();
    if (state->isLoadingTransactions() || !state->isUnlocked())
        co_return;
    QPointer<CoinDetailsDesktopModel> self(this);
    // A closed page skips its own part, but the application state is still notified, since other
    // screens can show the loaded history too.
    pelko::services::AsyncCallback done = [self, state] {
        if (self && !self->isDisposed()) {
            self->m_account = self->walletAccount();
            self->rebuild();
        }
        state->update();
        return finished();
    };
    const Chains id = *m_chain->id();
    co_await loadHistory(id, done);
}

QCoro::QmlTask CoinDetailsDesktopModel::refreshBalance()
{
    return refreshBalanceTask();
}

QCoro::Task<> CoinDetailsDesktopModel::refreshBalanceTask()
{
    CVAppState *state = appState();
    // These are the conditions of refreshBusy(), so a second tap during a refresh does nothing.
    if (!m_chain || m_isRefreshing || state->isUpdatingBalances() || state->isLoadingTransactions())
        co_return;
    QPointer<CoinDetailsDesktopModel> self(this);
    // A local copy of the pointer, so the refresh ends with the coin it began with and the record
    // stays alive across the waits.
    const ChainDataStructPtr chain = m_chain;
    m_isRefreshing = true;
    rebuild();
    showBalanceToast(chain->abbreviation());
    co_await loadPrices();
    // Prices are reloaded even when locked; balance and history need an unlocked wallet. The lock
    // is read after the price load, so a wallet locked during it is skipped.
    if (state->isUnlocked()) {
        pelko::services::AsyncCallback notify = [state] {
            state->update();
            return finished();
        };
        const Chains id = *chain->id();
        co_await loadBalance(chain, notify);
        if (self && !self->isDisposed())
            co_await self->loadHistory(id, notify);
    }
    if (self && !self->isDisposed()) {
        // The loaders catch standard exceptions themselves, so a failed balance or history load
        // still gets here and the busy state ends.
        self->m_isRefreshing = false;
        self->rebuild();
    }
}

QCoro::Task<> CoinDetailsDesktopModel::openSend(bool closeOnBack)
{
    // A disabled Send is inert wherever it is tapped: no send dialog without a wallet.
    if (!m_chain || !hasWallets())
        co_return;
    QPointer<CoinDetailsDesktopModel> self(this);
    const ChainDataStructPtr chain = m_chain;
    const QString none;
    co_await services().runOpenSendDialog(chain, std::nullopt, none, none, closeOnBack);
    // The dialog may have outlived the page, so the view is only notified if the page still
    // exists.
    if (self)
        self->safeSetState();
}

QCoro::QmlTask CoinDetailsDesktopModel::send()
{
    return openSend(true);
}

QCoro::QmlTask CoinDetailsDesktopModel::sendFromCaption()
{
    return openSend(false);
}

QCoro::QmlTask CoinDetailsDesktopModel::receive()
{
    // The page is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures would be gone with the temporary lambda at the first wait.
    return [](QPointer<CoinDetailsDesktopModel> self) -> QCoro::Task<> {
        if (!self || !self->m_chain || !self->hasWallets())
            co_return;
        const ChainDataStructPtr chain = self->m_chain;
        co_await services().runOpenReceiveDialog(chain, true);
        if (self)
            self->safeSetState();
    }(this);
}

void CoinDetailsDesktopModel::swap()
{
    RouteParams params;
    if (m_chain && m_chain->id())
        params.emplace_back(QStringLiteral("initialAsset"), QVariant::fromValue(*m_chain->id()));
    // This route is entered with goNamed() and its parameter is called "initialAsset", unlike the
    // phone's pushed "Swap" route with "initialFromToken"; each name has to match its own target
    // page.
    CVRouter::instance()->goNamed(QStringLiteral("SwapDesktop"), params);
}
