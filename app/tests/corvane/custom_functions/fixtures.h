/*
 * Two builders give the helper tests chain and swap provider records with just the fields they
 * need. A provider entry is made first and passed to chainEntry, which names the chain after its
 * enum value.
 */
#pragma once
// Small chain lists and records for the helper tests.

#include "backend/schema/structs/chain_data_struct.h"
#include "backend/schema/structs/swap_provider_data_struct.h"

#include <initializer_list>

inline SwapProviderDataStructPtr providerEntry(SwapProviders provider, qint64 conversion, bool available = true)
{
    auto p = std::make_shared<SwapProviderDataStruct>();
    p->setSwapProvider(provider).setConversion(conversion).setIsAvailable(available);
    return p;
}

inline ChainDataStructPtr chainEntry(Chains id, double conversion, const QString &shareUrlId = {}, double fiatRate = 0,
                                     std::initializer_list<SwapProviderDataStructPtr> providers = {})
{
    auto c = std::make_shared<ChainDataStruct>();
    c->setId(id).setConversion(conversion).setFiatRate(fiatRate).setName(enumName(id));
    // Left unset when not given, as with the providers below, so the record stays without the
    // field instead of holding an empty value.
    if (!shareUrlId.isEmpty())
        c->setShareUrlId(shareUrlId);
    if (providers.size())
        c->setSwapProviders(QList<SwapProviderDataStructPtr>(providers));
    return c;
}
