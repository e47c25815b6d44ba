#pragma once
// Market figures of the offered coins (price, 24-hour change, volume, market capitalisation) and
// price charts, from the market-data API.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/price_chart_data_struct.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

class CVAppState;

namespace pelko::services {

// A failed price or chart refresh; the text is for the user and the log (no address, no key).
class PriceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The lower-case currency code prices are asked in: the current wallet's default fiat, or the
// app's default while no wallet exists, USD when neither is set ("try" for the Turkish lira).
QString requestCurrency(const CVAppState &state);

// Writes fiatRate, percent24h, volume24 and marketCap into the records, in place. A coin the
// answer lacks or gives unusable figures for keeps its old figures while the others update; the
// operation then fails once, after every usable figure is written. The MAYA token is not asked
// for: it is priced at 40 USDT with no change, volume or market capitalisation. Nobody is notified.
QCoro::Task<> getFiatPrice(CVAppState *state, QList<ChainDataStructPtr> chains);

// The chart points of a coin over the last `days` days, in the order given. The MAYA token gets
// two points at its current rate, `days` apart, without a request.
QCoro::Task<QList<PriceChartDataStructPtr>> getPriceChartData(CVAppState *state, ChainDataStruct chain, int days);

// Points the market-data calls at the deployment's host and lets the Load page price the chains
// of the application's state.
void installMarketData(const QString &host);

} // namespace pelko::services
