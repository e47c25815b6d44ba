#pragma once
// The outcome of a swap: tracker link, hash and assets, or only `error`.

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QString>
#include <memory>
#include <optional>

class SwapResultStruct;
using SwapResultStructPtr = std::shared_ptr<SwapResultStruct>;

class SwapResultStruct final : public BaseStruct
{
public:
    SwapResultStruct() = default;

    QString trackerUrl() const { return m_trackerUrl.value_or(QString()); }
    SwapResultStruct &setTrackerUrl(std::optional<QString> value)
    {
        m_trackerUrl = std::move(value);
        return *this;
    }
    bool hasTrackerUrl() const { return m_trackerUrl.has_value(); }

    QString txHash() const { return m_txHash.value_or(QString()); }
    SwapResultStruct &setTxHash(std::optional<QString> value)
    {
        m_txHash = std::move(value);
        return *this;
    }
    bool hasTxHash() const { return m_txHash.has_value(); }

    std::optional<Chains> inputChain() const { return m_inputChain; }
    SwapResultStruct &setInputChain(std::optional<Chains> value)
    {
        m_inputChain = std::move(value);
        return *this;
    }
    bool hasInputChain() const { return m_inputChain.has_value(); }

    std::optional<Chains> outputChain() const { return m_outputChain; }
    SwapResultStruct &setOutputChain(std::optional<Chains> value)
    {
        m_outputChain = std::move(value);
        return *this;
    }
    bool hasOutputChain() const { return m_outputChain.has_value(); }

    QString error() const { return m_error.value_or(QString()); }
    SwapResultStruct &setError(std::optional<QString> value)
    {
        m_error = std::move(value);
        return *this;
    }
    bool hasError() const { return m_error.has_value(); }

    // Broadcast but not confirmed within the wait: it may still confirm, so it is reported as
    // sent, never as a failure.
    bool pending() const { return m_pending.value_or(false); }
    SwapResultStruct &setPending(std::optional<bool> value)
    {
        m_pending = std::move(value);
        return *this;
    }
    bool hasPending() const { return m_pending.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("SwapResultStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const SwapResultStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_trackerUrl;
    std::optional<QString> m_txHash;
    std::optional<Chains> m_inputChain;
    std::optional<Chains> m_outputChain;
    std::optional<QString> m_error;
    std::optional<bool> m_pending;
};

inline size_t qHash(const SwapResultStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
