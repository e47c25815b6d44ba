/*
 * Does decimal arithmetic on amounts held as text, so that digits a binary double would drop
 * survive. Most functions test their text with isAmount; partsOf then splits it into trimmed
 * digits and join writes them back. Rounding, percentages and comparison work on those digit
 * strings, while rates, factors and base units go through big integers paired with a power of ten.
 * Doubles enter by their shortest text, through fromDouble. No state is kept between calls.
 */
#include "corvane/custom_functions/amount_text.h"

#include "corvane/values/number_text.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>

namespace amounttext {

namespace {

// An amount split at its point, zeros trimmed: whole part without leading zeros ("" for 0),
// decimals without trailing zeros.
struct Parts
{
    QString whole;
    QString decimals;
};

// Does not validate: callers run isAmount first or pass "", which gives two empty parts and so
// means 0. "007.50" becomes "7" and "5".
Parts partsOf(const QString &amount)
{
    const qsizetype point = amount.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? amount : amount.left(point);
    QString decimals = point < 0 ? QString() : amount.mid(point + 1);
    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == QLatin1Char('0'))
        ++lead;
    whole.remove(0, lead);
    qsizetype end = decimals.size();
    while (end > 0 && decimals.at(end - 1) == QLatin1Char('0'))
        --end;
    decimals.truncate(end);
    return {whole, decimals};
}

QString join(const Parts &p)
{
    const QString whole = p.whole.isEmpty() ? QStringLiteral("0") : p.whole;
    return p.decimals.isEmpty() ? whole : whole + QLatin1Char('.') + p.decimals;
}

// Adds one to a string of decimal digits; "" counts as 0. Returns the carry out of the first digit.
bool increment(QString &digits)
{
    // Stops at the last digit below 9: "199" becomes "200" without a carry, "99" becomes "00" with
    // one. An empty string hands the carry straight on.
    for (qsizetype i = digits.size(); i-- > 0;) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return false;
        }
        digits[i] = QLatin1Char('0');
    }
    return true;
}

} // namespace

std::optional<QString> acceptInput(const QString &text)
{
    QString out = text;
    // Done first so that commas fall under the one-point rule: "1,5" becomes "1.5", but "1,234.5"
    // is refused.
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    bool point = false;
    for (const QChar c : out) {
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    return out;
}

bool isAmount(const QString &text)
{
    // A comma fails the comparison because acceptInput has turned it into a point. "" and "." pass
    // acceptInput, hence their own tests.
    return !text.isEmpty() && text != QLatin1String(".") && acceptInput(text) == text;
}

QString canonical(const QString &text)
{
    return isAmount(text) ? join(partsOf(text)) : QString();
}

QString fromDouble(double value)
{
    if (!std::isfinite(value) || value < 0)
        return {};
    // Negative zero passes the test above; a minus sign in its text would make canonical return
    // "".
    const QString standard = cv::standardNumberText(value == 0 ? 0.0 : value);
    const qsizetype e = standard.indexOf(QLatin1Char('e'));
    if (e < 0)
        return canonical(standard);
    // d.ddde±n: the digits with the point moved n places.
    QString digits = standard.left(e);
    const int exponent = standard.mid(e + 1).toInt();
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const int wholeDigits = int(point < 0 ? digits.size() : point);
    digits.remove(QLatin1Char('.'));
    // Where the point falls, counted from the first digit. For 1.5e-7 it is 1 - 7 = -6, so six
    // zeros go between "0." and "15"; for 1.5e+21 it is 22, so twenty zeros follow "15".
    const int shifted = wholeDigits + exponent;
    if (shifted <= 0)
        return canonical(QStringLiteral("0.") + QString(-shifted, QLatin1Char('0')) + digits);
    if (shifted >= digits.size())
        return canonical(digits + QString(shifted - digits.size(), QLatin1Char('0')));
    return canonical(digits.left(shifted) + QLatin1Char('.') + digits.mid(shifted));
}

QString fieldText(double value)
{
    const QString standard = cv::standardNumberText(value);
    // Without an exponent the text is returned unchecked, so a negative number keeps its sign
    // here; fromVariant refuses it through isAmount.
    return standard.contains(QLatin1Char('e')) ? fromDouble(value) : standard;
}

QString fieldText(const QString &amount)
{
    const QString standard = standardForm(amount);
    return standard.contains(QLatin1Char('e')) ? canonical(amount) : standard;
}

std::optional<QString> fromVariant(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Int
        || value.typeId() == QMetaType::LongLong) {
        const QString text = fieldText(value.toDouble());
        return isAmount(text) ? std::optional(text) : std::nullopt;
    }
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    return isAmount(text) ? std::optional(text) : std::nullopt;
}

