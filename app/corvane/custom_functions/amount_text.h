#pragma once
// Amounts as decimal text. An amount the user typed, or one a shortcut or a fiat conversion
// wrote, travels between screens, routes and services in this form, so no digit is lost to a
// binary double; doubles serve only for comparisons with balances and for display.

#include <QString>
#include <QVariant>

#include <optional>

namespace amounttext {

// The rule of every amount field, applied to the whole text an edit would leave: a comma is the
// decimal point; digits and at most one point are kept as they are; any other text is refused
// whole (none), so the field stays as it was. "" is accepted.
std::optional<QString> acceptInput(const QString &text);

// Digits with at most one point and at least one digit ("0.5", "5.", ".5").
bool isAmount(const QString &text);

// The canonical form of an amount: no leading zeros before the point, no trailing zeros after
// it, no point without decimals ("007.50" -> "7.5", ".5" -> "0.5", "5." -> "5"). "" for a text
// that is no amount.
QString canonical(const QString &text);

// The exact decimal of a double's shortest text, in plain notation (1.5e-7 -> "0.00000015");
// "" for a value that is not finite or is negative.
QString fromDouble(double value);

// What a shortcut, a conversion or an opener writes into a field: the standard number text
// ("12.0"), in plain notation where that text would use an exponent.
QString fieldText(double value);
QString fieldText(const QString &amount);

// An amount handed over in a variant (a route or a view): decimal text as it is, a number as
// fieldText writes it; none for anything else (a negative or non-finite number included).
std::optional<QString> fromVariant(const QVariant &value);

// The standard number text of an amount, written from its digits: ".0" after a whole amount,
// exponent form below 0.000001 ("1.5e-7") and from 10^21 ("1e+21").
QString standardForm(const QString &amount);

// The amount rounded to `decimals` decimals, halves away from zero, in canonical form.
QString rounded(const QString &amount, int decimals);

// `percent` (0 to 100) of an amount, exactly, cut toward zero at `decimals` decimals (the asset's;
// a negative count keeps every digit of the share): never above the amount, and 100 gives the
// amount itself cut to the asset's decimals. "" for a text that is no amount.
QString shareOf(const QString &amount, int percent, int decimals);

// Base units (whole decimal digits) as an amount of an asset with `decimals` decimals, exactly, in
// canonical form ("99999999999999999", 18 -> "0.099999999999999999"). "" for any other text.
QString fromBaseUnits(const QString &baseUnits, int decimals);

// The amount times `factor` (read from its shortest text), exactly, cut toward zero at `decimals`
// decimals: a fiat value never above the true product. "" for a text that is no amount or a factor
// that is negative or not finite.
QString times(const QString &amount, double factor, int decimals);

// Exact comparison of two amounts: negative, 0 or positive as a is below, equal to or above b. A
// text that is no amount counts as 0.
int compare(const QString &a, const QString &b);

// The decimals of a power-of-ten unit factor (1e8 -> 8); none for any other factor.
std::optional<int> decimalsOfFactor(double factor);

// True for an amount whose value is 0 ("0", "0.000").
bool isZero(const QString &amount);

// The nearest double, for comparisons and display; 0 for a text that is no amount.
double toDouble(const QString &amount);

// A fiat amount in coin units: fiat / rate in exact decimal arithmetic (the rate read from its
// shortest text), rounded down to the asset's smallest unit (1 / factor; the decimals of 10^n for
// any other factor; 18 decimals for an unknown factor). "" for a text that is no amount or a rate
// that is not a positive finite number.
QString fiatToCoin(const QString &fiat, double rate, double factor);

} // namespace amounttext
