#pragma once
// Amounts: conversion between token units and base units (the chain's or a swap provider's
// factor), reading typed amounts, rounding, and fiat values of balances and swap fees.

#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/swap_fees_struct.h"
#include "corvane/custom_functions/helper_error.h"

#include <QList>
#include <QString>

#include <optional>

// toUnit: the exact decimal value of the amount (its standard number text) times the factor,
// truncated toward zero, as an integer text ("29000000" for 0.29 with 1e8). toToken: amount /
// factor in the standard number text. Throws HelperError("Unknown chain") when the asset has no
// entry; toUnit of a non-finite amount or factor throws HelperError.
QString normalizeAmount(Chains asset, NormalizeAction action, const QList<ChainDataStructPtr> &chains, double amount);
// As normalizeAmount with the chain's factor for the provider; throws "No provider data found".
QString normalizeAmountSwap(Chains asset, NormalizeAction action, SwapProviders provider,
                            const QList<ChainDataStructPtr> &chains, double amount);

// The core of toUnit: amount × factor exactly, truncated toward zero.
QString multiplyToWholeUnits(double amount, double factor);
// The same from a typed decimal text, so no digit of a long amount is lost to a double
// ("1.123456789012345678" ETH to wei). Throws HelperError for text that is not a finite decimal.
QString decimalTextToWholeUnits(const QString &amountText, double factor);
// Why an amount to send (token units, decimal text) moves nothing: "The amount must be greater
// than 0" for 0, "The amount must be at least <one base unit> <abbreviation>" for an amount below
// one base unit of an asset with this factor; "" otherwise and for a text that is no amount.
// `typedAboveZero`: the amount came from a fiat figure above 0, so a 0 here is below one unit.
QString minimumAmountWarning(const QString &amountText, double factor, const QString &abbreviation,
                             bool typedAboveZero = false);

// True when the text is a usable amount: a decimal with optional sign and exponent (blanks
// around allowed), "NaN" or "Infinity"; false for "" and ".".
bool checkDoubleInput(const QString &text);
// The double the text spells; throws HelperError for any other text.
double parseDoubleInput(const QString &text);

double multiply(double a, double b);
double divide(double a, double b);
// round(value × 10^decimals) / 10^decimals, halves away from zero.
std::optional<double> roundToDecimal(std::optional<double> value, int decimals);
double bpsToTokenAmount(double bps, double amount);
double getPercentageDifference(double a, double b);
// "+50.0 (25.0%)" for prices 200 … 250; throws HelperError for an empty list.
QString getPriceDifferenceFormattedString(const QList<double> &prices);
qint64 getIntListMaxOrMin(const QList<qint64> &values, bool min);
double getDoubleListMaxOrMin(const QList<double> &values, bool min);

// The account's balance in token units as exact decimal text: its base units over the chain's
// power-of-ten factor. A record without base units (stored before they were kept) or a chain with
// another factor gives the display figure's digits, never above the figure shown (the balance
// rounded at 5 decimals), cut toward zero at the chain's decimals. "0" without an account.
QString exactBalance(const AccountStruct *account, const ChainDataStruct &chain);
// False when the account holds no base units although the chain counts in them (a record stored
// before balances kept them, or one never read): it is to be read again before a shortcut or an
// amount check weighs it. True without an account.
bool balanceIsExact(const AccountStruct *account, const ChainDataStruct &chain);
// What can be spent, as a screen states it: the exact balance cut toward zero at 5 decimals
// (fewer for an asset that has fewer), as the 100 % shortcut writes it. Never above the balance:
// 1999.999999 ADA is "1999.99999", not 2000.
QString spendableAmount(const AccountStruct *account, const ChainDataStruct &chain);
// Its worth at `rate`, cut toward zero at 2 decimals, as the 100 % shortcut writes it in fiat; ""
// for a rate that is negative or not finite.
QString spendableFiat(const AccountStruct *account, const ChainDataStruct &chain, double rate);
// Whether the balance holds the amount (token units, decimal text), compared exactly.
bool balanceCovers(const AccountStruct *account, const ChainDataStruct &chain, const QString &amount);

double addBalanceToFiat(const QList<ChainDataStructPtr> &chains, const QList<AccountStructPtr> &accounts);
double getUSDCFiatValue(const QList<ChainDataStructPtr> &chains);
double calculateFeesInFiat(const ChainDataStruct &inputChain, const ChainDataStruct &outputChain, const SwapFeesStruct &fees,
                           SwapProviders provider, const ChainDataStructPtr &ethereumChain,
                           const QList<ChainDataStructPtr> &chains, double inputAmount);