QString standardForm(const QString &amount)
{
    if (!isAmount(amount))
        return {};
    const Parts p = partsOf(amount);
    if (p.whole.isEmpty() && p.decimals.isEmpty())
        return QStringLiteral("0.0");
    // More than 21 whole digits means at least 10^21. The exponent comes from the whole part's
    // length, so trimming zeros off the mantissa leaves it right.
    if (p.whole.size() > 21) {
        QString significant = p.whole + p.decimals;
        const qsizetype exponent = p.whole.size() - 1;
        while (significant.endsWith(QLatin1Char('0')))
            significant.chop(1);
        const QString mantissa = significant.size() > 1 ? significant.left(1) + QLatin1Char('.') + significant.mid(1)
                                                        : significant;
        return mantissa + QStringLiteral("e+") + QString::number(exponent);
    }
    if (p.decimals.isEmpty())
        return p.whole + QStringLiteral(".0");
    if (p.whole.isEmpty()) {
        qsizetype zeros = 0;
        // Needs no bounds test: the decimals are not empty here, and partsOf left a last digit
        // other than 0.
        while (p.decimals.at(zeros) == QLatin1Char('0'))
            ++zeros;
        // 0.000001 has five zeros and stays plain; 0.00000015 has six, giving mantissa "1.5" and
        // exponent 6 + 1 = 7.
        if (zeros >= 6) {
            const QString significant = p.decimals.mid(zeros);
            const QString mantissa = significant.size() > 1
                                         ? significant.left(1) + QLatin1Char('.') + significant.mid(1)
                                         : significant;
            return mantissa + QStringLiteral("e-") + QString::number(zeros + 1);
        }
    }
    return join(p);
}

QString rounded(const QString &amount, int decimals)
{
    if (!isAmount(amount))
        return {};
    Parts p = partsOf(amount);
    if (p.decimals.size() <= decimals)
        return join(p);
    // The first dropped digit alone decides: 0.449 at one decimal looks at the second 4 and gives
    // 0.4. As an index, decimals must not be negative.
    const bool up = p.decimals.at(decimals) >= QLatin1Char('5');
    p.decimals.truncate(decimals);
    // 9.996 at two decimals: "99" turns to "00" and carries, "9" turns to "0" and carries, and the
    // prepended 1 makes "10". At zero decimals the empty string carries at once, so 2.5 gives 3.
    if (up && increment(p.decimals)) {
        QString whole = p.whole.isEmpty() ? QStringLiteral("0") : p.whole;
        if (increment(whole))
            whole.prepend(QLatin1Char('1'));
        p.whole = whole;
    }
    // Splitting once more trims zeros left by the rounding, as in "10.00".
    return join(partsOf(join(p)));
}

QString shareOf(const QString &amount, int percent, int decimals)
{
    if (!isAmount(amount))
        return {};
    percent = std::clamp(percent, 0, 100);
    const Parts p = partsOf(amount);
    // A whole percent adds at most two decimals: with those the share is exact.
    const int places = decimals < 0 ? int(p.decimals.size()) + 2 : decimals;
    // The amount in units of 10^-places, cut toward zero.
    QString digits = p.whole + p.decimals.left(places).leftJustified(places, QLatin1Char('0'));
    // × percent, then ÷ 100, digit by digit (long multiplication and division by small numbers).
    QString product;
    // The carry can reach 99, so what is left after the first digit may need two more places in
    // front.
    int carry = 0;
    for (qsizetype i = digits.size(); i-- > 0;) {
        const int d = (digits.at(i).unicode() - '0') * percent + carry;
        product.prepend(QChar(u'0' + d % 10));
        carry = d / 10;
    }
    for (; carry > 0; carry /= 10)
        product.prepend(QChar(u'0' + carry % 10));
    // The rest stays below 100, so each step yields a single digit. 50 percent of 1.25 at two
    // decimals: 125 × 50 = 6250, quotient "0062", result "0.62".
    QString quotient;
    int rest = 0;
    for (const QChar c : product) {
        rest = rest * 10 + (c.unicode() - '0');
        quotient.append(QChar(u'0' + rest / 100));
        rest %= 100;
    }
    if (quotient.size() <= places)
        quotient = QString(places - quotient.size() + 1, QLatin1Char('0')) + quotient;
    const qsizetype point = quotient.size() - places;
    return join(partsOf(places > 0 ? quotient.left(point) + QLatin1Char('.') + quotient.mid(point) : quotient));
}

std::optional<int> decimalsOfFactor(double factor)
{
    // The match is exact: 1 gives 0, 100000001 gives none, and so does a power above 10^30.
    for (int decimals = 0; decimals <= 30; ++decimals)
        if (factor == std::pow(10.0, decimals))
            return decimals;
    return std::nullopt;
}

bool isZero(const QString &amount)
{
    // Without this test "" would split into two empty parts and count as zero.
    if (!isAmount(amount))
        return false;
    const Parts p = partsOf(amount);
    return p.whole.isEmpty() && p.decimals.isEmpty();
}

