/*
 * Supplies the home asset list and what its rows and menus do. HomeAssetRows keeps the list and
 * changes it step by step, so views hear of single moves instead of a reset; the row models turn
 * the chain and account handles passed in from QML into texts and flags. Balance refreshes of both
 * layouts go through refreshRowBalance(), which yields to a running full refresh. The menus choose
 * the sort key and start send, receive and copy, with dialogs on wide windows and pushed pages on
 * narrow ones. Pages get their chain through the application state, so it is selected before the
 * push.
 */
#include "pages/home/home_rows.h"

#include "app_state.h"
#include "corvane/components/coin_rows.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/toast_overlay_model.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"
#include "pages/home/home_assets.h"
#include "pages/home/home_services.h"
#include "platform/clipboard.h"

#include <QDebug>
#include <QPointer>

namespace {
CVAppState *appState() { return HomeServices::current().appState(); }

const ChainDataStruct &chainOf(const QVariant &v)
{
    // A handle without a chain gets this shared empty record, so the text methods need no null
    // tests and fall back to their dashes or placeholders.
    static const ChainDataStruct empty;
    const auto p = cvhandle::chain(v);
    // The reference does not keep the chain alive, as p ends with this call. Something else,
    // normally the caller's variant, must hold the chain while the reference is used.
    return p ? *p : empty;
}

QString symbol() { return fiatCurrencySymbol(walletFiatCurrency(*appState())); }

void toast(const QString &title, const QString &text, const QColor &color, bool error, bool success, int seconds)
{
    AlertToast t;
    t.title = title;
    t.description = text;
    t.color = color;
    t.showErrorIcon = error;
    t.showSuccessIcon = success;
    ToastOverlayModel::instance()->showCustomToast(std::move(t), seconds);
}
} // namespace

// --- rows

QVariant HomeAssetRows::data(const QModelIndex &index, int role) const
{
    // An index past the end and an unknown role both give an invalid variant.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KeyRole: return row.key;
    case ChainRole: return cvhandle::wrap(row.chain);
    case AccountRole: return cvhandle::wrap(row.account);
    }
    return {};
}

QHash<int, QByteArray> HomeAssetRows::roleNames() const
{
    // QML delegates bind to these names, so a rename here has to be made there too.
    return {{KeyRole, "rowKey"}, {ChainRole, "chain"}, {AccountRole, "account"}};
}

QStringList HomeAssetRows::keys() const
{
    QStringList out;
    for (const Row &r : m_rows)
        out << r.key;
    return out;
}

// Turns the old list into the new one by key: rows no longer wanted go first, then each position
// is filled by a move or an insert. From BTC, ETH, SOL to SOL, BTC: ETH is removed, SOL moves from
// 1 to 0, and BTC is then already in place. Keys must be unique within a list, or surplus rows
// could remain at the end.
void HomeAssetRows::setRows(QList<Row> rows)
{
    const int before = int(m_rows.size());
    QSet<QString> wanted;
    for (const Row &r : rows)
        wanted.insert(r.key);
    // Runs backwards so that a removal does not shift the indexes still to be visited.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(m_rows[i].key)) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    for (int i = 0; i < rows.size(); ++i) {
        int at = -1;
        // Positions before i are already final, so the search starts at i. It finds a row either
        // in place or further down.
        for (int j = i; j < m_rows.size(); ++j)
            if (m_rows[j].key == rows[i].key) {
                at = j;
                break;
            }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, rows[i]);
            endInsertRows();
        } else if (at != i) {
            // Since at is greater than i, rows move only upwards. For that direction Qt's
            // destination index equals the final position; a downward move would need one more.
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        // Kept rows are overwritten too, because the account can differ under the same key, for
        // example when locking makes it null.
        m_rows[i] = rows[i];
    }
    // Records change in place (balances, prices): every row re-reads its texts.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    // Moves and changed records leave the size alone, so bindings on the count are woken only when
    // it really differs.
    if (before != m_rows.size())
        emit countChanged();
}

// --- one row's refresh

void showBalanceToast(const QString &subject)
{
    toast(QStringLiteral("Balance"), QStringLiteral("Getting ") + subject + QStringLiteral(" balance..."),
          CorvaneTheme::instance()->primary(), false, false, 2);
}

