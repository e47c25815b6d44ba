/*
 * Turns the application state into the asset list and the money and percent texts of the home
 * screens. The list goes through three steps: offeredChains() narrows the supported chains,
 * sortChainsBy() orders them, and listedAssets() then applies the selection and the search.
 * Amounts end in moneyText() and changes in changeText(), with a dash put in front of them where a
 * rate or percentage is missing. Nothing is stored here: a call reads the state it is given and
 * computes afresh.
 */
#include "pages/home/home_assets.h"

#include "app_state.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/components/coin_rows.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"

#include <QSet>

namespace home {

QList<ChainDataStructPtr> offeredChains(const CVAppState &state, bool hideZeroValues)
{
    // Ids are gathered once, so the loop below does one set lookup per chain instead of walking
    // the accounts again. The set stays empty while the switch is off and is then not consulted.
    QSet<int> funded;
    if (hideZeroValues) {
        for (const auto &account : state.currentWallet()->accounts())
            if (account && account->chain() && account->balance() > 0)
                funded.insert(int(*account->chain()));
    }
    QList<ChainDataStructPtr> chains;
    for (const auto &chain : state.supportedChains()) {
        // Users of the list dereference the id without a test, as HomePageModel::rebuild() does
        // for its row keys, so a chain without one must not get past here.
        if (!chain || !chain->id())
            continue;
        if (hideZeroValues && !funded.contains(int(*chain->id())))
            continue;
        chains.append(chain);
    }
    return chains;
}

namespace {
bool matches(const ChainDataStructPtr &chain, const QString &query)
{
    return returnMatch(query, chain->name(), chain->abbreviation());
}
} // namespace

QList<ChainDataStructPtr> listedAssets(const CVAppState &state, bool hideZeroValues, const QString &query)
{
    QList<ChainDataStructPtr> chains = offeredChains(state, hideZeroValues);
    // While locked, the sort receives a null wallet in place of the current one.
    const WalletStructPtr wallet = state.isUnlocked() ? state.currentWallet() : nullptr;
    const QList<ChainDataStructPtr> ordered = sortChainsBy(state.assetSortKey(), chains, wallet, state.favoriteTokens());
    QList<ChainDataStructPtr> listed;
    for (const auto &chain : ordered)
        if (chain->isSelected() && matches(chain, query))
            listed.append(chain);
    return listed;
}

bool anyAssetMatches(const CVAppState &state, bool hideZeroValues, const QString &query)
{
    const auto chains = offeredChains(state, hideZeroValues);
    // Selection is not tested here, unlike in listedAssets(): a matching chain that is not
    // selected gives true although the list stays empty.
    return std::any_of(chains.begin(), chains.end(), [&](const auto &c) { return matches(c, query); });
}

AccountStructPtr shownAccount(const CVAppState &state, const ChainDataStructPtr &chain)
{
    if (!state.isUnlocked() || !chain || !chain->id())
        return nullptr;
    return getAccountFromCurrentWallet(*chain->id(), state.currentWallet());
}

QString fiatCode(const CVAppState &state)
{
    // The enumerator is spelled TRYY, so its name cannot serve as the shown code; the others show
    // their enumerator name.
    const Fiats fiat = walletFiatCurrency(state);
    return fiat == Fiats::TRYY ? QStringLiteral("TRY") : enumName(fiat);
}

QString moneyText(double value, const QString &symbol)
{
    // A failed rounding counts as 0. Negative zero compares equal to 0, so the test below catches
    // it and stores a plain 0.
    double rounded = roundToDecimal(value, 2).value_or(0);
    if (rounded == 0)
        rounded = 0; // no "-0"
    return corvane::formatNumber(rounded, corvane::FormatType::decimal, corvane::DecimalType::automatic, symbol);
}

namespace {
const QString kUnknown = QStringLiteral("-");
} // namespace

QString priceText(const ChainDataStruct &chain, const QString &symbol)
{
    return chain.hasFiatRate() ? moneyText(chain.fiatRate(), symbol) : kUnknown;
}

QString valueText(double balance, const ChainDataStruct &chain, const QString &symbol)
{
    // A zero balance passes this test even without a rate, and the product below is then shown as
    // an amount.
    if (balance != 0 && !chain.hasFiatRate())
        return kUnknown;
    return moneyText(balance * chain.fiatRate(), symbol);
}

QString changeText(const ChainDataStruct &chain, bool desktop)
{
    return chain.hasPercent24h() ? changeText(chain.percent24h(), desktop) : kUnknown;
}

bool totalKnown(const CVAppState &state)
{
    for (const auto &account : state.currentWallet()->accounts()) {
        if (!account || !account->chain() || account->balance() == 0)
            continue;
        // An account whose chain the lookup does not find leaves the total known; a found chain
        // without a rate ends the search with false.
        const auto chain = getSupportedChainfromId(*account->chain(), state.supportedChains());
        if (chain && !chain->hasFiatRate())
            return false;
    }
    return true;
}

QString totalText(const CVAppState &state, bool desktop)
{
    // Masking is decided first, so a hidden total looks the same whether it is known, unknown or
    // zero.
    if (state.hideBalance())
        return desktop ? QStringLiteral("*****") : QStringLiteral("******");
    const QString symbol = fiatCurrencySymbol(walletFiatCurrency(state));
    // Desktop: a wallet without an alias is no loaded wallet, whatever total is left over.
    if (desktop && state.currentWallet()->alias().isEmpty())
        return moneyText(0, symbol);
    if (!totalKnown(state))
        return kUnknown;
    return moneyText(state.fiatTotal(), symbol);
}

bool changeIsPositive(double percent24h, bool desktop)
{
    if (percent24h == 0)
        percent24h = 0; // -0 counts as 0
    return desktop ? percent24h >= 0 : percent24h > 0;
}

QString changeText(double percent24h, bool desktop)
{
    if (percent24h == 0)
        percent24h = 0; // no "-0.0%"
    // A fall gets no prefix because the number text brings its own minus: -1.2 starts from an
    // empty string, 2.5 from "+".
    return (changeIsPositive(percent24h, desktop) ? QStringLiteral("+") : QString())
        + cv::standardNumberText(percent24h) + QStringLiteral("%");
}

} // namespace home
