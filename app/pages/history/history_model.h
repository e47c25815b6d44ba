#pragma once
// The history screens: the phone page (TransactionsModel) and the desktop page
// (TransactionsDesktopModel) over one base that filters and groups the wallet's transactions and
// keeps the day groups, so a rebuild only reads them. The list is flat (a heading row, then the
// day's transactions) and shown by a ListView, which creates delegates for the visible rows only.

#include "backend/schema/structs/transaction_struct.h"
#include "backend/schema/structs/transactions_filter_struct.h"
#include "corvane/components/nav_models.h"
#include "corvane/custom_functions/transaction_history.h"
#include "corvane/model/corvane_model.h"
#include "custom_code/actions/refresh_support.h"
#include "pages/wallets/entry/wallet_entry_models.h"

#include <QAbstractListModel>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>



// The listed rows: each day's heading, then its transactions, newest day first.
class HistoryRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by a history model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, DayRole, TransactionRole, RowKeyRole, IsFirstRole, IsLastRole, FirstDayRole, CategoryRole };
    enum Kind { Heading = 0, Transaction = 1 };
    struct Entry
    {
        Kind kind;
        qsizetype group;
        TransactionStructPtr tx;
        bool isFirst = false;
        bool isLast = false;
        QString key;
    };
    explicit HistoryRows(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_entries.size()); }
    const QList<Entry> &entries() const { return m_entries; }

    // One pass over the held groups; no groups empties the list. The transactions in `notSent` are
    // payments the network proved gone (TransactionRowModel::kNotSent), those in `unknown` payments
    // whose outcome was not proven (kOutcomeUnknown), those in `failed` payments the network took
    // and failed (kFailedOnNetwork).
    void setGroups(const QList<TransactionDayGroup> *groups, QSet<const TransactionStruct *> notSent = {},
                   QSet<const TransactionStruct *> unknown = {}, QSet<const TransactionStruct *> failed = {});

signals:
    void countChanged();

private:
    QList<Entry> m_entries;
    const QList<TransactionDayGroup> *m_groups = nullptr;
    QSet<const TransactionStruct *> m_notSent;
    QSet<const TransactionStruct *> m_unknown;
    QSet<const TransactionStruct *> m_failed;
};

class TransactionsPageModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Base of the history models")
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    Q_PROPERTY(bool hasWallets READ hasWallets NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY changed)
    Q_PROPERTY(bool showsFilter READ showsFilter NOTIFY changed)
    Q_PROPERTY(int dayCount READ dayCount NOTIFY changed)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)
    Q_PROPERTY(HistoryRows *rows READ rows CONSTANT)

public:
    explicit TransactionsPageModel(bool desktop, QObject *parent = nullptr);

    bool isUnlocked() const;
    bool hasWallets() const;
    bool isLoading() const;
    // The line shown instead of an empty day list: the wallet's state, or that the history could
    // not be read (never "No transactions found" for a failure).
    QString emptyText() const;
    // Whether the page's last history refresh left chains unread.
    bool loadFailed() const { return m_loadFailed; }
    bool filterActive() const;
    virtual bool showsFilter() const = 0;
    // The days shown: none while locked.
    int dayCount() const { return isUnlocked() ? int(m_groups.size()) : 0; }
    int pageTopMargin() const;
    HistoryRows *rows() const { return m_rows; }

    const TransactionsFilterStructPtr &filter() const { return m_filter; }
    const QList<TransactionStructPtr> &transactions() const { return m_transactions; }
    const QList<QDateTime> &dates() const { return m_dates; }
    const QList<TransactionDayGroup> &groups() const { return m_groups; }
    // The headings of the shown days, titled by the clock now.
    QStringList dayTitles() const;

    // A day's heading: "Today" and "Yesterday" follow the clock at the time of the build.
    Q_INVOKABLE static QString dayTitle(const QDateTime &day);
    // The offered chain of a transaction, or none (a chain that is not offered).
    Q_INVOKABLE QVariant chainFor(const QVariant &transaction) const;

    // After the first frame: the stored filter, the stored transactions, then a history refresh
    // while unlocked and idle.
    Q_INVOKABLE QCoro::QmlTask start();
    QCoro::Task<> startTask();
    // The Filter button: the filter dialog; completes when it has closed.
    Q_INVOKABLE QCoro::QmlTask openFilter();
    QCoro::Task<> openFilterTask();

    // The filter dialog's apply step: the page filter takes copies of both lists, the list is
    // recomputed and the filter stored.
    void applyFilter(const QList<Chains> &tokens, const QList<TransactionCategories> &categories);
    void updateFilterStruct(const std::function<void(TransactionsFilterStruct &)> &change);
    // Filter and group the current wallet's transactions, with its payments the network proved gone
    // ("Not sent").
    void recompute();

    void initState(QObject *context) override;
    void dispose() override;

