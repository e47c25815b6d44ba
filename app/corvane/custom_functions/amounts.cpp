/*
 * Converts amounts between token and base units and derives balances, price changes and swap fees
 * from them. Conversion to base units reads both numbers as exact decimals, multiplies their
 * digits and cuts the fraction; the way back is a plain double division. The balance functions
 * build on exactBalance, which prefers stored base units over the rounded double and leaves the
 * text arithmetic to amounttext. Fiat sums and fees are computed in doubles. Missing chains,
 * providers and unreadable numbers are mostly reported by throwing HelperError.
 */
#include "corvane/custom_functions/amounts.h"

#include "corvane/custom_functions/amount_text.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/values/number_text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A finite decimal as sign, digits (no leading zeros) and a power of ten.
struct Decimal
{
    bool negative = false;
    std::string digits; // empty for zero
    // The value is digits × 10^exponent: "1.25" is held as "125" and -2.
    int exponent = 0;
};

std::string multiplyDigits(const std::string &a, const std::string &b);

// Reads a finite decimal text ("-1.25", "1e-7", "5.", ".5", "1E+21") exactly.
std::optional<Decimal> decimalOfText(const QString &input)
{
    const std::string text = input.trimmed().toStdString();
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        d.negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    int exponent = 0;
    bool point = false, any = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
            // Each digit after the point is kept and paid for with one power of ten, so nothing is
            // rounded.
            if (point)
                --exponent;
        } else {
            return std::nullopt;
        }
    }
    // Refuses texts without a digit, such as "", "-" and ".".
    if (!any)
        return std::nullopt;
    if (i < text.size()) {
        const std::string exp = text.substr(i + 1);
        size_t used = 0;
        // Checked before std::stol, which would skip leading blanks and so accept "1e 5".
        if (exp.empty() || exp.find_first_not_of("+-0123456789") != std::string::npos)
            return std::nullopt;
        try {
            const long e = std::stol(exp, &used);
            // "1e1-2" passes the character test, but stol stops after the 1, which used reveals.
            // The range limits how many zeros wholeUnits may have to append.
            if (used != exp.size() || e > 100000 || e < -100000)
                return std::nullopt;
            exponent += int(e);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    // Zero ends up with no digits at all, which the product and the sign handling rely on.
    const size_t first = digits.find_first_not_of('0');
    d.digits = first == std::string::npos ? std::string() : digits.substr(first);
    d.exponent = exponent;
    return d;
}

// The value must be finite: other values have no decimal text, and the result is dereferenced
// untested. Callers check this first.
Decimal decimalOf(double value)
{
    return *decimalOfText(cv::standardNumberText(value));
}

// Multiplies the digits, adds the exponents, then appends zeros or drops digits. For 0.29 and 1e8
// read as "100000000.0": "29" × "1000000000" with exponent -2 - 1 = -3, so three digits go and
// "29000000" remains.
QString wholeUnits(const Decimal &a, const Decimal &f)
{
    const std::string product = multiplyDigits(a.digits, f.digits);
    const int exponent = a.exponent + f.exponent;
    std::string whole;
    if (exponent >= 0)
        whole = product.empty() ? std::string() : product + std::string(size_t(exponent), '0');
    else if (int(product.size()) > -exponent)
        whole = product.substr(0, product.size() - size_t(-exponent));
    // Covers zero and products below one unit, and returns before the sign is added, so "-0"
    // cannot appear.
    if (whole.empty())
        return QStringLiteral("0");
    return QString::fromStdString(((a.negative != f.negative) ? "-" : "") + whole);
}

// Long multiplication from the last digits, carrying at once so that each slot ends as one digit.
// Two factors never need more slots than their lengths together: "12" × "34" fills 0408, returned
// as "408". An empty factor gives an empty product.
std::string multiplyDigits(const std::string &a, const std::string &b)
{
    std::vector<int> out(a.size() + b.size(), 0);
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;) {
            out[i + j + 1] += (a[i] - '0') * (b[j] - '0');
            out[i + j] += out[i + j + 1] / 10;
            out[i + j + 1] %= 10;
        }
    std::string s;
    for (int v : out)
        s += char('0' + v);
    const size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? std::string() : s.substr(first);
}

