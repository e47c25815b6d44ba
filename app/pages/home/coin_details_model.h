#pragma once
// The coin details of both layouts: one coin's balance, price, chart over a chosen period,
// favourite star, actions and movements. The phone page (CoinDetailsModel) and the desktop page
// (CoinDetailsDesktopModel) share one base that holds the coin, its account, the chart and the
// texts; each adds its own loads, refresh and roads to send, receive and swap.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/price_chart_data_struct.h"
#include "backend/schema/structs/transaction_struct.h"
#include "corvane/components/button_models.h"
#include "corvane/components/nav_models.h"
#include "corvane/model/corvane_model.h"
#include "custom_code/actions/swap_service.h"
#include "pages/home/coin_transaction_item_model.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QAbstractListModel>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

// The movements listed, keyed by position and count as the pages key their rows: the same count
// keeps every row (its view and model) and hands it the transaction now at its place; another
// count builds the rows anew.
class CoinTransactionRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by a coin-details model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, TransactionRole };
    explicit CoinTransactionRows(QString keyPrefix, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_keyPrefix(std::move(keyPrefix))
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<TransactionStructPtr> &transactions() const { return m_rows; }
    void setTransactions(QList<TransactionStructPtr> rows);

signals:
    void countChanged();

private:
    QString m_keyPrefix;
    QList<TransactionStructPtr> m_rows;
};

class CoinDetailsPageModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the coin-details models")
    Q_PROPERTY(bool hasChain READ hasChain NOTIFY changed)
    Q_PROPERTY(QVariant chain READ chainHandle NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(bool hasWallets READ hasWallets NOTIFY changed)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    Q_PROPERTY(bool hasSwap READ hasSwap NOTIFY changed)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed)
    Q_PROPERTY(int selectedPeriod READ selectedPeriod NOTIFY changed)
    Q_PROPERTY(bool showFiat READ showFiat NOTIFY changed)
    Q_PROPERTY(bool backHovered READ backHovered WRITE setBackHovered NOTIFY changed)
    Q_PROPERTY(bool favoriteHovered READ favoriteHovered WRITE setFavoriteHovered NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString largeBalanceText READ largeBalanceText NOTIFY changed)
    Q_PROPERTY(QString smallBalanceText READ smallBalanceText NOTIFY changed)
    Q_PROPERTY(QString priceLabel READ priceLabel NOTIFY changed)
    Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
    Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
    Q_PROPERTY(bool changePositive READ changePositive NOTIFY changed)
    Q_PROPERTY(int chartPointCount READ chartPointCount NOTIFY changed)
    Q_PROPERTY(QVariantList chartSeries READ chartSeries NOTIFY changed)
    Q_PROPERTY(QString highestText READ highestText NOTIFY changed)
    Q_PROPERTY(QString lowestText READ lowestText NOTIFY changed)
    Q_PROPERTY(QString earliestText READ earliestText NOTIFY changed)
    Q_PROPERTY(QString latestText READ latestText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(CoinTransactionRows *rows READ rows CONSTANT)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel1 READ pinkBtnWTextModel1 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel2 READ pinkBtnWTextModel2 NOTIFY embeddedChanged)
    Q_PROPERTY(PinkBtnWTextModel *pinkBtnWTextModel3 READ pinkBtnWTextModel3 NOTIFY embeddedChanged)

public:
    CoinDetailsPageModel(bool desktop, const QString &rowKeyPrefix, QObject *parent);

    bool hasChain() const { return m_chain != nullptr; }
    QVariant chainHandle() const;
    bool hasAccount() const { return m_account != nullptr; }
    bool hasWallets() const;
    bool isUnlocked() const;
    bool hasSwap() const { return m_chain && !m_chain->swapProviders().isEmpty(); }
    bool isFavorite() const;
    int selectedPeriod() const { return m_selectedPeriod; }
    bool showFiat() const { return m_showFiat; }
    bool backHovered() const { return m_backHovered; }
    void setBackHovered(bool hovered);
    bool favoriteHovered() const { return m_favoriteHovered; }
    void setFavoriteHovered(bool hovered);
    int pageTopMargin() const;
    QString title() const;
    QString largeBalanceText() const { return m_showFiat ? fiatValueText() : coinAmountText(); }
    QString smallBalanceText() const { return m_showFiat ? coinAmountText() : fiatValueText(); }
    QString coinAmountText() const;
    QString fiatValueText() const;
    QString priceLabel() const;
    QString priceText() const;
    QString changeText() const;
    bool changePositive() const;
    int chartPointCount() const { return int(m_chartPoints.size()); }
    QVariantList chartSeries() const;
    QString highestText() const;
    QString lowestText() const;
    QString earliestText() const;
    QString latestText() const;
    QString emptyText() const;
    CoinTransactionRows *rows() const { return m_rows; }
    PinkBtnWTextModel *pinkBtnWTextModel1() const { return m_buttons.value(0); }
    PinkBtnWTextModel *pinkBtnWTextModel2() const { return m_buttons.value(1); }
    PinkBtnWTextModel *pinkBtnWTextModel3() const { return m_buttons.value(2); }
    ChainDataStructPtr coin() const { return m_chain; }
    AccountStructPtr account() const { return m_account; }

    // After the first frame: takes the coin handed over (going back when there is none), loads,
    // then the history.
    Q_INVOKABLE QCoro::QmlTask start();
    // A period chip: 0 "24H", 1 "1W", 2 "1M", 3 "1Y".
    Q_INVOKABLE QCoro::QmlTask choosePeriod(int period);
    Q_INVOKABLE void toggleFiat();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void back();
    Q_INVOKABLE virtual QCoro::QmlTask send() = 0;
    Q_INVOKABLE virtual QCoro::QmlTask receive() = 0;
    Q_INVOKABLE virtual void swap() = 0;
    // Recomputes the movements listed, then refreshes.
    Q_INVOKABLE void rebuild();

    QCoro::Task<> startTask();
    QCoro::Task<> choosePeriodTask(int period);

    void initState(QObject *context) override;
    void dispose() override;

    // Days asked of the chart for a period: 1, 7, 30, 365; 7 for anything else.
    static int daysOf(int period);

