/*
 * Holds one chain or token as a record whose fields may each be absent. Getters turn an absent
 * text, number or flag into a plain default, while enum and colour getters pass the absence on;
 * the matching has… method tells a stored value from a default. Setters replace one field and
 * return the record, so calls can be chained. The field table feeds the shared record helpers,
 * which carry the record to and from its stored map and compare and hash it. Nothing here locks,
 * so a record changed on one thread while another uses it needs outside synchronisation.
 */
#pragma once
// One offered chain or token: display data, market figures, unit conversion factor, swap
// providers, payment-code prefix, host chain and fee token.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/swap_provider_data_struct.h"
#include "corvane/values/color.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Declared ahead so that the pointer alias exists before the class body, where
// fromSerializableMap() returns it.
class ChainDataStruct;
using ChainDataStructPtr = std::shared_ptr<ChainDataStruct>;

// No setter checks its value or touches a second field, so fields can be set in any order and
// keeping related ones consistent is up to the caller.
class ChainDataStruct final : public BaseStruct
{
public:
    // Leaves every field absent: name() then gives an empty string, fiatRate() 0.0 and
    // isSelected() true, while each has… method answers false.
    ChainDataStruct() = default;

    QString name() const { return m_name.value_or(QString()); }
    // Passing std::nullopt clears the field, whereas an empty QString stores a present but empty
    // name: name() reads the same for both, and only hasName() differs.
    ChainDataStruct &setName(std::optional<QString> value)
    {
        m_name = std::move(value);
        return *this;
    }
    bool hasName() const { return m_name.has_value(); }

    QString abbreviation() const { return m_abbreviation.value_or(QString()); }
    ChainDataStruct &setAbbreviation(std::optional<QString> value)
    {
        m_abbreviation = std::move(value);
        return *this;
    }
    bool hasAbbreviation() const { return m_abbreviation.has_value(); }

    QString logo() const { return m_logo.value_or(QString()); }
    ChainDataStruct &setLogo(std::optional<QString> value)
    {
        m_logo = std::move(value);
        return *this;
    }
    bool hasLogo() const { return m_logo.has_value(); }

    // Stays optional because no enum value means "none": the value zero is Ethereum, so falling
    // back to it would pass an unset record off as a real chain.
    std::optional<Chains> id() const { return m_id; }
    ChainDataStruct &setId(std::optional<Chains> value)
    {
        m_id = std::move(value);
        return *this;
    }
    bool hasId() const { return m_id.has_value(); }

    QString factoryName() const { return m_factoryName.value_or(QString()); }
    ChainDataStruct &setFactoryName(std::optional<QString> value)
    {
        m_factoryName = std::move(value);
        return *this;
    }
    bool hasFactoryName() const { return m_factoryName.has_value(); }

    // An unset rate reads as 0.0, so 2 units multiplied by it come to 0, just as with a stored
    // zero. Check hasFiatRate() where an unknown price must not look like a worthless one.
    double fiatRate() const { return m_fiatRate.value_or(0.0); }
    ChainDataStruct &setFiatRate(std::optional<double> value)
    {
        m_fiatRate = std::move(value);
        return *this;
    }
    bool hasFiatRate() const { return m_fiatRate.has_value(); }

    QString indexerID() const { return m_indexerID.value_or(QString()); }
    ChainDataStruct &setIndexerID(std::optional<QString> value)
    {
        m_indexerID = std::move(value);
        return *this;
    }
    bool hasIndexerID() const { return m_indexerID.has_value(); }

    QString scannerPrefix() const { return m_scannerPrefix.value_or(QString()); }
    ChainDataStruct &setScannerPrefix(std::optional<QString> value)
    {
        m_scannerPrefix = std::move(value);
        return *this;
    }
    bool hasScannerPrefix() const { return m_scannerPrefix.has_value(); }

    // The default is 0.0, not a neutral 1.0: multiplying by an unset factor wipes out the amount,
    // and dividing by it gives infinity or NaN. Test hasConversion() before doing arithmetic with
    // it.
    double conversion() const { return m_conversion.value_or(0.0); }
    ChainDataStruct &setConversion(std::optional<double> value)
    {
        m_conversion = std::move(value);
        return *this;
    }
    bool hasConversion() const { return m_conversion.has_value(); }

    QString defaultQuoteSwapAddress() const { return m_defaultQuoteSwapAddress.value_or(QString()); }
    ChainDataStruct &setDefaultQuoteSwapAddress(std::optional<QString> value)
    {
        m_defaultQuoteSwapAddress = std::move(value);
        return *this;
    }
    bool hasDefaultQuoteSwapAddress() const { return m_defaultQuoteSwapAddress.has_value(); }

    // A stored 0.0 and a missing figure look alike here; hasPercent24h() separates them.
    double percent24h() const { return m_percent24h.value_or(0.0); }
    ChainDataStruct &setPercent24h(std::optional<double> value)
    {
        m_percent24h = std::move(value);
        return *this;
    }
    bool hasPercent24h() const { return m_percent24h.has_value(); }