ChainDataStructPtr chainOrThrow(Chains asset, const QList<ChainDataStructPtr> &chains)
{
    auto chain = getSupportedChainfromId(asset, chains);
    if (!chain)
        throw HelperError(QStringLiteral("Unknown chain"));
    return chain;
}

// Only toUnit takes the exact path; any other action divides as doubles.
QString convert(NormalizeAction action, double factor, double amount)
{
    if (action == NormalizeAction::toUnit)
        return multiplyToWholeUnits(amount, factor);
    return cv::standardNumberText(amount / factor);
}

Chains idOf(const ChainDataStruct &chain)
{
    if (!chain.id())
        throw HelperError(QStringLiteral("Chain id is not set"));
    return *chain.id();
}

} // namespace

QString multiplyToWholeUnits(double amount, double factor)
{
    // The product is tested too, since two finite numbers can overflow together, as 1e300 and 1e10
    // do.
    if (!std::isfinite(amount) || !std::isfinite(factor) || !std::isfinite(amount * factor))
        throw HelperError(QStringLiteral("Amount is not a finite number"));
    return wholeUnits(decimalOf(amount), decimalOf(factor));
}

QString decimalTextToWholeUnits(const QString &amountText, double factor)
{
    // The amount goes from text to digits directly; only the factor passes through a double.
    const auto amount = decimalOfText(amountText);
    if (!amount || !std::isfinite(factor))
        throw HelperError(QStringLiteral("Invalid amount: ") + amountText);
    return wholeUnits(*amount, decimalOf(factor));
}

QString minimumAmountWarning(const QString &amountText, double factor, const QString &abbreviation,
                             bool typedAboveZero)
{
    if (!amounttext::isAmount(amountText))
        return {};
    // A zero that came from a fiat figure above 0 falls through to the message naming the smallest
    // unit.
    if (amounttext::isZero(amountText) && !typedAboveZero)
        return QStringLiteral("The amount must be greater than 0");
    // Testing the factor first keeps decimalTextToWholeUnits from throwing on one that is not
    // finite.
    if (!std::isfinite(factor) || factor < 1 || decimalTextToWholeUnits(amountText, factor) != QLatin1String("0"))
        return {};
    // One base unit: 1 / factor, exact for the usual powers of ten.
    const QString whole = amounttext::fromDouble(factor);
    // A 1 followed by zeros alone. For 1e8 the text has nine characters, so 9 - 2 = 7 zeros and a
    // 1 follow "0.", free of any rounding in 1 / factor.
    const bool powerOfTen = whole.startsWith(QLatin1Char('1')) && whole.count(QLatin1Char('0')) == whole.size() - 1;
    QString unit = amounttext::fromDouble(1 / factor);
    if (powerOfTen)
        unit = whole.size() == 1 ? whole : QStringLiteral("0.") + QString(whole.size() - 2, QLatin1Char('0')) + QLatin1Char('1');
    return QStringLiteral("The amount must be at least ") + unit + QLatin1Char(' ') + abbreviation;
}

QString normalizeAmount(Chains asset, NormalizeAction action, const QList<ChainDataStructPtr> &chains, double amount)
{
    const auto chain = chainOrThrow(asset, chains);
    return convert(action, chain->conversion(), amount);
}

QString normalizeAmountSwap(Chains asset, NormalizeAction action, SwapProviders provider,
                            const QList<ChainDataStructPtr> &chains, double amount)
{
    const auto chain = chainOrThrow(asset, chains);
    // The first entry for the provider wins, and its factor replaces the chain's own.
    for (const auto &entry : chain->swapProviders())
        if (entry->swapProvider() == provider)
            return convert(action, double(entry->conversion()), amount);
    throw HelperError(QStringLiteral("No provider data found"));
}

