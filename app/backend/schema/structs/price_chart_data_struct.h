#pragma once
// One point of a price chart: value (always given) and time in milliseconds since the epoch.

#include "backend/schema/util/base_struct.h"

#include <QString>
#include <memory>
#include <optional>

class PriceChartDataStruct;
using PriceChartDataStructPtr = std::shared_ptr<PriceChartDataStruct>;

class PriceChartDataStruct final : public BaseStruct
{
public:
    explicit PriceChartDataStruct(double value, std::optional<qint64> date = std::nullopt)
        : m_value(std::move(value)), m_date(std::move(date))
    {
    }

    double value() const { return *m_value; }
    PriceChartDataStruct &setValue(double value)
    {
        m_value = std::move(value);
        return *this;
    }

    qint64 date() const { return m_date.value_or(0); }
    PriceChartDataStruct &setDate(std::optional<qint64> value)
    {
        m_date = std::move(value);
        return *this;
    }
    bool hasDate() const { return m_date.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("PriceChartDataStruct"); }

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const PriceChartDataStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<double> m_value;
    std::optional<qint64> m_date;
};

inline size_t qHash(const PriceChartDataStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
