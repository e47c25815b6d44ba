#pragma once
// One fiat currency the user can choose (the key names keep their "Abbreviature" spelling).

#include "backend/schema/util/base_struct.h"
#include "backend/schema/enums/enums.h"

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

class FiatCurrencyStruct;
using FiatCurrencyStructPtr = std::shared_ptr<FiatCurrencyStruct>;

class FiatCurrencyStruct final : public BaseStruct
{
public:
    FiatCurrencyStruct() = default;

    QString currencyAbbreviature() const { return m_currencyAbbreviature.value_or(QString()); }
    FiatCurrencyStruct &setCurrencyAbbreviature(std::optional<QString> value)
    {
        m_currencyAbbreviature = std::move(value);
        return *this;
    }
    bool hasCurrencyAbbreviature() const { return m_currencyAbbreviature.has_value(); }

    QString currencyName() const { return m_currencyName.value_or(QString()); }
    FiatCurrencyStruct &setCurrencyName(std::optional<QString> value)
    {
        m_currencyName = std::move(value);
        return *this;
    }
    bool hasCurrencyName() const { return m_currencyName.has_value(); }

    QString flagCode() const { return m_flagCode.value_or(QString()); }
    FiatCurrencyStruct &setFlagCode(std::optional<QString> value)
    {
        m_flagCode = std::move(value);
        return *this;
    }
    bool hasFlagCode() const { return m_flagCode.has_value(); }

    std::optional<Fiats> fiatAbbreviatureEnum() const { return m_fiatAbbreviatureEnum; }
    FiatCurrencyStruct &setFiatAbbreviatureEnum(std::optional<Fiats> value)
    {
        m_fiatAbbreviatureEnum = std::move(value);
        return *this;
    }
    bool hasFiatAbbreviatureEnum() const { return m_fiatAbbreviatureEnum.has_value(); }

    StoredMap toSerializableMap() const override;
    MapForm toMap() const override;
    QString className() const override { return QStringLiteral("FiatCurrencyStruct"); }
    // Reads a stored map. Throws StructReadError for a value of the wrong type.
    static FiatCurrencyStructPtr fromSerializableMap(const QJsonObject &map);

    // Field by field, defaults applied; hashCode agrees with it.
    bool operator==(const FiatCurrencyStruct &other) const;
    size_t hashCode() const;

    // The field table in declaration order (the stored key order), for the record machinery.
    template <class V>
    static void visitFields(V &v);

private:
    std::optional<QString> m_currencyAbbreviature;
    std::optional<QString> m_currencyName;
    std::optional<QString> m_flagCode;
    std::optional<Fiats> m_fiatAbbreviatureEnum;
};

inline size_t qHash(const FiatCurrencyStruct &record, size_t seed = 0)
{
    return seed ^ record.hashCode();
}