bool checkDoubleInput(const QString &text)
{
    // Uses the same parser as parseDoubleInput, so true here means that call will not throw.
    return cv::parseNumberText(text).has_value();
}

double parseDoubleInput(const QString &text)
{
    const auto value = cv::parseNumberText(text);
    if (!value)
        throw HelperError(QStringLiteral("Invalid double: ") + text);
    return *value;
}

double multiply(double a, double b)
{
    return a * b;
}

double divide(double a, double b)
{
    return a / b;
}

std::optional<double> roundToDecimal(std::optional<double> value, int decimals)
{
    if (!value)
        return std::nullopt;
    const double scale = std::pow(10.0, decimals);
    return std::round(*value * scale) / scale;
}

double bpsToTokenAmount(double bps, double amount)
{
    return bps / 10000 * amount;
}

// Measures against the smaller value, so 100 and 125 give 25 in either order. NaN skips max and
// min, whose result would then depend on argument order.
double getPercentageDifference(double a, double b)
{
    double larger = b, smaller = b;
    if (!std::isnan(a) && !std::isnan(b)) {
        larger = std::max(a, b);
        smaller = std::min(a, b);
    }
    return (larger - smaller) / smaller * 100;
}

QString getPriceDifferenceFormattedString(const QList<double> &prices)
{
    if (prices.isEmpty())
        throw HelperError(QStringLiteral("No prices"));
    const double first = prices.first();
    const double change = prices.last() - first;
    // Only a rise needs a sign added, as a fall brings its own minus; the percentage is absolute.
    // Prices 200 and 150 give "-50.0 (25.0%)".
    const QString sign = change > 0 ? QStringLiteral("+") : QString();
    double percent = std::fabs(change / first * 100);
    if (percent == 0)
        percent = 0.0;
    return sign + cv::standardNumberText(*roundToDecimal(change, 2)) + QStringLiteral(" (")
        + cv::standardNumberText(*roundToDecimal(percent, 2)) + QStringLiteral("%)");
}

qint64 getIntListMaxOrMin(const QList<qint64> &values, bool min)
{
    if (values.isEmpty())
        throw HelperError(QStringLiteral("No element"));
    return min ? *std::min_element(values.begin(), values.end()) : *std::max_element(values.begin(), values.end());
}

double getDoubleListMaxOrMin(const QList<double> &values, bool min)
{
    if (values.isEmpty())
        throw HelperError(QStringLiteral("No element"));
    // Starting from an element, not from 0, gives the right maximum for a list of negative values.
    double result = values.first();
    for (double v : values)
        result = min ? std::min(result, v) : std::max(result, v);
    return result;
}

QString exactBalance(const AccountStruct *account, const ChainDataStruct &chain)
{
    if (!account)
        return QStringLiteral("0");
    const std::optional<int> decimals = amounttext::decimalsOfFactor(chain.conversion());
    const std::optional<QString> baseUnits = account->balanceBaseUnits();
    if (decimals && baseUnits)
        return amounttext::fromBaseUnits(*baseUnits, *decimals);
    // Until the balance is read again its double is all there is, and it may lie above what the
    // chain holds: no more than the figure the screens show of it (5 decimals) is taken.
    const QString digits = amounttext::fromDouble(account->balance());
    // fromDouble gives "" for a negative or non-finite balance, which then counts as nothing held.
    if (digits.isEmpty())
        return QStringLiteral("0");
    const QString shown = amounttext::fromDouble(roundToDecimal(account->balance(), 5).value_or(0));
    // Rounding can go up, so the lower text is taken: 1.234567 shows as 1.23457 and is kept, while
    // 1.234561 is lowered to 1.23456.
    const QString held = amounttext::compare(shown, digits) < 0 ? shown : digits;
    return amounttext::shareOf(held, 100, decimals.value_or(-1));
}

