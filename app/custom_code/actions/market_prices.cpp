/*
 * Asks the market-data API for coin figures and chart points and lets only plausible numbers
 * through. getFiatPrice matches the answer to the given chain records by indexer id and writes
 * into them, while getPriceChartData builds new points and leaves the chain alone. Both ask in the
 * currency that requestCurrency picks, and both work out the Maya token without the API.
 * installMarketData sets the host for these calls and the hook through which prices are refreshed.
 */
#include "custom_code/actions/market_prices.h"

#include "app_state.h"
#include "backend/api_requests/api_manager.h"
#include "corvane/custom_functions/lookups.h"
#include "managers/app_helpers.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <cmath>
#include <optional>

namespace pelko::services {

namespace {

const QString kLoadFailed = QStringLiteral("Failed to load price data");
// Far more coins and points than the service ever sends; anything larger is not a real answer.
constexpr qsizetype kMaxMarkets = 10000;
constexpr qsizetype kMaxChartPoints = 200000;
// No figure of a real market comes near this.
constexpr double kMaxFigure = 1e20;
// Chart times from 1970 up to 2200 are dates; others are unknown.
constexpr double kMaxChartMillis = 7258118400000.0;

// A figure as the answer gives it: a JSON number or a number in a text.
std::optional<double> figure(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number) || std::abs(number) > kMaxFigure)
        return std::nullopt;
    return number;
}

struct MarketFigures
{
    double price, percent24h, volume24, marketCap;
};

// All four figures or none, so that one answer does not leave a new price beside an old volume.
std::optional<MarketFigures> marketFigures(const QJsonObject &market)
{
    const auto price = figure(market.value(QStringLiteral("current_price")));
    const auto change = figure(market.value(QStringLiteral("price_change_percentage_24h")));
    const auto volume = figure(market.value(QStringLiteral("total_volume")));
    const auto cap = figure(market.value(QStringLiteral("market_cap")));
    // A fall of 100 percent already brings a price to zero, so a change below -100 cannot be real.
    if (!price || !change || !volume || !cap || *price < 0 || *volume < 0 || *cap < 0 || *change < -100)
        return std::nullopt;
    return MarketFigures{*price, *change, *volume, *cap};
}

} // namespace

QString requestCurrency(const CVAppState &state)
{
    const Fiats fiat = !state.wallets().isEmpty() ? state.currentWallet()->settings()->defaultFiat()
                                                  : state.defaultCurrencyFiat().value_or(Fiats::USD);
    for (const auto &currency : state.allCurrencies()) {
        if (currency && currency->fiatAbbreviatureEnum() == fiat && !currency->currencyAbbreviature().isEmpty())
            return currency->currencyAbbreviature().toLower();
    }
    // Reached when no listed currency carries a code for the fiat. The enumerator's name then
    // serves as the code, so USD is sent as "usd"; TRYY is spelled out because its name differs
    // from the code "try".
    return fiat == Fiats::TRYY ? QStringLiteral("try") : enumName(fiat).toLower();
}