double toDouble(const QString &amount)
{
    if (!isAmount(amount))
        return 0;
    return cv::parseNumberText(canonical(amount)).value_or(0);
}

namespace {

using BigInt = boost::multiprecision::cpp_int;

// n must not be negative, since the cast would make it a huge power; times compares the places
// before subtracting.
BigInt powerOfTen(int n)
{
    return boost::multiprecision::pow(BigInt(10), unsigned(n));
}

// Whole units of 10^-decimals written as an amount.
QString unitsText(const BigInt &units, int decimals)
{
    QString digits = QString::fromStdString(units.str());
    if (decimals <= 0)
        return canonical(digits);
    // Ensures a digit before the point: 15 units at 4 decimals become "00015", then "0.0015".
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals - digits.size() + 1, QLatin1Char('0')));
    return canonical(digits.left(digits.size() - decimals) + QLatin1Char('.') + digits.right(decimals));
}

// An amount as digits over a power of ten.
std::pair<BigInt, int> scaledAmount(const QString &amount)
{
    const Parts p = partsOf(amount);
    QString digits = p.whole + p.decimals;
    // Leading zeros would make the text octal to the parser: "0.011" is 11, never 9.
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    digits.remove(0, lead);
    return {digits.isEmpty() ? BigInt(0) : BigInt(digits.toStdString()), int(p.decimals.size())};
}

// A non-negative finite double as digits over a power of ten, from its shortest text.
std::optional<std::pair<BigInt, int>> scaled(double value)
{
    const QString text = fromDouble(value);
    if (text.isEmpty())
        return std::nullopt;
    return scaledAmount(text);
}

} // namespace

QString fiatToCoin(const QString &fiat, double rate, double factor)
{
    if (!isAmount(fiat) || !std::isfinite(rate) || rate <= 0)
        return {};
    // The smallest unit: 10^-decimals, with 10^decimals the first power of ten not below the factor;
    // an asset without a known factor gets the most decimals any asset has.
    const bool known = std::isfinite(factor) && factor >= 1;
    // The small subtraction keeps a logarithm that lands a hair above a whole number from gaining
    // a decimal. A factor of 1e8 gives 8, one of 150 gives 3.
    const int decimals = known ? int(std::ceil(std::log10(factor) - 1e-9)) : 18;
    if (decimals < 0 || decimals > 60)
        return {};
    const auto [fiatDigits, fd] = scaledAmount(fiat);
    const auto r = scaled(rate);
    if (!r || r->first == 0)
        return {};
    // coin × 10^decimals = fiatDigits / 10^fd ÷ (rateDigits / 10^rd) × 10^decimals, floored.
    BigInt numerator = fiatDigits * powerOfTen(r->second + decimals);
    // Each scale is multiplied in on the side where its power is not negative, so digits are lost
    // in one division only. Fiat 10 at rate 3 with factor 100: 1000 / 3 = 333, written "3.33".
    BigInt denominator = r->first * powerOfTen(fd);
    return unitsText(numerator / denominator, decimals);
}

QString fromBaseUnits(const QString &baseUnits, int decimals)
{
    if (baseUnits.isEmpty() || decimals < 0)
        return {};
    // scaledAmount does not validate, and isAmount would let a point through, so the digits are
    // checked here.
    for (const QChar c : baseUnits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return unitsText(scaledAmount(baseUnits).first, decimals);
}

QString times(const QString &amount, double factor, int decimals)
{
    const auto f = scaled(factor);
    if (!isAmount(amount) || !f || decimals < 0)
        return {};
    const auto [digits, places] = scaledAmount(amount);
    // 1.5 times 2.25 at two decimals: 15 × 225 = 3375 with three places, divided by 10 to 337,
    // written "3.37". A product with fewer places needs no cut.
    const BigInt product = digits * f->first;
    const int productPlaces = places + f->second;
    // Integer division cuts toward zero: the value is never above the true product.
    return productPlaces >= decimals ? unitsText(product / powerOfTen(productPlaces - decimals), decimals)
                                     : unitsText(product, productPlaces);
}

int compare(const QString &a, const QString &b)
{
    const Parts x = partsOf(isAmount(a) ? a : QString());
    const Parts y = partsOf(isAmount(b) ? b : QString());
    // With leading zeros gone, the longer whole part is the larger; at equal length, text order is
    // number order.
    if (x.whole.size() != y.whole.size())
        return x.whole.size() < y.whole.size() ? -1 : 1;
    if (const int whole = x.whole.compare(y.whole))
        return whole < 0 ? -1 : 1;
    // Zeros on the right bring both to one width: 0.5 against 0.45 compares "50" with "45".
    const qsizetype width = std::max(x.decimals.size(), y.decimals.size());
    const int decimals = x.decimals.leftJustified(width, QLatin1Char('0')).compare(y.decimals.leftJustified(width, QLatin1Char('0')));
    return decimals < 0 ? -1 : decimals > 0 ? 1 : 0;
}

} // namespace amounttext