// Gives false when nothing was started, for lack of a chain or because a full refresh is running.
// A failed read is logged and still gives true, so callers update in that case as well.
QCoro::Task<bool> refreshRowBalance(ChainDataStructPtr chain)
{
    CVAppState *state = appState();
    if (!chain || state->isUpdatingBalances())
        co_return false;
    showBalanceToast(chain->name());
    try {
        // The service takes a step callback, and a single row has nothing to do between steps.
        // Both the callback and the chain live in this coroutine's frame for the whole wait.
        pelko::services::AsyncCallback noStep = []() -> QCoro::Task<> { co_return; };
        co_await HomeServices::current().runUpdateBalance(noStep, *chain);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Balance refresh failed:" << e.what();
    }
    co_return true;
}

// --- phone row

HomeAssetModel::HomeAssetModel(QObject *parent) : CorvaneModel(parent) {}

bool HomeAssetModel::isUpdatingBalances() const
{
    return appState()->isUpdatingBalances();
}

QString HomeAssetModel::abbreviationText(const QVariant &chain)
{
    const QString a = chainOf(chain).abbreviation();
    return a.isEmpty() ? QStringLiteral("-") : a;
}

QString HomeAssetModel::priceText(const QVariant &chain)
{
    return home::priceText(chainOf(chain), symbol());
}

QString HomeAssetModel::changeText(const QVariant &chain)
{
    return home::changeText(chainOf(chain), false);
}

bool HomeAssetModel::changeKnown(const QVariant &chain)
{
    // changePositive() does not test for a missing percentage, so a view has to ask here before it
    // trusts that answer.
    return chainOf(chain).hasPercent24h();
}

bool HomeAssetModel::changePositive(const QVariant &chain)
{
    return home::changeIsPositive(chainOf(chain).percent24h(), false);
}

QString HomeAssetModel::balanceText(const QVariant &account, bool hideBalance)
{
    // Tested before the account is looked at, so the mask has the same length for any balance. A
    // missing account reads as 0 further down.
    if (hideBalance)
        return QStringLiteral("******");
    const auto a = cvhandle::account(account);
    return coinrows::balanceText(a ? a->balance() : 0);
}

QString HomeAssetModel::valueText(const QVariant &chain, const QVariant &account, bool hideBalance)
{
    if (hideBalance)
        return QStringLiteral("******");
    const auto a = cvhandle::account(account);
    return home::valueText(a ? a->balance() : 0, chainOf(chain), symbol());
}

bool HomeAssetModel::isFavorite(const QVariant &chain)
{
    // A chain without an id cannot be a favourite; the test also protects the dereference below.
    const auto id = chainOf(chain).id();
    return id && appState()->favoriteTokens().contains(*id);
}

bool HomeAssetModel::isFunded(const QVariant &account)
{
    const auto a = cvhandle::account(account);
    return a && a->balance() > 0;
}

bool HomeAssetModel::isShown(const QVariant &account, bool hideZeroValues)
{
    const auto a = cvhandle::account(account);
    // Hides a row only when the switch is on and an account exists without a positive balance. An
    // account with 0 gives false; a row with no account stays visible, as does any row while the
    // switch is off.
    return !(a && hideZeroValues && !(a->balance() > 0));
}

QVariant HomeAssetModel::menuBalance(const QVariant &account)
{
    const auto a = cvhandle::account(account);
    // An invalid variant says that the balance is unknown, which differs from 0: the menu's send
    // refuses a 0 but lets an unknown balance go on.
    return a ? QVariant(a->balance()) : QVariant();
}

void HomeAssetModel::openMenu(const QVariant &chain, const QVariant &balance, qreal anchorX, qreal anchorY)
{
    QVariantMap properties{{QStringLiteral("chain"), chain}, {QStringLiteral("anchor"), QPointF(anchorX, anchorY)}};
    // The property is left out rather than passed as null, so the popup can keep its own value for
    // an unknown balance.
    if (balance.isValid() && !balance.isNull())
        properties.insert(QStringLiteral("balance"), balance);
    CVRouter::instance()->showDialog(cvQmlUrl(QStringLiteral("pages/home/HomeAssetMenuPopup.qml")), properties,
                                     true, /*dimmed=*/false);
}

QCoro::QmlTask HomeAssetModel::refreshBalance(const QVariant &chain)
{
    return refreshTask(cvhandle::chain(chain));
}