QCoro::Task<> getFiatPrice(CVAppState *state, QList<ChainDataStructPtr> chains)
{
    // The state may be destroyed while the answer is awaited, and guard is then null. Everything
    // read through the raw pointer is read before that wait; the chain records are kept alive by
    // the list's shared pointers.
    QPointer<CVAppState> guard(state);
    QStringList ids;
    for (const auto &chain : chains) {
        if (chain && chain->id() != Chains::Maya)
            ids << chain->indexerID();
    }
    auto request = GetPricesCall::call(state->priceApiKey(), ids.join(u','), requestCurrency(*state));
    const ApiCallResponse answer = co_await std::move(request);
    if (!answer.succeeded())
        throw PriceError(kLoadFailed.toStdString());
    if (!answer.jsonBody || !answer.jsonBody->isArray() || answer.jsonBody->toArray().size() > kMaxMarkets)
        throw PriceError("The price data is malformed");

    // The first market object of each id.
    QHash<QString, QJsonObject> markets;
    // An item that is not an object turns into an empty one, has no id and is passed over.
    for (const QJsonValue item : answer.jsonBody->toArray()) {
        const QJsonObject market = item.toObject();
        const QString id = market.value(QStringLiteral("id")).toString();
        if (!id.isEmpty() && !markets.contains(id))
            markets.insert(id, market);
    }

    // Each coin on its own: one without usable figures keeps its old ones, the others update.
    QString failure;
    for (const auto &chain : chains) {
        if (!chain || chain->id() == Chains::Maya)
            continue;
        const auto market = markets.constFind(chain->indexerID());
        if (market == markets.cend()) {
            qDebug().noquote() << "No price data for" << chain->indexerID();
            if (failure.isEmpty())
                failure = QStringLiteral("No price data for ") + chain->indexerID();
            continue;
        }
        const auto figures = marketFigures(*market);
        if (!figures) {
            qDebug().noquote() << "Invalid price data for" << chain->indexerID();
            if (failure.isEmpty())
                failure = QStringLiteral("Invalid double");
            continue;
        }
        chain->setFiatRate(figures->price);
        chain->setPercent24h(figures->percent24h);
        chain->setVolume24(figures->volume24);
        chain->setMarketCap(figures->marketCap);
    }

    if (!guard)
        co_return;
    // The MAYA token has no market of its own: 40 USDT.
    if (const auto maya = getSupportedChainfromId(Chains::Maya, guard->supportedChains())) {
        // Comes after the loop so that a USDT rate just written is used; if USDT got no new one,
        // its old rate serves. A rate of 0.92 gives Maya 36.8.
        const auto usdt = getSupportedChainfromId(Chains::USDT, guard->supportedChains());
        if (usdt && usdt->hasFiatRate()) {
            maya->setFiatRate(40 * usdt->fiatRate());
            maya->setPercent24h(0.0);
            maya->setVolume24(0.0);
            maya->setMarketCap(0.0);
        } else if (failure.isEmpty()) {
            failure = QStringLiteral("MAYA has no price without USDT");
        }
    }
    if (!failure.isEmpty())
        throw PriceError(failure.toStdString());
}

QCoro::Task<QList<PriceChartDataStructPtr>> getPriceChartData(CVAppState *state, ChainDataStruct chain, int days)
{
    if (chain.id() == Chains::Maya) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Widened before multiplying: 30 days are 2592000000 ms, more than a 32-bit int holds.
        const qint64 span = qint64(days) * 24 * 3600 * 1000;
        co_return QList<PriceChartDataStructPtr>{std::make_shared<PriceChartDataStruct>(chain.fiatRate(), now - span),
                                                 std::make_shared<PriceChartDataStruct>(chain.fiatRate(), now)};
    }
    auto request = GetChartDataCall::call(state->priceApiKey(), chain.indexerID(), requestCurrency(*state), days);
    const ApiCallResponse answer = co_await std::move(request);
    if (!answer.succeeded())
        throw PriceError(kLoadFailed.toStdString());
    // A missing body, a body that is no object and one without "prices" all end up as a value that
    // is not an array, and the check below refuses them together.
    const QJsonValue prices = answer.jsonBody ? answer.jsonBody->toObject().value(QStringLiteral("prices")) : QJsonValue();
    if (!prices.isArray() || prices.toArray().size() > kMaxChartPoints)
        throw PriceError("The price chart data is malformed");

    QList<PriceChartDataStructPtr> points;
    for (const QJsonValue item : prices.toArray()) {
        const QJsonArray pair = item.toArray();
        // QJsonArray::at gives an undefined value past the end, so the pair may be read before its
        // size is checked.
        const QJsonValue time = pair.at(0);
        const double millis = time.toDouble(-1);
        const auto price = figure(pair.at(1));
        // One malformed pair refuses the whole chart, while a date out of range below only drops
        // its point. The price may be a text, the time may not: [1700000000000, "42.5"] is a
        // point, ["1700000000000", 42.5] is an error.
        if (pair.size() != 2 || !time.isDouble() || millis != std::floor(millis) || !price || *price < 0)
            throw PriceError("The price chart data is malformed");
        if (millis < 0 || millis > kMaxChartMillis)
            continue; // an unknown date has no place on a time axis
        points << std::make_shared<PriceChartDataStruct>(*price, qint64(millis));
    }
    co_return points;
}

void installMarketData(const QString &host)
{
    CoinDataGroup::setHost(host);
    // The state is looked up when the hook runs, not when it is installed.
    WalletServiceHooks::current().getFiatPrice = [](QList<ChainDataStructPtr> chains) -> QCoro::Task<> {
        auto prices = getFiatPrice(CVAppState::instance(), std::move(chains));
        co_await std::move(prices);
    };
}

} // namespace pelko::services
