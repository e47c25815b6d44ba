#pragma once
// A swap provider and the address of its status source.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QString>
#include <memory>
#include <optional>

class SupportedSwapProviderDataStruct;
using SupportedSwapProviderDataStructPtr = std::shared_ptr<SupportedSwapProviderDataStruct>;

class SupportedSwapProviderDataStruct final : public BaseStruct
{
public:
    SupportedSwapProviderDataStruct() = default;

    std::optional<SwapProviders> swapProvider() const { return m_swapProvider; }
    SupportedSwapProviderDataStruct &setSwapProvider(std::optional<SwapProviders> value)
    {
        m_swapProvider = std::move(value);
        return *this;
    }
    bool hasSwapProvider() const { return m_swapProvider.has_value(); }

    QString statusCheckUrl() const { return m_statusCheckUrl.value_or(QString()); }
    SupportedSwapProviderDataStruct &setStatusCheckUrl(std::optional<QString> value)
    {
        m_statusCheckUrl = std::move(value);
        return *this;
    }
    bool hasStatusCheckUrl() const { return m_statusCheckUrl.has_value(); }

    QString name() const { return m_name.value_or(QString()); }
    SupportedSwapProviderDataStruct &setName(std::optional<QString> value)
    {
        m_name = std::move(value);
        return *this;
    }
    bool hasName() const { return m_name.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("SupportedSwapProviderDataStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const SupportedSwapProviderDataStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<SwapProviders> m_swapProvider;
    std::optional<QString> m_statusCheckUrl;
    std::optional<QString> m_name;
};

inline size_t qHash(const SupportedSwapProviderDataStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