signals:
    void embeddedChanged();

protected:
    // Prices, the balance and the chart, in each layout's order. A failure of one is logged and
    // leaves its figures as they were; the others still load.
    QCoro::Task<> update(ChainDataStructPtr chain);
    static QCoro::Task<> loadPrices();
    // The balance of the coin's account, then `done`; a failed read keeps the balance.
    static QCoro::Task<> loadBalance(ChainDataStructPtr chain, pelko::services::AsyncCallback done);
    // The history of the coin's account, then `done` (also after a failed request).
    QCoro::Task<> loadHistory(Chains chain, pelko::services::AsyncCallback done);
    // Only the answer of the latest chart request is applied.
    QCoro::Task<> loadChart(ChainDataStructPtr chain);
    // The account on the coin's chain in the current wallet (none without one).
    AccountStructPtr walletAccount() const;
    // What the layout does once the coin and the account are known.
    virtual QCoro::Task<> afterStart() = 0;
    // The movements the layout lists now.
    virtual QList<TransactionStructPtr> listed() const = 0;
    // Whether update() refreshes the balance.
    virtual bool refreshesBalance() const = 0;

    const bool m_desktop;
    ChainDataStructPtr m_chain;
    AccountStructPtr m_account;

private:
    int m_selectedPeriod = 1;
    QList<PriceChartDataStructPtr> m_chartPoints;
    pelko::services::RequestSequence m_charts;
    bool m_showFiat = false;
    bool m_historyFailed = false; // the last history read failed: the list says so, never "none"
    bool m_backHovered = false;
    bool m_favoriteHovered = false;
    CoinTransactionRows *m_rows;
    QList<PinkBtnWTextModel *> m_buttons;
};

// The phone page.
class CoinDetailsModel : public CoinDetailsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool showAllTransactions READ showAllTransactions NOTIFY changed)
    Q_PROPERTY(bool isLoadingHistory READ isLoadingHistory NOTIFY changed)
    Q_PROPERTY(bool historyBusy READ historyBusy NOTIFY changed)
    Q_PROPERTY(bool showsTodayRow READ showsTodayRow NOTIFY changed)
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit CoinDetailsModel(QObject *parent = nullptr)
        : CoinDetailsPageModel(false, QStringLiteral("Keyhv1_"), parent)
    {
    }
    bool showAllTransactions() const { return m_showAllTransactions; }
    bool isLoadingHistory() const { return m_isLoadingHistory; }
    bool historyBusy() const;
    // 3 or more of the account's transactions today.
    bool showsTodayRow() const { return todayCount() >= 3; }
    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }

    QCoro::QmlTask send() override;
    QCoro::QmlTask receive() override;
    void swap() override;
    // The pull: prices, balance and chart, then the history unless one loads.
    Q_INVOKABLE QCoro::QmlTask pullRefresh();
    QCoro::Task<> pullRefreshTask();

    void initState(QObject *context) override;
    void dispose() override;

protected:
    QCoro::Task<> afterStart() override;
    QList<TransactionStructPtr> listed() const override;
    bool refreshesBalance() const override { return m_account != nullptr; }

private:
    int todayCount() const;
    QCoro::Task<> loadOwnHistory();
    void historyLoaded();
    // Hands the coin over as the home rows do and pushes the phone page.
    void openWithCoin(const QString &route);
    bool m_showAllTransactions = false;
    bool m_isLoadingHistory = false;
    QPointer<BottomNavModel> m_bottomNavModel;
};

// The desktop page.
class CoinDetailsDesktopModel : public CoinDetailsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY changed)
    Q_PROPERTY(bool refreshBusy READ refreshBusy NOTIFY changed)
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel READ connectOrWalletInfoModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit CoinDetailsDesktopModel(QObject *parent = nullptr)
        : CoinDetailsPageModel(true, QStringLiteral("Keylbk_"), parent)
    {
    }
    bool isRefreshing() const { return m_isRefreshing; }
    // The refresh icon shows the busy animation while any balance or history load runs.
    bool refreshBusy() const;
    SideMenuModel *sideMenuModel() const { return m_sideMenuModel.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel() const { return m_connectModel.data(); }

    // The circle: the send dialog whose back button closes it.
    QCoro::QmlTask send() override;
    // The rest of the Send control: the send dialog whose back button returns to its asset list;
    // nothing without a wallet, as the disabled circle.
    Q_INVOKABLE QCoro::QmlTask sendFromCaption();
    QCoro::QmlTask receive() override;
    void swap() override;
    // The refresh icon: prices and, while unlocked, the balance and the history; not the chart.
    Q_INVOKABLE QCoro::QmlTask refreshBalance();
    QCoro::Task<> refreshBalanceTask();

    void initState(QObject *context) override;
    void dispose() override;

protected:
    QCoro::Task<> afterStart() override;
    QList<TransactionStructPtr> listed() const override;
    bool refreshesBalance() const override;

private:
    QCoro::Task<> openSend(bool closeOnBack);
    bool m_isRefreshing = false;
    QPointer<SideMenuModel> m_sideMenuModel;
    QPointer<ConnectOrWalletInfoModel> m_connectModel;
};
