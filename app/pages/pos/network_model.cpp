/*
 * Creates the filter page's three embedded models and keeps a network choice with one dependent
 * coin choice.
 */
#include "pages/pos/network_model.h"

void NetworkModel::initState(QObject *context)
{
    m_topBar = createModel<TopBarModel>(context, this);
    m_searchBar = createModel<SearchBarModel>(context, this);
    m_bottomNav = createModel<BottomNavModel>(context, this);
    // The embedded models are announced after all three exist, so a view reads no half-built set.
    emit embeddedChanged();
}

void NetworkModel::dispose()
{
    for (CorvaneModel *m : {static_cast<CorvaneModel *>(m_topBar.data()), static_cast<CorvaneModel *>(m_searchBar.data()),
                            static_cast<CorvaneModel *>(m_bottomNav.data())})
        if (m)
            m->disposeModel();
}

void NetworkModel::tapNetwork(int index)
{
    // Valid tiles are 0 to 18. An empty choice equals no index, so the first tap passes.
    if (index < 0 || index >= kEntries || m_network == index)
        return;
    m_network = index;
    m_coin.reset();
    refresh();
}

void NetworkModel::tapCoin(int index)
{
    if (index < 0 || index >= kEntries || !m_network)
        return;
    if (m_coin == index)
        m_coin.reset();
    else
        m_coin = index;
    refresh();
}

void NetworkModel::resetFilters()
{
    m_network.reset();
    m_coin.reset();
    refresh();
}
