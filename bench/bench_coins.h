#pragma once
// The benchmarks' 20-coin list: the offered coins, padded with renamed copies so every list has
// the same length whatever the app offers.

#include "coin_fixtures.h"

#include <memory>

namespace benchcoins {

inline QList<ChainDataStructPtr> twentyCoins()
{
    QList<ChainDataStructPtr> coins = offeredCoins();
    for (int i = 0; coins.size() < 20; ++i) {
        auto extra = std::make_shared<ChainDataStruct>(*coins[i]);
        extra->setName(extra->name() + QStringLiteral(" (bridged)"));
        coins.append(extra);
    }
    return coins;
}

} // namespace benchcoins
