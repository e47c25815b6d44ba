#include "custom_code/actions/base_units.h"

#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pelko::services {

namespace {

// More digits than any balance a chain can hold.
constexpr qsizetype kMaxBaseUnitDigits = 100;

bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The decimal digits of a whole number written as digits or in the standard number text:
// "1999999999.0", "0.0", "1e+21", "1.5e+21". None for a sign, a fraction that is not zero, an
// exponent form that is no whole number, or more than kMaxBaseUnitDigits digits.
std::optional<QString> wholeDigits(const QString &text)
{
    // An answer of any length is read in bounded time: no balance is written longer than this.
    if (text.size() > 2 * kMaxBaseUnitDigits)
        return std::nullopt;
    qsizetype e = text.indexOf(u'e');
    if (e < 0)
        e = text.indexOf(u'E');
    const QStringView mantissa = e < 0 ? QStringView(text) : QStringView(text).left(e);
    long exponent = 0;
    if (e >= 0) {
        QStringView power = QStringView(text).mid(e + 1);
        const bool negative = power.startsWith(u'-');
        if (negative || power.startsWith(u'+'))
            power = power.mid(1);
        // A few digits bound the exponent long before it could overflow.
        if (power.isEmpty() || power.size() > 4 || !allDigits(power))
            return std::nullopt;
        exponent = power.toString().toLong();
        if (negative)
            exponent = -exponent;
    }
    const qsizetype point = mantissa.indexOf(u'.');
    const QStringView whole = point < 0 ? mantissa : mantissa.left(point);
    const QStringView fraction = point < 0 ? QStringView() : mantissa.mid(point + 1);
    if (whole.isEmpty() || !allDigits(whole) || (point >= 0 && (fraction.isEmpty() || !allDigits(fraction))))
        return std::nullopt;
    // The number is `digits` × 10^shift; it is whole when every digit below the point is 0.
    QString digits = whole.toString() + fraction.toString();
    long shift = exponent - long(fraction.size());
    if (shift < 0) {
        const qsizetype cut = digits.size() + shift;
        const QStringView dropped = QStringView(digits).mid(std::max<qsizetype>(cut, 0));
        if (dropped.count(u'0') != dropped.size())
            return std::nullopt;
        digits.truncate(std::max<qsizetype>(cut, 0));
        shift = 0;
    }
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0')
        ++first;
    if (first == digits.size())
        return QStringLiteral("0");
    digits.remove(0, first);
    if (digits.size() + shift > kMaxBaseUnitDigits)
        return std::nullopt;
    return digits + QString(shift, u'0');
}

// k when factor is exactly 10^k.
std::optional<unsigned> decimalsOf(double factor)
{
    const double k = std::round(std::log10(factor));
    if (k < 0 || k > 77)
        return std::nullopt;
    double power = 1;
    for (int i = 0; i < int(k); ++i)
        power *= 10;
    return power == factor ? std::optional<unsigned>(unsigned(k)) : std::nullopt;
}

} // namespace

double tokenAmount(const chainlib::BigInt &baseUnits, double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        throw HelperError(QStringLiteral("The chain has no conversion factor"));
    double amount;
    bool ok = true;
    if (const auto decimals = decimalsOf(factor))
        // Locale-independent and correctly rounded.
        amount = QByteArray::fromStdString(chainlib::fromBaseUnits(baseUnits, *decimals)).toDouble(&ok);
    else
        amount = baseUnits.convert_to<double>() / factor;
    if (!ok || !std::isfinite(amount))
        throw HelperError(QStringLiteral("Amount is not a finite number"));
    return amount;
}

double tokenAmount(const chainlib::BigInt &baseUnits, Chains chain, const QList<ChainDataStructPtr> &chains)
{
    const auto record = getSupportedChainfromId(chain, chains);
    if (!record)
        throw HelperError(QStringLiteral("Unknown chain"));
    return tokenAmount(baseUnits, record->conversion());
}

chainlib::BigInt parseBaseUnits(const QString &text)
{
    const std::optional<QString> digits = wholeDigits(text.trimmed());
    if (!digits)
        throw HelperError(QStringLiteral("The balance is not a whole number of base units"));
    // Leading zeros would make the text octal to the parser.
    return chainlib::parseInteger(digits->toStdString());
}

} // namespace pelko::services
