#pragma once
// The twenty built-in fiat currencies, in the order the currency pickers show them.

#include "backend/schema/structs/fiat_currency_struct.h"

#include <QList>
#include <QString>

// Where the flag images live (deployment settings).
struct FiatFlagSources
{
    // Flag-image service: "<url>/w80/<country>.png".
    QString flagServiceUrl = QStringLiteral("https://flagcdn.com");
    // The project's hosted file storage, which holds "FlagEuropeanUnion.png".
    QString fileStorageUrl;
};

QList<FiatCurrencyStructPtr> builtInFiatCurrencies(const FiatFlagSources &sources = {});