QCoro::Task<> HomeAssetModel::refreshTask(ChainDataStructPtr chain)
{
    // Repeats the test of refreshRowBalance() so that the row does not show itself as refreshing
    // for a call that would be refused.
    if (!chain || appState()->isUpdatingBalances())
        co_return;
    // The row may disappear while the balance loads, for instance when a rebuild filters it out,
    // so the flag is cleared only if the model still exists.
    QPointer<HomeAssetModel> self(this);
    m_isRefreshing = true;
    safeSetState();
    co_await refreshRowBalance(chain);
    if (!self)
        co_return;
    // Cleared when any of this row's refreshes ends.
    m_isRefreshing = false;
    safeSetState();
}

void HomeAssetModel::openDetails(const QVariant &chain)
{
    const auto id = chainOf(chain).id();
    CVAppState *state = appState();
    // Looks the id up again instead of using the row's own record, so the details page gets the
    // chain from the supported list as it is now.
    const auto offered = id ? getSupportedChainfromId(*id, state->supportedChains()) : nullptr;
    if (!offered)
        return; // no longer offered: nothing to show
    state->setSelectedChain(offered);
    safeSetState();
    CVRouter::instance()->pushNamed(QStringLiteral("CoinDetails"));
}

// --- desktop row

HomeDesktopAssetModel::HomeDesktopAssetModel(QObject *parent) : CorvaneModel(parent) {}

void HomeDesktopAssetModel::setHovered(bool hovered)
{
    // Repeated hover events with the same value end here and cause no notification.
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    refresh();
}

bool HomeDesktopAssetModel::isUpdatingBalances() const
{
    return appState()->isUpdatingBalances();
}

QVariantList HomeDesktopAssetModel::chartSeries() const
{
    // No points means no series at all, so the chart stays empty until chartTask() has delivered.
    if (m_chartPoints.isEmpty())
        return {};
    QVariantList xs, ys;
    // The two lists run in parallel: entry i of xs and entry i of ys belong to the same point.
    // Null points were dropped when the chart was loaded, so they are dereferenced directly.
    for (const auto &p : m_chartPoints) {
        xs.append(double(p->date()));
        ys.append(p->value());
    }
    return {QVariantMap{{QStringLiteral("xData"), xs},
                        {QStringLiteral("yData"), ys},
                        {QStringLiteral("color"), CorvaneTheme::instance()->alternate()},
                        {QStringLiteral("width"), 2},
                        {QStringLiteral("showDots"), false}}};
}

QString HomeDesktopAssetModel::nameText(const QVariant &chain)
{
    const QString n = chainOf(chain).name();
    // A missing name shows Bitcoin, and a missing abbreviation BTC, where the phone row shows a
    // dash.
    return n.isEmpty() ? QStringLiteral("Bitcoin") : n;
}

QString HomeDesktopAssetModel::abbreviationText(const QVariant &chain)
{
    const QString a = chainOf(chain).abbreviation();
    return a.isEmpty() ? QStringLiteral("BTC") : a;
}

QString HomeDesktopAssetModel::valueText(const QVariant &chain, const QVariant &account, bool hideBalance)
{
    if (hideBalance)
        return QStringLiteral("*****");
    const auto a = cvhandle::account(account);
    return home::valueText(a ? a->balance() : 0, chainOf(chain), symbol());
}

QString HomeDesktopAssetModel::amountText(const QVariant &chain, const QVariant &account, bool hideBalance)
{
    if (hideBalance)
        return QStringLiteral("*****");
    const auto a = cvhandle::account(account);
    // The unit comes from abbreviationText(), so its BTC fallback applies here too.
    return coinrows::balanceText(a ? a->balance() : 0) + QLatin1Char(' ') + abbreviationText(chain);
}

QString HomeDesktopAssetModel::priceText(const QVariant &chain)
{
    return home::priceText(chainOf(chain), symbol());
}

QString HomeDesktopAssetModel::changeText(const QVariant &chain)
{
    return home::changeText(chainOf(chain), true);
}

bool HomeDesktopAssetModel::changeKnown(const QVariant &chain)
{
    return HomeAssetModel::changeKnown(chain);
}

bool HomeDesktopAssetModel::changePositive(const QVariant &chain)
{
    return home::changeIsPositive(chainOf(chain).percent24h(), true);
}

