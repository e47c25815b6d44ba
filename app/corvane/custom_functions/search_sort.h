#pragma once
// Search, sorting and short display texts of the lists and the user circle.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/wallet_struct.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/values/color.h"

#include <QList>
#include <QString>
#include <QStringList>

// The pattern is a case-insensitive regular expression tested against "first#second####", both
// sides with accented letters folded (é -> e). An invalid pattern, or one that exceeds the
// matcher's limits, is simply no match.
bool returnMatch(const QString &pattern, const QString &first, const QString &second);
// The 62-character accent folding used by returnMatch.
QString foldAccents(const QString &text);
// True when every query word begins some word of the text (parentheses ignored, any case).
bool showSearchResult(const QString &query, const QString &text);
// Case-sensitive search; throws HelperError for an invalid pattern.
bool regexHasMatch(const QString &pattern, const QString &text);
bool stringContains(const QString &text, const QString &part);
QString joinStringList(const QStringList &texts);
QStringList stringToList(const QString &text);

// Sorts in place, stably, by "Market Cap", "24 H Volume", "Name", "Portfolio Value" or
// "24 Change" and returns the list; any other key returns a new list with the favourites first
// and leaves the given one unchanged. Without a wallet, or for a chain the wallet has no account
// on, the portfolio value counts as 0.
QList<ChainDataStructPtr> sortChainsBy(const QString &key, QList<ChainDataStructPtr> &chains,
                                       const WalletStructPtr &wallet, const QList<Chains> &favourites);
// Stable in-place sort by the balance of each entry's account (no account counts as 0).
QList<ChainDataStructPtr> &sortTokensByBalance(QList<ChainDataStructPtr> &chains, bool ascending,
                                               const QList<AccountStructPtr> &accounts);
// "AL" for "alpha", "MS" for "Main Savings"; empty words are skipped.
QString getTwoInitials(const QString &name);
// One colour chosen at random; throws HelperError for an empty list.
CVColor getRandomColor(const QList<CVColor> &colors);
// From now on getRandomColor draws from a generator with this seed, so that pictures repeat from
// run to run (the screenshot tool's comparisons); the system's generator otherwise.
void seedRandomColors(quint32 seed);
// "Never", "45 seconds", "1 minute", "2 minutes".
QString formatSeconds(qint64 seconds);
