#include "backend/schema/util/fiat_currencies.h"

#include <QJsonObject>

namespace {

struct Entry
{
    const char *code;
    const char *name;
    const char *country; // null: the euro's own image
    const char *fiat;
};

constexpr Entry kEntries[] = {
    {"USD", "United States Dollar", "us", "USD"},
    {"EUR", "Euro", nullptr, "EUR"},
    {"JPY", "Japanese Yen", "jp", "JPY"},
    {"GBP", "British Pound Sterling", "gb", "GBP"},
    {"AUD", "Australian Dollar", "au", "AUD"},
    {"CAD", "Canadian Dollar", "ca", "CAD"},
    {"CHF", "Swiss Franc", "ch", "CHF"},
    {"CNY", "Chinese Yuan", "cn", "CNY"},
    {"SEK", "Swedish Krona", "se", "SEK"},
    {"NZD", "New Zealand Dollar", "nz", "NZD"},
    {"MXN", "Mexican Peso", "mx", "MXN"},
    {"SGD", "Singapore Dollar", "sg", "SGD"},
    {"HKD", "Hong Kong Dollar", "hk", "HKD"},
    {"NOK", "Norwegian Krone", "no", "NOK"},
    {"KRW", "South Korean Won", "kr", "KRW"},
    {"TRY", "Turkish Lira", "tr", "TRYY"},
    {"RUB", "Russian Ruble", "ru", "RUB"},
    {"INR", "Indian Rupee", "in", "INR"},
    {"BRL", "Brazilian Real", "br", "BRL"},
    {"ZAR", "South African Rand", "za", "ZAR"},
};

// No base, no address: a bare file name would be looked for beside the QML that shows it.
QString joinUrl(QString base, const QString &path)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base.isEmpty() ? QString() : base + u'/' + path;
}

} // namespace

QList<FiatCurrencyStructPtr> builtInFiatCurrencies(const FiatFlagSources &sources)
{
    QList<FiatCurrencyStructPtr> list;
    for (const Entry &e : kEntries) {
        const QString flag = e.country
            ? joinUrl(sources.flagServiceUrl, QStringLiteral("w80/") + QLatin1String(e.country) + QStringLiteral(".png"))
            : joinUrl(sources.fileStorageUrl, QStringLiteral("FlagEuropeanUnion.png"));
        list.append(FiatCurrencyStruct::fromSerializableMap(QJsonObject{
            {QStringLiteral("currencyAbbreviature"), QLatin1String(e.code)},
            {QStringLiteral("currencyName"), QLatin1String(e.name)},
            {QStringLiteral("flagCode"), flag},
            {QStringLiteral("fiatAbbreviatureEnum"), QLatin1String(e.fiat)},
        }));
    }
    return list;
}