QString HomeDesktopAssetModel::volumeText(const QVariant &chain)
{
    const ChainDataStruct &c = chainOf(chain);
    // A volume that was never set shows a dash, while a real 0 is formatted as a number.
    return c.hasVolume24() ? corvane::formatNumber(c.volume24(), corvane::FormatType::compact) : QStringLiteral("-");
}

bool HomeDesktopAssetModel::isFavorite(const QVariant &chain)
{
    return HomeAssetModel::isFavorite(chain);
}

qreal HomeDesktopAssetModel::backgroundOpacity(const QVariant &account, bool hideBalance) const
{
    // The order decides: hover wins over everything, then hiding gives one flat shade, so the
    // background does not tell funded rows from empty ones. Otherwise an account with 0 gets 0.05,
    // and a funded or missing account 0.3.
    if (m_isHovered)
        return 1;
    if (hideBalance)
        return 0.05;
    const auto a = cvhandle::account(account);
    if (!a)
        return 0.3;
    return a->balance() == 0 ? 0.05 : 0.3;
}

void HomeDesktopAssetModel::loadChart(const QVariant &chain)
{
    const auto c = cvhandle::chain(chain);
    if (!c || m_chartRequested)
        return;
    // Set before the task starts, so further calls during loading do not ask again. chartTask()
    // leaves it set on failure, so this method does not retry.
    m_chartRequested = true;
    chartTask(c);
}

QCoro::Task<> HomeDesktopAssetModel::chartTask(ChainDataStructPtr chain)
{
    QPointer<HomeDesktopAssetModel> self(this);
    QList<PriceChartDataStructPtr> points;
    try {
        // The chain was passed by value, so the record stays alive for the service call and for
        // the log line in the handler.
        points = co_await HomeServices::current().runGetPriceChartData(*chain, 7);
    } catch (const std::exception &e) {
        // The cell stays empty; the row shows everything else.
        qDebug().noquote() << "Chart of" << chain->name() << "not loaded:" << e.what();
        co_return;
    }
    if (!self || self->isDisposed())
        co_return;
    // Replaces the old points only after the data has arrived and the model is known to be alive.
    // Dropping null entries is what lets chartSeries() use the points without a test.
    self->m_chartPoints.clear();
    for (const auto &p : points)
        if (p)
            self->m_chartPoints.append(p);
    self->refresh();
}

QCoro::QmlTask HomeDesktopAssetModel::refreshBalance(const QVariant &chain)
{
    // The lambda captures nothing and gets the chain as a parameter, which is copied into the
    // coroutine frame. A capture would die with the temporary lambda at the first wait, and the
    // row itself may be gone by then too.
    return [](ChainDataStructPtr c) -> QCoro::Task<> {
        // The page and every row rebuild with the new balance, also after a failed read.
        const bool changed = co_await refreshRowBalance(c);
        if (changed)
            appState()->update();
    }(cvhandle::chain(chain));
}

// --- sort menu

QVariantList HomeAssetsFilterModel::items() const
{
    CVAppState *state = appState();
    // Sorting by portfolio value needs balances, so the entry is offered only with a wallet that
    // is unlocked.
    const bool portfolio = !state->wallets().isEmpty() && state->isUnlocked();
    struct Item { int number; const char *label; const char *key; };
    // The key, not the label, is stored as the sort key and later shown as the sort label. The two
    // differ, as in "24 H change" and "24 Change", so a key must keep its exact spelling.
    static const Item table[] = {{1, "24 H volume", "24 H Volume"}, {2, "Name", "Name"},
                                 {3, "Portfolio value", "Portfolio Value"}, {4, "Market cap", "Market Cap"},
                                 {5, "24 H change", "24 Change"}};
    QVariantList out;
    for (const Item &i : table) {
        // The numbers are fixed and not positions: without the portfolio entry the list reads 1,
        // 2, 4, 5.
        if (i.number == 3 && !portfolio)
            continue;
        out.append(QVariantMap{{QStringLiteral("number"), i.number},
                               {QStringLiteral("label"), QString::fromLatin1(i.label)},
                               {QStringLiteral("key"), QString::fromLatin1(i.key)}});
    }
    return out;
}

void HomeAssetsFilterModel::setHoveredItem(int item)
{
    if (item == m_hoveredItem)
        return;
    m_hoveredItem = item;
    refresh();
}

