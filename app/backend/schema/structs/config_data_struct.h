#pragma once
// A wallet's own settings: fiat currency, default swap assets and its own chain list (used in
// place of the backend's list when not empty).

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ConfigDataStruct;
using ConfigDataStructPtr = std::shared_ptr<ConfigDataStruct>;

class ConfigDataStruct final : public BaseStruct
{
public:
    ConfigDataStruct() = default;

    Fiats defaultFiat() const { return m_defaultFiat.value_or(Fiats::USD); }
    ConfigDataStruct &setDefaultFiat(std::optional<Fiats> value)
    {
        m_defaultFiat = std::move(value);
        return *this;
    }
    bool hasDefaultFiat() const { return m_defaultFiat.has_value(); }

    Chains defaultInputCrypto() const { return m_defaultInputCrypto.value_or(Chains::Bitcoin); }
    ConfigDataStruct &setDefaultInputCrypto(std::optional<Chains> value)
    {
        m_defaultInputCrypto = std::move(value);
        return *this;
    }
    bool hasDefaultInputCrypto() const { return m_defaultInputCrypto.has_value(); }

    Chains defaultOutputCrypto() const { return m_defaultOutputCrypto.value_or(Chains::Bitcoin); }
    ConfigDataStruct &setDefaultOutputCrypto(std::optional<Chains> value)
    {
        m_defaultOutputCrypto = std::move(value);
        return *this;
    }
    bool hasDefaultOutputCrypto() const { return m_defaultOutputCrypto.has_value(); }

    const QList<ChainDataStructPtr> &supportedChains() const { return m_supportedChains ? *m_supportedChains : cvstruct::emptyList<ChainDataStructPtr>(); }
    ConfigDataStruct &setSupportedChains(std::optional<QList<ChainDataStructPtr>> value)
    {
        m_supportedChains = std::move(value);
        return *this;
    }
    bool hasSupportedChains() const { return m_supportedChains.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("ConfigDataStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static ConfigDataStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const ConfigDataStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<Fiats> m_defaultFiat;
    std::optional<Chains> m_defaultInputCrypto;
    std::optional<Chains> m_defaultOutputCrypto;
    std::optional<QList<ChainDataStructPtr>> m_supportedChains;
};

inline size_t qHash(const ConfigDataStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
