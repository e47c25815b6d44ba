#pragma once
// The coin picker: a titled panel with a search field, the "Balance" sort header while unlocked
// and the list of coin rows. The list is filtered and sorted here, so a rebuild after any state
// change keeps the search text and the sort direction.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "corvane/components/header_models.h"
#include "corvane/components/record_handles.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>

Q_DECLARE_METATYPE(QList<ChainDataStructPtr>)

// The coins the picker lists: while unlocked the caller's list ordered by the wallet's balances
// (stable, ascending or descending), while locked the caller's order; then the coins whose name or
// abbreviation the query matches (case-insensitive pattern; an invalid one matches nothing).
QList<ChainDataStructPtr> pickerCoins(const QList<ChainDataStructPtr> &chains, bool unlocked, bool ascending,
                                      const WalletStructPtr &wallet, const QString &query);

// Rows of the picker: the coin and, while unlocked, its account in the current wallet.
class CoinListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by SelectCoinModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ChainRole = Qt::UserRole + 1, AccountRole, RowKeyRole };
    explicit CoinListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_coins.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_coins.size()); }
    ChainDataStructPtr coinAt(int row) const { return m_coins.value(row); }
    const QList<ChainDataStructPtr> &coins() const { return m_coins; }

    // Same coins in the same order: the rows are refreshed in place (the list keeps its scroll
    // position); otherwise the list is replaced. Rows show copies taken now, so a balance or rate
    // changed in place reaches the row texts on the next rebuild.
    void setRows(QList<ChainDataStructPtr> coins, QList<AccountStructPtr> accounts);

signals:
    void countChanged();

private:
    QList<ChainDataStructPtr> m_coins;
    QList<ChainDataStructPtr> m_shownCoins;
    QList<AccountStructPtr> m_shownAccounts;
};

class SelectCoinModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY changed)
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(CoinListModel *coins READ coins CONSTANT)
    Q_PROPERTY(bool isUnlocked READ isUnlocked NOTIFY changed)
    // The arrow glyph of the balance header.
    Q_PROPERTY(int sortGlyph READ sortGlyph NOTIFY changed)

public:
    Q_INVOKABLE explicit SelectCoinModel(QObject *parent = nullptr);

    using SelectFn = std::function<QCoro::Task<>(ChainDataStructPtr)>;
    using CloseFn = std::function<QCoro::Task<>()>;

    bool sortAscending() const { return m_sortAscending; }
    TopBarModel *topBarModel() const { return m_topBarModel.data(); }
    SearchBarModel *searchBarModel() const { return m_searchBarModel.data(); }
    CoinListModel *coins() const { return m_coins; }
    bool isUnlocked() const;
    int sortGlyph() const { return m_sortAscending ? 0xE90C : 0xE90B; }
    QString query() const;

    // The caller's parameters. From QML `chains` is the handle of a QList<ChainDataStructPtr>.
    void setChains(QList<ChainDataStructPtr> chains);
    Q_INVOKABLE void setChainsHandle(const QVariant &chains);
    void setOnSelect(SelectFn fn) { m_onSelect = std::move(fn); }
    void setOnClose(CloseFn fn) { m_onClose = std::move(fn); }

    void initState(QObject *context) override;
    void dispose() override;

    // The balance header's tap: flips the direction and rebuilds.
    Q_INVOKABLE void flipSort();
    // A row's tap: runs onSelect with that coin. The picker changes nothing else.
    Q_INVOKABLE void select(int row);
    // The header's back button.
    Q_INVOKABLE void close();
    // Recomputes the rows from the chains, the application state and the search text.
    Q_INVOKABLE void rebuild();

signals:
    void embeddedChanged();
    // For QML callers; C++ owners set onSelect/onClose.
    void coinSelected(const QVariant &chain);
    void closeRequested();

private:
    bool m_sortAscending = false;
    QPointer<TopBarModel> m_topBarModel;
    QPointer<SearchBarModel> m_searchBarModel;
    CoinListModel *m_coins;
    QList<ChainDataStructPtr> m_chains;
    SelectFn m_onSelect;
    CloseFn m_onClose;
};

// The picker inside a centred desktop dialog card; the picker's state lives as long as the dialog.
class SelectCoinDesktopModel : public CorvaneFrameModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SelectCoinModel *selectCoinModel READ selectCoinModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit SelectCoinDesktopModel(QObject *parent = nullptr) : CorvaneFrameModel(parent) {}
    SelectCoinModel *selectCoinModel() const { return inner<SelectCoinModel>(); }

protected:
    CorvaneModel *createInner(QObject *context) override { return createModel<SelectCoinModel>(context, this); }
};
