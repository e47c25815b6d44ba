#pragma once
// One provider's quote, or only `errorMsg` when none was obtained.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"
#include "backend/schema/structs/swap_fees_struct.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class SwapQuoteStruct;
using SwapQuoteStructPtr = std::shared_ptr<SwapQuoteStruct>;

class SwapQuoteStruct final : public BaseStruct
{
public:
    SwapQuoteStruct() = default;

    QString memo() const { return m_memo.value_or(QString()); }
    SwapQuoteStruct &setMemo(std::optional<QString> value)
    {
        m_memo = std::move(value);
        return *this;
    }
    bool hasMemo() const { return m_memo.has_value(); }

    double amountOut() const { return m_amountOut.value_or(0.0); }
    SwapQuoteStruct &setAmountOut(std::optional<double> value)
    {
        m_amountOut = std::move(value);
        return *this;
    }
    bool hasAmountOut() const { return m_amountOut.has_value(); }

    std::optional<QDateTime> expiresAt() const { return m_expiresAt; }
    SwapQuoteStruct &setExpiresAt(std::optional<QDateTime> value)
    {
        m_expiresAt = std::move(value);
        return *this;
    }
    bool hasExpiresAt() const { return m_expiresAt.has_value(); }

    QString inboundAddress() const { return m_inboundAddress.value_or(QString()); }
    SwapQuoteStruct &setInboundAddress(std::optional<QString> value)
    {
        m_inboundAddress = std::move(value);
        return *this;
    }
    bool hasInboundAddress() const { return m_inboundAddress.has_value(); }

    // The stored record, or a fresh empty one (not stored) when unset.
    SwapFeesStructPtr fees() const { return m_fees ? m_fees : std::make_shared<SwapFeesStruct>(); }
    SwapQuoteStruct &setFees(SwapFeesStructPtr value)
    {
        m_fees = std::move(value);
        return *this;
    }
    bool hasFees() const { return m_fees != nullptr; }

    QString errorMsg() const { return m_errorMsg.value_or(QString()); }
    SwapQuoteStruct &setErrorMsg(std::optional<QString> value)
    {
        m_errorMsg = std::move(value);
        return *this;
    }
    bool hasErrorMsg() const { return m_errorMsg.has_value(); }

    QString asset() const { return m_asset.value_or(QString()); }
    SwapQuoteStruct &setAsset(std::optional<QString> value)
    {
        m_asset = std::move(value);
        return *this;
    }
    bool hasAsset() const { return m_asset.has_value(); }

    std::optional<SwapProviders> swapProvider() const { return m_swapProvider; }
    SwapQuoteStruct &setSwapProvider(std::optional<SwapProviders> value)
    {
        m_swapProvider = std::move(value);
        return *this;
    }
    bool hasSwapProvider() const { return m_swapProvider.has_value(); }

    // What a swap of this quote is held to, exactly as the provider answered it (not part of the
    // stored record): the output in the provider's base units of the bought asset, and the network
    // fee (Uniswap) in wei.
    std::optional<QString> exactAmountOut() const { return m_exactAmountOut; }
    SwapQuoteStruct &setExactAmountOut(std::optional<QString> value)
    {
        m_exactAmountOut = std::move(value);
        return *this;
    }
    std::optional<QString> exactNetworkFee() const { return m_exactNetworkFee; }
    SwapQuoteStruct &setExactNetworkFee(std::optional<QString> value)
    {
        m_exactNetworkFee = std::move(value);
        return *this;
    }

    // The network's least amount to sell where the quote was refused for an amount below it, in
    // the input asset's units as decimal text (not part of the stored record).
    std::optional<QString> minAmountIn() const { return m_minAmountIn; }
    SwapQuoteStruct &setMinAmountIn(std::optional<QString> value)
    {
        m_minAmountIn = std::move(value);
        return *this;
    }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("SwapQuoteStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const SwapQuoteStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_memo;
    std::optional<double> m_amountOut;
    std::optional<QDateTime> m_expiresAt;
    std::optional<QString> m_inboundAddress;
    SwapFeesStructPtr m_fees;
    std::optional<QString> m_errorMsg;
    std::optional<QString> m_asset;
    std::optional<SwapProviders> m_swapProvider;
    std::optional<QString> m_exactAmountOut;
    std::optional<QString> m_exactNetworkFee;
    std::optional<QString> m_minAmountIn;
};

inline size_t qHash(const SwapQuoteStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
