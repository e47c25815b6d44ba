#pragma once
// The rows of the home asset lists and the models of a row, the sort menu and the per-asset menu.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/price_chart_data_struct.h"
#include "corvane/model/corvane_model.h"

#include <QAbstractListModel>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QVariantList>

#include <optional>

// The listed assets, keyed by the asset's value name. A new order moves the rows that stay, so a
// row (its view and its model) lives on through a re-sort; only rows that leave are removed.
class HomeAssetRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by a home model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ChainRole, AccountRole };
    struct Row
    {
        QString key;
        ChainDataStructPtr chain;
        AccountStructPtr account;
    };
    explicit HomeAssetRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    QStringList keys() const;
    ChainDataStructPtr chainAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].chain : nullptr; }

    void setRows(QList<Row> rows);

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

// One row's balance refresh, shared by both rows: nothing while a full refresh runs; else the
// "Balance" toast for 2 s, then the balance of this chain. A failed read is logged. Answers whether
// it ran, so the caller refreshes what shows the balance on every path.
QCoro::Task<bool> refreshRowBalance(ChainDataStructPtr chain);
// The "Balance" toast of a balance refresh, "Getting <subject> balance..." for 2 s.
void showBalanceToast(const QString &subject);

// The phone row: logo, favourite star, abbreviation, price and change; with an account the balance,
// its value and a refresh button; the more button opens the per-asset menu.
class HomeAssetModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(bool isUpdatingBalances READ isUpdatingBalances NOTIFY changed)

public:
    Q_INVOKABLE explicit HomeAssetModel(QObject *parent = nullptr);
    bool isRefreshing() const { return m_isRefreshing; }
    bool isUpdatingBalances() const;

    Q_INVOKABLE static QString abbreviationText(const QVariant &chain);
    Q_INVOKABLE static QString priceText(const QVariant &chain);
    Q_INVOKABLE static QString changeText(const QVariant &chain);
    Q_INVOKABLE static bool changePositive(const QVariant &chain);
    // A change never read shows in the secondary colour, as no rise or fall.
    Q_INVOKABLE static bool changeKnown(const QVariant &chain);
    Q_INVOKABLE static QString balanceText(const QVariant &account, bool hideBalance);
    Q_INVOKABLE static QString valueText(const QVariant &chain, const QVariant &account, bool hideBalance);
    Q_INVOKABLE static bool isFavorite(const QVariant &chain);
    Q_INVOKABLE static bool isFunded(const QVariant &account);
    // Hidden (only its divider left) when it has an unfunded account and zero values are hidden.
    Q_INVOKABLE static bool isShown(const QVariant &account, bool hideZeroValues);
    // The balance to hand to the per-asset menu: the account's, none without an account.
    Q_INVOKABLE static QVariant menuBalance(const QVariant &account);
    // Opens the per-asset menu for the chain with that balance (none without an account), anchored
    // at a window point; an undimmed dialog of the router's stack.
    Q_INVOKABLE static void openMenu(const QVariant &chain, const QVariant &balance, qreal anchorX, qreal anchorY);

    Q_INVOKABLE QCoro::QmlTask refreshBalance(const QVariant &chain);
    // The tap: the coin details of the offered chain with this id.
    Q_INVOKABLE void openDetails(const QVariant &chain);

private:
    QCoro::Task<> refreshTask(ChainDataStructPtr chain);
    bool m_isRefreshing = false;
};

