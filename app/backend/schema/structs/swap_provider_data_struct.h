#pragma once
// A chain's entry for one swap provider: availability, the provider's whole-number conversion
// factor and its status key.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

class SwapProviderDataStruct;
using SwapProviderDataStructPtr = std::shared_ptr<SwapProviderDataStruct>;

class SwapProviderDataStruct final : public BaseStruct
{
public:
    SwapProviderDataStruct() = default;

    std::optional<SwapProviders> swapProvider() const { return m_swapProvider; }
    SwapProviderDataStruct &setSwapProvider(std::optional<SwapProviders> value)
    {
        m_swapProvider = std::move(value);
        return *this;
    }
    bool hasSwapProvider() const { return m_swapProvider.has_value(); }

    bool isAvailable() const { return m_isAvailable.value_or(false); }
    SwapProviderDataStruct &setIsAvailable(std::optional<bool> value)
    {
        m_isAvailable = std::move(value);
        return *this;
    }
    bool hasIsAvailable() const { return m_isAvailable.has_value(); }

    qint64 conversion() const { return m_conversion.value_or(0); }
    SwapProviderDataStruct &setConversion(std::optional<qint64> value)
    {
        m_conversion = std::move(value);
        return *this;
    }
    bool hasConversion() const { return m_conversion.has_value(); }

    QString statusCheckKey() const { return m_statusCheckKey.value_or(QString()); }
    SwapProviderDataStruct &setStatusCheckKey(std::optional<QString> value)
    {
        m_statusCheckKey = std::move(value);
        return *this;
    }
    bool hasStatusCheckKey() const { return m_statusCheckKey.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("SwapProviderDataStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static SwapProviderDataStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const SwapProviderDataStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<SwapProviders> m_swapProvider;
    std::optional<bool> m_isAvailable;
    std::optional<qint64> m_conversion;
    std::optional<QString> m_statusCheckKey;
};

inline size_t qHash(const SwapProviderDataStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