    double volume24() const { return m_volume24.value_or(0.0); }
    ChainDataStruct &setVolume24(std::optional<double> value)
    {
        m_volume24 = std::move(value);
        return *this;
    }
    bool hasVolume24() const { return m_volume24.has_value(); }

    // Returns a reference, not a copy. When the field is present it points into this record, so it
    // must not be kept past the next setSwapProviders() or the record's own lifetime.
    const QList<SwapProviderDataStructPtr> &swapProviders() const { return m_swapProviders ? *m_swapProviders : cvstruct::emptyList<SwapProviderDataStructPtr>(); }
    ChainDataStruct &setSwapProviders(std::optional<QList<SwapProviderDataStructPtr>> value)
    {
        m_swapProviders = std::move(value);
        return *this;
    }
    // True for a stored empty list as well, so it does not promise that there is a provider to
    // pick.
    bool hasSwapProviders() const { return m_swapProviders.has_value(); }

    QString shareUrlId() const { return m_shareUrlId.value_or(QString()); }
    ChainDataStruct &setShareUrlId(std::optional<QString> value)
    {
        m_shareUrlId = std::move(value);
        return *this;
    }
    bool hasShareUrlId() const { return m_shareUrlId.has_value(); }

    // The one flag that defaults to true: a record without the field counts as selected, and
    // setIsSelected(std::nullopt) therefore selects it again. Only an explicit false deselects.
    bool isSelected() const { return m_isSelected.value_or(true); }
    ChainDataStruct &setIsSelected(std::optional<bool> value)
    {
        m_isSelected = std::move(value);
        return *this;
    }
    bool hasIsSelected() const { return m_isSelected.has_value(); }

    // Gives no value when unset and does not fall back to id(), so callers have to handle a record
    // without a parent.
    std::optional<Chains> parent() const { return m_parent; }
    ChainDataStruct &setParent(std::optional<Chains> value)
    {
        m_parent = std::move(value);
        return *this;
    }
    bool hasParent() const { return m_parent.has_value(); }

    // Nothing is derived from id() or parent(): an unset fee token stays std::nullopt even when
    // both of those are present.
    std::optional<Chains> feeToken() const { return m_feeToken; }
    ChainDataStruct &setFeeToken(std::optional<Chains> value)
    {
        m_feeToken = std::move(value);
        return *this;
    }
    bool hasFeeToken() const { return m_feeToken.has_value(); }

    double marketCap() const { return m_marketCap.value_or(0.0); }
    ChainDataStruct &setMarketCap(std::optional<double> value)
    {
        m_marketCap = std::move(value);
        return *this;
    }
    bool hasMarketCap() const { return m_marketCap.has_value(); }

    // A record without the flag reads as not halted; hasHalted() shows whether that was stored or
    // assumed.
    bool halted() const { return m_halted.value_or(false); }
    ChainDataStruct &setHalted(std::optional<bool> value)
    {
        m_halted = std::move(value);
        return *this;
    }
    bool hasHalted() const { return m_halted.has_value(); }

    // There is no default colour, so the caller supplies its own when this is empty.
    std::optional<CVColor> primaryChainColor() const { return m_primaryChainColor; }
    ChainDataStruct &setPrimaryChainColor(std::optional<CVColor> value)
    {
        m_primaryChainColor = std::move(value);
        return *this;
    }
    bool hasPrimaryChainColor() const { return m_primaryChainColor.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("ChainDataStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static ChainDataStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const ChainDataStruct &other) const;
    // Must follow the same defaults as operator==: a record with no fiatRate and one storing 0.0
    // compare equal, so they need the same hash although hasFiatRate() differs.
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    // Each member stays optional so that "never set" survives beside the defaults. A new one also
    // needs its entry in visitFields(), or the record helpers will not see it.
    std::optional<QString> m_name;
    std::optional<QString> m_abbreviation;
    std::optional<QString> m_logo;
    std::optional<Chains> m_id;
    std::optional<QString> m_factoryName;
    std::optional<double> m_fiatRate;
    std::optional<QString> m_indexerID;
    std::optional<QString> m_scannerPrefix;
    std::optional<double> m_conversion;
    std::optional<QString> m_defaultQuoteSwapAddress;
    std::optional<double> m_percent24h;
    std::optional<double> m_volume24;
    std::optional<QList<SwapProviderDataStructPtr>> m_swapProviders;
    std::optional<QString> m_shareUrlId;
    std::optional<bool> m_isSelected;
    std::optional<Chains> m_parent;
    std::optional<Chains> m_feeToken;
    std::optional<double> m_marketCap;
    std::optional<bool> m_halted;
    std::optional<CVColor> m_primaryChainColor;
};

// Lets Qt's hash containers find a hash for the record. With seed 0 the exclusive-or leaves
// hashCode() unchanged, and equal records get equal results under any one seed.
inline size_t qHash(const ChainDataStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
