#pragma once
// The network filter page: a grid of network tiles and, once a tile is chosen, a list of coin rows
// of which one can be ticked. Nothing is loaded or stored; the choices end with the page.

#include "corvane/components/header_models.h"
#include "corvane/components/nav_models.h"
#include "corvane/components/search_bar_model.h"
#include "corvane/model/corvane_model.h"

#include <QPointer>

#include <optional>

class NetworkModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(TopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(SearchBarModel *searchBarModel READ searchBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(BottomNavModel *bottomNavModel READ bottomNavModel NOTIFY embeddedChanged)
    // -1 while nothing is chosen.
    Q_PROPERTY(int networkIndex READ networkIndex NOTIFY changed)
    Q_PROPERTY(int coinIndex READ coinIndex NOTIFY changed)
    Q_PROPERTY(int entryCount READ entryCount CONSTANT)

public:
    // The placeholder list behind both the grid and the coin list: only its length shows.
    static constexpr int kEntries = 19;

    Q_INVOKABLE explicit NetworkModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    TopBarModel *topBarModel() const { return m_topBar.data(); }
    SearchBarModel *searchBarModel() const { return m_searchBar.data(); }
    BottomNavModel *bottomNavModel() const { return m_bottomNav.data(); }

    std::optional<int> selectedNetworkIndex() const { return m_network; }
    std::optional<int> selectedCoinIndex() const { return m_coin; }
    int networkIndex() const { return m_network.value_or(-1); }
    int coinIndex() const { return m_coin.value_or(-1); }
    static int entryCount() { return kEntries; }

    // A tile other than the chosen one becomes the choice and clears the ticked row; the chosen
    // tile changes nothing.
    Q_INVOKABLE void tapNetwork(int index);
    // The ticked row unticks; any other row takes the tick.
    Q_INVOKABLE void tapCoin(int index);
    Q_INVOKABLE void resetFilters();

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<TopBarModel> m_topBar;
    QPointer<SearchBarModel> m_searchBar;
    QPointer<BottomNavModel> m_bottomNav;
    std::optional<int> m_network;
    std::optional<int> m_coin;
};

// One coin row of the network page; it holds nothing.
class NetItemModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")

public:
    Q_INVOKABLE explicit NetItemModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
};