// The desktop row: its 7-day chart is loaded once per model (the page keeps one model per listed
// asset), and the hover state lives here.
class HomeDesktopAssetModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the desktop home")
    Q_PROPERTY(bool isHovered READ isHovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(QVariantList chartSeries READ chartSeries NOTIFY changed)
    Q_PROPERTY(int chartPointCount READ chartPointCount NOTIFY changed)
    Q_PROPERTY(bool isUpdatingBalances READ isUpdatingBalances NOTIFY changed)

public:
    Q_INVOKABLE explicit HomeDesktopAssetModel(QObject *parent = nullptr);
    bool isHovered() const { return m_isHovered; }
    void setHovered(bool hovered);
    QVariantList chartSeries() const;
    int chartPointCount() const { return int(m_chartPoints.size()); }
    bool isUpdatingBalances() const;
    bool chartRequested() const { return m_chartRequested; }

    Q_INVOKABLE static QString nameText(const QVariant &chain);
    Q_INVOKABLE static QString abbreviationText(const QVariant &chain);
    Q_INVOKABLE static QString valueText(const QVariant &chain, const QVariant &account, bool hideBalance);
    Q_INVOKABLE static QString amountText(const QVariant &chain, const QVariant &account, bool hideBalance);
    Q_INVOKABLE static QString priceText(const QVariant &chain);
    Q_INVOKABLE static QString changeText(const QVariant &chain);
    Q_INVOKABLE static bool changePositive(const QVariant &chain);
    // A change never read shows in the secondary colour, as no rise or fall.
    Q_INVOKABLE static bool changeKnown(const QVariant &chain);
    Q_INVOKABLE static QString volumeText(const QVariant &chain);
    Q_INVOKABLE static bool isFavorite(const QVariant &chain);
    Q_INVOKABLE static QVariant menuBalance(const QVariant &account) { return HomeAssetModel::menuBalance(account); }
    Q_INVOKABLE static void openMenu(const QVariant &chain, const QVariant &balance, qreal anchorX, qreal anchorY)
    {
        HomeAssetModel::openMenu(chain, balance, anchorX, anchorY);
    }
    // Background opacity of the secondary background: 1 hovered, 0.05 hidden or unfunded, else 0.3.
    Q_INVOKABLE qreal backgroundOpacity(const QVariant &account, bool hideBalance) const;

    // After the row's first frame: the chart of the last 7 days, once for this model.
    Q_INVOKABLE void loadChart(const QVariant &chain);
    Q_INVOKABLE QCoro::QmlTask refreshBalance(const QVariant &chain);

private:
    QCoro::Task<> chartTask(ChainDataStructPtr chain);
    bool m_isHovered = false;
    bool m_chartRequested = false;
    QList<PriceChartDataStructPtr> m_chartPoints;
};

// The sort menu: five keys ("Portfolio value" only while a wallet is unlocked).
class HomeAssetsFilterModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(int hoveredItem READ hoveredItem WRITE setHoveredItem NOTIFY changed)

public:
    Q_INVOKABLE explicit HomeAssetsFilterModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    // { number, label, key } of the items shown, top to bottom.
    QVariantList items() const;
    int hoveredItem() const { return m_hoveredItem; }
    void setHoveredItem(int item);
    // Stores the key (no notification, nothing persisted) and asks the home to rebuild.
    Q_INVOKABLE void choose(const QString &key);

signals:
    void chosen();

private:
    int m_hoveredItem = 0;
};

// The per-asset menu: Send, Receive and Copy Address for one asset.
class HomeAssetTokenOptionsModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(int hoveredItem READ hoveredItem WRITE setHoveredItem NOTIFY changed)

public:
    Q_INVOKABLE explicit HomeAssetTokenOptionsModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    int hoveredItem() const { return m_hoveredItem; }
    void setHoveredItem(int item);

    // `balance` is undefined when the row has no account. The desktop dialogs open above 767.
    Q_INVOKABLE QCoro::QmlTask send(const QVariant &chain, const QVariant &balance, qreal windowWidth);
    Q_INVOKABLE QCoro::QmlTask receive(const QVariant &chain, qreal windowWidth);
    // Copies the wallet's address for the asset; answers whether one was copied.
    Q_INVOKABLE bool copyAddress(const QVariant &chain);

    QCoro::Task<> sendTask(ChainDataStructPtr chain, std::optional<double> balance, qreal windowWidth);
    QCoro::Task<> receiveTask(ChainDataStructPtr chain, qreal windowWidth);

private:
    int m_hoveredItem = 0;
};
