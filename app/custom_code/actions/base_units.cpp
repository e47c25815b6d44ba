#include "custom_code/actions/base_units.h"

#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/lookups.h"

#include <QByteArray>

#include <cmath>

namespace pelko::services {

namespace {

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
    const QString digits = text.trimmed();
    bool ok = !digits.isEmpty() && digits.size() <= 100;
    for (const QChar c : digits)
        ok = ok && c >= u'0' && c <= u'9';
    if (!ok)
        throw HelperError(QStringLiteral("The balance is not a whole number of base units"));
    // Leading zeros would make the text octal to the parser.
    return chainlib::parseInteger(digits.toStdString());
}

} // namespace pelko::services
