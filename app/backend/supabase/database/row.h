#pragma once
// Backend rows: each row wraps the column map of one table row (column name -> decoded JSON
// value). Rows are built over a given map unchanged; typed reads go through supaDeserialize.

#include "corvane/values/lat_lng.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <type_traits>

// A time of day, held as a local date-time on the day it was parsed.
class PostgresTime
{
public:
    PostgresTime() = default;
    explicit PostgresTime(std::optional<QDateTime> time) : m_time(std::move(time)) {}

    // Today's local date, "T" and the text, read as an ISO 8601 date-time in local time; holds no
    // time when that does not parse.
    static PostgresTime tryParse(const QString &text);

    const std::optional<QDateTime> &time() const { return m_time; }
    // The part after "T" of the held date-time's ISO text; absent when it holds none.
    std::optional<QString> toIso8601String() const;
    QString toString() const { return toIso8601String().value_or(QString()); }

private:
    std::optional<QDateTime> m_time;
};

// A column value of the wrong type for the requested read.
class SupabaseTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace supabase_detail {
std::optional<QDateTime> parseDateTime(const QString &text);
std::optional<LatLng> parseLatLng(const QJsonValue &value);
[[noreturn]] void wrongType(const char *expected);
} // namespace supabase_detail

// A column value read as T: absent stays absent; integers round the number; reals take it as is;
// date-times and times of day parse text (absent when it does not parse); positions read a map
// or the text of one; any other T must already be of that type.
template <class T>
std::optional<T> supaDeserialize(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.isBool())
            supabase_detail::wrongType("bool");
        return value.toBool();
    } else if constexpr (std::is_integral_v<T>) {
        if (!value.isDouble())
            supabase_detail::wrongType("int");
        return static_cast<T>(std::llround(value.toDouble()));
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.isDouble())
            supabase_detail::wrongType("double");
        return static_cast<T>(value.toDouble());
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        return value.isString() ? supabase_detail::parseDateTime(value.toString()) : std::nullopt;
    } else if constexpr (std::is_same_v<T, PostgresTime>) {
        if (!value.isString())
            supabase_detail::wrongType("String");
        return PostgresTime::tryParse(value.toString());
    } else if constexpr (std::is_same_v<T, LatLng>) {
        return supabase_detail::parseLatLng(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!value.isString())
            supabase_detail::wrongType("String");
        return value.toString();
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        if (!value.isObject())
            supabase_detail::wrongType("Map");
        return value.toObject();
    } else if constexpr (std::is_same_v<T, QJsonArray>) {
        if (!value.isArray())
            supabase_detail::wrongType("List");
        return value.toArray();
    } else {
        static_assert(std::is_same_v<T, QJsonValue>, "no backend reading for this type");
        return value;
    }
}

class SupabaseDataRow
{
public:
    explicit SupabaseDataRow(QJsonObject data = {}) : m_data(std::move(data)) {}
    virtual ~SupabaseDataRow() = default;

    virtual QString tableName() const { return QString(); }

    const QJsonObject &data() const { return m_data; }
    QJsonObject &data() { return m_data; }

    // The column's value as T; absent when the column is missing or null.
    template <class T>
    std::optional<T> getField(const QString &column) const
    {
        return supaDeserialize<T>(m_data.value(column));
    }
    // Stores the value under the column unchanged.
    template <class T>
    void setField(const QString &column, const T &value)
    {
        m_data.insert(column, QJsonValue(value));
    }

    // JSON object text of the column map.
    QString serialize() const;
    // "Table: <name>\nRow Data: {" and one line per column: type, name and value.
    QString toString() const;

    bool operator==(const SupabaseDataRow &o) const { return m_data == o.m_data; }

private:
    QJsonObject m_data;
};

// The table name combined with an order-independent hash of the columns and values.
size_t qHash(const SupabaseDataRow &row, size_t seed = 0);

#define PELKO_SUPABASE_ROW(Name, Table)                                            \
    class Name : public SupabaseDataRow                                            \
    {                                                                              \
    public:                                                                        \
        using SupabaseDataRow::SupabaseDataRow;                                    \
        static QString staticTableName() { return QStringLiteral(Table); }         \
        QString tableName() const override { return staticTableName(); }          \
    };

PELKO_SUPABASE_ROW(SwapProvidersRow, "swap_providers")
PELKO_SUPABASE_ROW(OrdersRow, "orders")
PELKO_SUPABASE_ROW(MimirRow, "mimir")
PELKO_SUPABASE_ROW(BusinessBranchRow, "business_branch")
PELKO_SUPABASE_ROW(AppTokenRow, "app_token")
PELKO_SUPABASE_ROW(AppSwapProviderRow, "app_swap_provider")
PELKO_SUPABASE_ROW(AppHaltRow, "app_halt")
PELKO_SUPABASE_ROW(TokenSwapProviderRow, "token_swap_provider")
PELKO_SUPABASE_ROW(BusinessBranchSalesmanRow, "business_branch_salesman")
PELKO_SUPABASE_ROW(TokensRow, "tokens")
PELKO_SUPABASE_ROW(BusinessRow, "business")
PELKO_SUPABASE_ROW(SalesmenRow, "salesmen")
PELKO_SUPABASE_ROW(AppRow, "app")
#undef PELKO_SUPABASE_ROW

// One wallet's encrypted cloud copy.
class WalletConfigsRow : public SupabaseDataRow
{
public:
    using SupabaseDataRow::SupabaseDataRow;
    static QString staticTableName() { return QStringLiteral("wallet_configs"); }
    QString tableName() const override { return staticTableName(); }

    std::optional<QString> dataField() const { return getField<QString>(QStringLiteral("data")); }
    // The non-null columns: reading one that is null throws SupabaseTypeError.
    QString iv() const { return required<QString>("iv"); }
    QString tag() const { return required<QString>("tag"); }
    bool ignoreConfigs() const { return required<bool>("ignore_configs"); }
    void setIgnoreConfigs(bool value) { setField(QStringLiteral("ignore_configs"), value); }
    bool ignoreContacts() const { return required<bool>("ignore_contacts"); }
    void setIgnoreContacts(bool value) { setField(QStringLiteral("ignore_contacts"), value); }

private:
    template <class T>
    T required(const char *column) const
    {
        auto v = getField<T>(QString::fromLatin1(column));
        if (!v)
            throw SupabaseTypeError(std::string("wallet_configs.") + column + " is null");
        return *v;
    }
};

// The fourteen row classes that route parameters and records can carry.
template <class T>
inline constexpr bool isSupabaseRowClass = std::is_same_v<T, SwapProvidersRow> || std::is_same_v<T, OrdersRow>
    || std::is_same_v<T, MimirRow> || std::is_same_v<T, BusinessBranchRow> || std::is_same_v<T, AppTokenRow>
    || std::is_same_v<T, AppSwapProviderRow> || std::is_same_v<T, AppHaltRow>
    || std::is_same_v<T, TokenSwapProviderRow> || std::is_same_v<T, WalletConfigsRow>
    || std::is_same_v<T, BusinessBranchSalesmanRow> || std::is_same_v<T, TokensRow> || std::is_same_v<T, BusinessRow>
    || std::is_same_v<T, SalesmenRow> || std::is_same_v<T, AppRow>;