void HomeAssetsFilterModel::choose(const QString &key)
{
    // Stored before the signals, so whoever reacts to chosen() already reads the new key.
    appState()->setAssetSortKey(key);
    updatePage({});
    emit chosen();
}

// --- per-asset menu

void HomeAssetTokenOptionsModel::setHoveredItem(int item)
{
    if (item == m_hoveredItem)
        return;
    m_hoveredItem = item;
    refresh();
}

QCoro::QmlTask HomeAssetTokenOptionsModel::send(const QVariant &chain, const QVariant &balance, qreal windowWidth)
{
    std::optional<double> b;
    // An absent balance stays nullopt instead of turning into 0, which sendTask() would refuse.
    if (balance.isValid() && !balance.isNull())
        b = balance.toDouble();
    return sendTask(cvhandle::chain(chain), b, windowWidth);
}

QCoro::Task<> HomeAssetTokenOptionsModel::sendTask(ChainDataStructPtr chain, std::optional<double> balance,
                                                   qreal windowWidth)
{
    auto *theme = CorvaneTheme::instance();
    if (!chain)
        co_return;
    // Written as "not above 0" so that 0, negative values and NaN are all refused. An unknown
    // balance passes and meets the lock test next. With a 0 on a locked wallet, the balance
    // message is the one shown.
    if (balance && !(*balance > 0)) {
        toast(QStringLiteral("No balance"), QStringLiteral("Not enough balance to send"), theme->error(), true, false, 5);
        co_return;
    }
    CVAppState *state = appState();
    if (!state->isUnlocked()) {
        toast(QStringLiteral("Locked Wallet"), QStringLiteral("Unlock the wallet to check your balance"), theme->error(),
              true, false, 5);
        co_return;
    }
    // Wide windows open the dialog over the current page and leave the selected chain alone;
    // narrow ones select the chain and push the page that reads it.
    if (corvane::isWide(windowWidth)) {
        co_await HomeServices::current().runOpenSendDialog(chain, std::nullopt, QString(), QString(), true);
        co_return;
    }
    state->setSelectedChain(chain);
    safeSetState();
    CVRouter::instance()->pushNamed(QStringLiteral("EnterTokenAmount"));
}

QCoro::QmlTask HomeAssetTokenOptionsModel::receive(const QVariant &chain, qreal windowWidth)
{
    return receiveTask(cvhandle::chain(chain), windowWidth);
}

namespace {
// The current wallet's account on the chain with an address, or none after the toast saying so.
AccountStructPtr addressedAccountOrSay(const ChainDataStructPtr &chain)
{
    // A null chain or one without an id counts as having no account and ends in the same toast. A
    // null answer means the user has already been told, so callers just stop.
    const auto account = chain && chain->id() ? getAccountFromCurrentWallet(*chain->id(), appState()->currentWallet()) : nullptr;
    if (account && !account->address().isEmpty())
        return account;
    toast(QStringLiteral("No address"), QStringLiteral("This wallet has no address for this asset yet."),
          CorvaneTheme::instance()->error(), true, false, 5);
    return nullptr;
}
} // namespace

QCoro::Task<> HomeAssetTokenOptionsModel::receiveTask(ChainDataStructPtr chain, qreal windowWidth)
{
    // The chain is tested first, so a missing one ends without a message, while a chain with no
    // address ends with the toast.
    if (!chain || !addressedAccountOrSay(chain))
        co_return;
    if (corvane::isWide(windowWidth)) {
        co_await HomeServices::current().runOpenReceiveDialog(chain, true);
        co_return;
    }
    appState()->setSelectedChain(chain);
    safeSetState();
    CVRouter::instance()->pushNamed(QStringLiteral("ShareAddress"));
}

bool HomeAssetTokenOptionsModel::copyAddress(const QVariant &chain)
{
    // Nothing to copy: say so rather than report a copy that did not happen.
    const auto account = addressedAccountOrSay(cvhandle::chain(chain));
    // The answer tells the caller whether anything reached the clipboard; a null chain gives false
    // as well, after the helper's toast.
    if (!account)
        return false;
    // HomeServices chooses the clipboard, so the text goes to the one it supplies or to the
    // system's. The success toast follows the write.
    HomeServices::current().clipboardOrSystem()->setText(account->address());
    toast(QStringLiteral("Copied to clipboard"), QString(), CorvaneTheme::instance()->success(), false, true, 5);
    return true;
}