protected:
    // Runs the history refresh; a failure is logged, the stored rows stay and the page says so
    // while it lists nothing.
    QCoro::Task<> refreshHistory(pelko::services::AsyncCallback callback);
    virtual QCoro::Task<> loadCallback() = 0;
    const bool m_desktop;

private:
    void stateChanged();
    TransactionsFilterStructPtr m_filter;
    QList<TransactionStructPtr> m_transactions;
    QList<QDateTime> m_dates;
    QList<TransactionDayGroup> m_groups;
    HistoryRows *m_rows;
    bool m_shownUnlocked = false;
    bool m_loadFailed = false;
};

// The phone page.
class TransactionsModel : public TransactionsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)
    Q_PROPERTY(CorvaneDynamicModels *transactionItemModels READ transactionItemModels NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit TransactionsModel(QObject *parent = nullptr) : TransactionsPageModel(false, parent) {}
    BottomNavModel *bottomNavModel() const { return m_bottomNavModel.data(); }
    CorvaneDynamicModels *transactionItemModels() const { return m_rowModels.data(); }
    // Shown while unlocked or while no wallet exists.
    bool showsFilter() const override;

    // "Unlock to see transactions": the unlock sheet, then a history refresh.
    Q_INVOKABLE QCoro::QmlTask unlock();
    QCoro::Task<> unlockTask();
    // "Connect Wallet": the wallets sheet.
    Q_INVOKABLE QCoro::QmlTask connectWallet();
    QCoro::Task<> connectWalletTask();
    // The pull of the day list: a refresh while unlocked and idle.
    Q_INVOKABLE QCoro::QmlTask pullRefresh();
    QCoro::Task<> pullRefreshTask();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

protected:
    QCoro::Task<> loadCallback() override;

private:
    QPointer<BottomNavModel> m_bottomNavModel;
    QPointer<CorvaneDynamicModels> m_rowModels;
};

// The desktop page.
class TransactionsDesktopModel : public TransactionsPageModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(ConnectOrWalletInfoModel *connectOrWalletInfoModel READ connectOrWalletInfoModel NOTIFY embeddedChanged)
    Q_PROPERTY(CorvaneDynamicModels *txInListDesktopModels READ txInListDesktopModels NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit TransactionsDesktopModel(QObject *parent = nullptr) : TransactionsPageModel(true, parent) {}
    SideMenuModel *sideMenuModel() const { return m_sideMenuModel.data(); }
    ConnectOrWalletInfoModel *connectOrWalletInfoModel() const { return m_connectModel.data(); }
    CorvaneDynamicModels *txInListDesktopModels() const { return m_rowModels.data(); }
    // Shown whenever a wallet exists.
    bool showsFilter() const override { return hasWallets(); }

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

protected:
    QCoro::Task<> loadCallback() override;

private:
    QPointer<SideMenuModel> m_sideMenuModel;
    QPointer<ConnectOrWalletInfoModel> m_connectModel;
    QPointer<CorvaneDynamicModels> m_rowModels;
};
