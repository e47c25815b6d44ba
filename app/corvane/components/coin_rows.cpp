/*
 * Builds the texts of a coin row. The row models resolve the handles they get from the views into
 * chain or account records, then pass plain values to the coinrows functions, which do the
 * rounding and fallbacks. Fiat values also take their currency from the application state at the
 * time of the call.
 */
#include "coin_rows.h"

#include "app_state.h"
#include "corvane/components/record_handles.h"
#include "corvane/custom_functions/amounts.h"
#include "corvane/util/corvane_util.h"
#include "corvane/values/number_text.h"

namespace coinrows {

QString abbreviationText(const ChainDataStruct &chain)
{
    const QString a = chain.abbreviation();
    return a.isEmpty() ? QStringLiteral("BNB") : a;
}

QString nameText(const ChainDataStruct &chain)
{
    const QString n = chain.name();
    return n.isEmpty() ? QStringLiteral("Binance") : n;
}

QString balanceText(double balance)
{
    // 0.123456 becomes 0.12346. When rounding gives no result, the text shows zero.
    double r = roundToDecimal(balance, 5).value_or(0);
    if (r == 0)
        r = 0; // a tiny negative rounds to -0, shown as 0.0
    return cv::standardNumberText(r);
}

QString valueText(double fiatRate, double balance, const QString &currencySymbol)
{
    // The product is rounded, not its factors: a rate of 0.5 and a balance of 0.00003 give
    // 0.000015, which becomes 0.00002.
    double r = roundToDecimal(fiatRate * balance, 5).value_or(0);
    // Negative zero compares equal to zero, so this assignment drops its sign before formatting.
    if (r == 0)
        r = 0;
    return corvane::formatNumber(r, corvane::FormatType::decimal, corvane::DecimalType::periodDecimal,
                                 currencySymbol);
}

} // namespace coinrows

QString fiatCurrencySymbol(std::optional<Fiats> currency)
{
    if (!currency)
        return QStringLiteral("$");
    switch (*currency) {
    case Fiats::USD: return QStringLiteral("$");
    case Fiats::EUR: return QStringLiteral("€");
    case Fiats::JPY: return QStringLiteral("¥");
    case Fiats::GBP: return QStringLiteral("£");
    case Fiats::AUD: return QStringLiteral("A$");
    case Fiats::CAD: return QStringLiteral("CA$");
    // Symbols made of a bare currency code end in a space, which separates them from the digits
    // that follow.
    case Fiats::CHF: return QStringLiteral("CHF ");
    case Fiats::CNY: return QStringLiteral("CN¥");
    case Fiats::SEK: return QStringLiteral("SEK ");
    case Fiats::NZD: return QStringLiteral("NZ$");
    case Fiats::MXN: return QStringLiteral("MX$");
    case Fiats::SGD: return QStringLiteral("S$");
    case Fiats::HKD: return QStringLiteral("HK$");
    case Fiats::NOK: return QStringLiteral("NOK ");
    case Fiats::KRW: return QStringLiteral("₩");
    case Fiats::TRYY: return QStringLiteral("₺");
    case Fiats::RUB: return QStringLiteral("₽");
    case Fiats::INR: return QStringLiteral("₹");
    case Fiats::BRL: return QStringLiteral("R$");
    case Fiats::ZAR: return QStringLiteral("R");
    }
    // Reached only by a value outside the listed enumerators. The switch has no default, so a
    // compiler can warn when a new currency lacks a case.
    return QStringLiteral("$");
}

Fiats walletFiatCurrency(const CVAppState &state)
{
    // The current wallet is dereferenced without a check, so the wallet list must be tested first.
    if (!state.wallets().isEmpty())
        return state.currentWallet()->settings()->defaultFiat();
    return state.defaultCurrencyFiat().value_or(Fiats::USD);
}

namespace {
const ChainDataStruct &chainOrEmpty(const QVariant &v)
{
    // Static because the function returns a reference, which must stay valid after the call when
    // there is no chain.
    static const ChainDataStruct empty;
    const auto p = cvhandle::chain(v);
    return p ? *p : empty;
}
} // namespace

QString CoinItemModel::abbreviationText(const QVariant &chain) const
{
    return coinrows::abbreviationText(chainOrEmpty(chain));
}

QString CoinItemModel::nameText(const QVariant &chain) const
{
    return coinrows::nameText(chainOrEmpty(chain));
}

QString CoinItemModel::balanceText(const QVariant &account) const
{
    const auto a = cvhandle::account(account);
    return a ? coinrows::balanceText(a->balance()) : QString();
}

QString CoinItemModel::valueText(const QVariant &chain, const QVariant &account) const
{
    const auto a = cvhandle::account(account);
    // A missing account leaves the text empty, while the dash below means that a balance exists
    // but its rate is unknown.
    if (!a)
        return QString();
    // A balance beside a price never read has no value to show; nothing is worth nothing.
    if (a->balance() != 0 && !chainOrEmpty(chain).hasFiatRate())
        return QStringLiteral("-");
    return coinrows::valueText(chainOrEmpty(chain).fiatRate(), a->balance(),
                               fiatCurrencySymbol(walletFiatCurrency(*CVAppState::instance())));
}

bool CoinItemModel::hasAccount(const QVariant &account) const
{
    return bool(cvhandle::account(account));
}

QString SelectCoinItemModel::abbreviationText(const QVariant &chain) const
{
    return coinrows::abbreviationText(chainOrEmpty(chain));
}

QString SelectCoinItemModel::nameText(const QVariant &chain) const
{
    return coinrows::nameText(chainOrEmpty(chain));
}
