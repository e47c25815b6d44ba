#pragma once
// The fees of one quote. `lpTier` reads 0.03 when unset.

#include "backend/schema/util/base_struct.h"

#include <QString>
#include <memory>
#include <optional>

class SwapFeesStruct;
using SwapFeesStructPtr = std::shared_ptr<SwapFeesStruct>;

class SwapFeesStruct final : public BaseStruct
{
public:
    SwapFeesStruct() = default;

    QString asset() const { return m_asset.value_or(QString()); }
    SwapFeesStruct &setAsset(std::optional<QString> value)
    {
        m_asset = std::move(value);
        return *this;
    }
    bool hasAsset() const { return m_asset.has_value(); }

    double affiliate() const { return m_affiliate.value_or(0.0); }
    SwapFeesStruct &setAffiliate(std::optional<double> value)
    {
        m_affiliate = std::move(value);
        return *this;
    }
    bool hasAffiliate() const { return m_affiliate.has_value(); }

    double outbound() const { return m_outbound.value_or(0.0); }
    SwapFeesStruct &setOutbound(std::optional<double> value)
    {
        m_outbound = std::move(value);
        return *this;
    }
    bool hasOutbound() const { return m_outbound.has_value(); }

    double liquidity() const { return m_liquidity.value_or(0.0); }
    SwapFeesStruct &setLiquidity(std::optional<double> value)
    {
        m_liquidity = std::move(value);
        return *this;
    }
    bool hasLiquidity() const { return m_liquidity.has_value(); }

    QString slippageBps() const { return m_slippageBps.value_or(QString()); }
    SwapFeesStruct &setSlippageBps(std::optional<QString> value)
    {
        m_slippageBps = std::move(value);
        return *this;
    }
    bool hasSlippageBps() const { return m_slippageBps.has_value(); }

    QString totalBps() const { return m_totalBps.value_or(QString()); }
    SwapFeesStruct &setTotalBps(std::optional<QString> value)
    {
        m_totalBps = std::move(value);
        return *this;
    }
    bool hasTotalBps() const { return m_totalBps.has_value(); }

    double total() const { return m_total.value_or(0.0); }
    SwapFeesStruct &setTotal(std::optional<double> value)
    {
        m_total = std::move(value);
        return *this;
    }
    bool hasTotal() const { return m_total.has_value(); }

    double lpTier() const { return m_lpTier.value_or(0.03); }
    SwapFeesStruct &setLpTier(std::optional<double> value)
    {
        m_lpTier = std::move(value);
        return *this;
    }
    bool hasLpTier() const { return m_lpTier.has_value(); }

    double providerFee() const { return m_providerFee.value_or(0.0); }
    SwapFeesStruct &setProviderFee(std::optional<double> value)
    {
        m_providerFee = std::move(value);
        return *this;
    }
    bool hasProviderFee() const { return m_providerFee.has_value(); }

    double networkFee() const { return m_networkFee.value_or(0.0); }
    SwapFeesStruct &setNetworkFee(std::optional<double> value)
    {
        m_networkFee = std::move(value);
        return *this;
    }
    bool hasNetworkFee() const { return m_networkFee.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("SwapFeesStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const SwapFeesStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_asset;
    std::optional<double> m_affiliate;
    std::optional<double> m_outbound;
    std::optional<double> m_liquidity;
    std::optional<QString> m_slippageBps;
    std::optional<QString> m_totalBps;
    std::optional<double> m_total;
    std::optional<double> m_lpTier;
    std::optional<double> m_providerFee;
    std::optional<double> m_networkFee;
};

inline size_t qHash(const SwapFeesStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
