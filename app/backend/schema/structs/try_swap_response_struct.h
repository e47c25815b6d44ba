#pragma once
// A proposal to fund a send by swapping another held asset first.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QString>
#include <memory>
#include <optional>

class TrySwapResponseStruct;
using TrySwapResponseStructPtr = std::shared_ptr<TrySwapResponseStruct>;

class TrySwapResponseStruct final : public BaseStruct
{
public:
    TrySwapResponseStruct() = default;

    std::optional<Chains> chain() const { return m_chain; }
    TrySwapResponseStruct &setChain(std::optional<Chains> value)
    {
        m_chain = std::move(value);
        return *this;
    }
    bool hasChain() const { return m_chain.has_value(); }

    // The amount of the candidate asset to swap, token units as decimal text.
    QString tokenAmount() const { return m_tokenAmount.value_or(QString()); }
    TrySwapResponseStruct &setTokenAmount(std::optional<QString> value)
    {
        m_tokenAmount = std::move(value);
        return *this;
    }
    bool hasTokenAmount() const { return m_tokenAmount.has_value(); }

    std::optional<SwapProviders> provider() const { return m_provider; }
    TrySwapResponseStruct &setProvider(std::optional<SwapProviders> value)
    {
        m_provider = std::move(value);
        return *this;
    }
    bool hasProvider() const { return m_provider.has_value(); }

    double amountOut() const { return m_amountOut.value_or(0.0); }
    TrySwapResponseStruct &setAmountOut(std::optional<double> value)
    {
        m_amountOut = std::move(value);
        return *this;
    }
    bool hasAmountOut() const { return m_amountOut.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("TrySwapResponseStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const TrySwapResponseStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<Chains> m_chain;
    std::optional<QString> m_tokenAmount;
    std::optional<SwapProviders> m_provider;
    std::optional<double> m_amountOut;
};

inline size_t qHash(const TrySwapResponseStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
