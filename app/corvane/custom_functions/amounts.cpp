#include "corvane/custom_functions/amounts.h"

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
    int exponent = 0;
};

// Reads the standard number text of a finite double exactly.
Decimal decimalOf(double value)
{
    const std::string text = cv::standardNumberText(value).toStdString();
    Decimal d;
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    int exponent = 0;
    const size_t e = text.find('e');
    const std::string mantissa = text.substr(i, e == std::string::npos ? std::string::npos : e - i);
    if (e != std::string::npos)
        exponent = std::stoi(text.substr(e + 1));
    const size_t point = mantissa.find('.');
    std::string digits = mantissa;
    if (point != std::string::npos) {
        digits = mantissa.substr(0, point) + mantissa.substr(point + 1);
        exponent -= int(mantissa.size() - point - 1);
    }
    const size_t first = digits.find_first_not_of('0');
    d.digits = first == std::string::npos ? std::string() : digits.substr(first);
    d.exponent = exponent;
    return d;
}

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
    if (!std::isfinite(amount) || !std::isfinite(factor) || !std::isfinite(amount * factor))
        throw HelperError(QStringLiteral("Amount is not a finite number"));
    const Decimal a = decimalOf(amount);
    const Decimal f = decimalOf(factor);
    const std::string product = multiplyDigits(a.digits, f.digits);
    const int exponent = a.exponent + f.exponent;
    std::string whole;
    if (exponent >= 0)
        whole = product.empty() ? std::string() : product + std::string(size_t(exponent), '0');
    else if (int(product.size()) > -exponent)
        whole = product.substr(0, product.size() - size_t(-exponent));
    if (whole.empty())
        return QStringLiteral("0");
    return QString::fromStdString(((a.negative != f.negative) ? "-" : "") + whole);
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
    for (const auto &entry : chain->swapProviders())
        if (entry->swapProvider() == provider)
            return convert(action, double(entry->conversion()), amount);
    throw HelperError(QStringLiteral("No provider data found"));
}

bool checkDoubleInput(const QString &text)
{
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
    double result = values.first();
    for (double v : values)
        result = min ? std::min(result, v) : std::max(result, v);
    return result;
}

double addBalanceToFiat(const QList<ChainDataStructPtr> &chains, const QList<AccountStructPtr> &accounts)
{
    double sum = 0;
    for (const auto &account : accounts) {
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
    const double slippage = parseDoubleInput(fees.slippageBps()) / 10000 * inputAmount * inputChain.fiatRate();
    const Chains output = idOf(outputChain);
    const double outbound =
        parseDoubleInput(normalizeAmount(output, NormalizeAction::toToken, chains, fees.outbound())) * outputChain.fiatRate();
    const double affiliate =
        parseDoubleInput(normalizeAmount(output, NormalizeAction::toToken, chains, fees.affiliate())) * outputChain.fiatRate();
    return slippage + outbound + affiliate;
}