bool balanceIsExact(const AccountStruct *account, const ChainDataStruct &chain)
{
    // A factor that is no power of ten counts as exact because exactBalance would use the double
    // anyway, with or without base units.
    return !account || !amounttext::decimalsOfFactor(chain.conversion()) || account->balanceBaseUnits();
}

QString spendableAmount(const AccountStruct *account, const ChainDataStruct &chain)
{
    const std::optional<int> decimals = amounttext::decimalsOfFactor(chain.conversion());
    // Taking 100 percent through shareOf serves purely to cut the digits, where rounding could
    // exceed the balance.
    return amounttext::shareOf(exactBalance(account, chain), 100, decimals ? std::min(*decimals, 5) : 5);
}

QString spendableFiat(const AccountStruct *account, const ChainDataStruct &chain, double rate)
{
    // Values the whole balance, not the five-decimal figure from spendableAmount, so the cut
    // happens once, in fiat.
    return amounttext::times(exactBalance(account, chain), rate, 2);
}

bool balanceCovers(const AccountStruct *account, const ChainDataStruct &chain, const QString &amount)
{
    // compare reads a text that is no amount as 0, so such a text counts as covered; its form has
    // to be checked separately.
    return amounttext::compare(exactBalance(account, chain), amount) >= 0;
}

double addBalanceToFiat(const QList<ChainDataStructPtr> &chains, const QList<AccountStructPtr> &accounts)
{
    double sum = 0;
    for (const auto &account : accounts) {
        // Accounts without a chain, or whose chain is not in the list, add nothing and raise no
        // error.
        if (!account->chain())
            continue;
        if (const auto chain = getSupportedChainfromId(*account->chain(), chains))
            sum += account->balance() * chain->fiatRate();
    }
    return sum;
}

double getUSDCFiatValue(const QList<ChainDataStructPtr> &chains)
{
    const auto usdc = getSupportedChainfromId(Chains::USDC, chains);
    if (!usdc)
        throw HelperError(QStringLiteral("No USDC entry"));
    return usdc->fiatRate();
}

// Which fees count and in whose units depends on the provider. For Uniswap the network fee is in
// Ethereum units and the provider fee in the input chain's, both converted with the provider's
// factor. Otherwise outbound and affiliate fees are in the output chain's units and use that
// chain's own factor. Each part is multiplied by its own chain's fiat rate before adding.
double calculateFeesInFiat(const ChainDataStruct &inputChain, const ChainDataStruct &outputChain, const SwapFeesStruct &fees,
                           SwapProviders provider, const ChainDataStructPtr &ethereumChain,
                           const QList<ChainDataStructPtr> &chains, double inputAmount)
{
    if (provider == SwapProviders::Uniswap) {
        if (!ethereumChain)
            throw HelperError(QStringLiteral("No Ethereum entry"));
        const double network = parseDoubleInput(
            normalizeAmountSwap(Chains::Ethereum, NormalizeAction::toToken, provider, chains, fees.networkFee()));
        const double providerFee = parseDoubleInput(
            normalizeAmountSwap(idOf(inputChain), NormalizeAction::toToken, provider, chains, fees.providerFee()));
        return network * ethereumChain->fiatRate() + providerFee * inputChain.fiatRate();
    }
    // Slippage is a share of the input's worth: 50 basis points on 2 coins at a rate of 1000 come
    // to 10.
    const double slippage = parseDoubleInput(fees.slippageBps()) / 10000 * inputAmount * inputChain.fiatRate();
    const Chains output = idOf(outputChain);
    const double outbound =
        parseDoubleInput(normalizeAmount(output, NormalizeAction::toToken, chains, fees.outbound())) * outputChain.fiatRate();
    const double affiliate =
        parseDoubleInput(normalizeAmount(output, NormalizeAction::toToken, chains, fees.affiliate())) * outputChain.fiatRate();
    return slippage + outbound + affiliate;
}
