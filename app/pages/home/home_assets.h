#pragma once
// What both home screens compute from the application state: the listed assets in their order,
// and the texts of the total, the prices, the changes and the holdings.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <QColor>
#include <QList>
#include <QString>

class CVAppState;

namespace home {

// The assets listed: the offered chains (only those with a positive balance while hideZeroValues
// is set), ordered by the state's sort key (favourites first for the empty key), then those that
// match the search and are shown. A chain without an id is skipped; so is an account without one.
QList<ChainDataStructPtr> listedAssets(const CVAppState &state, bool hideZeroValues, const QString &query);
// The offered chains with an id, in offered order; only those the current wallet holds a positive
// balance of when fundedOnly is set.
QList<ChainDataStructPtr> offeredChains(const CVAppState &state, bool fundedOnly);
// Whether any asset of the same base list matches the search (the phone's divider).
bool anyAssetMatches(const CVAppState &state, bool hideZeroValues, const QString &query);
// The current wallet's account on the chain while unlocked; none while locked or without one.
AccountStructPtr shownAccount(const CVAppState &state, const ChainDataStructPtr &chain);

// The code shown beside totals and prices ("USD", "EUR", "TRY").
QString fiatCode(const CVAppState &state);
// A fiat amount rounded to 2 decimals with the currency's symbol: "$1,234.5", "€0".
QString moneyText(double value, const QString &symbol);
// The total: masked while hidden ("******" on the phone, "*****" on desktop), "-" while a held
// asset's price is unknown, else moneyText; on desktop 0 while the current wallet has no alias.
QString totalText(const CVAppState &state, bool desktop);
// A price or change never read is unknown and shows "-": a made-up 0 would read as a real price.
// A value is unknown only where a balance meets an unknown price (nothing is worth nothing).
QString priceText(const ChainDataStruct &chain, const QString &symbol);
QString valueText(double balance, const ChainDataStruct &chain, const QString &symbol);
QString changeText(const ChainDataStruct &chain, bool desktop);
// Whether the current wallet's total is known: no account with a balance lacks its price.
bool totalKnown(const CVAppState &state);
// The 24-hour change: the phone signs only a rise ("+2.5%", "0.0%", "-1.2%"), desktop also zero
// ("+0.0%"). The colour follows the same rule.
QString changeText(double percent24h, bool desktop);
bool changeIsPositive(double percent24h, bool desktop);

} // namespace home
