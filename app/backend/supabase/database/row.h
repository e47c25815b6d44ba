#pragma once
// Backend rows: each row wraps the column map of one table row (column name -> decoded JSON
// value). Rows are built over a given map unchanged; typed column access comes with the tables.

#include <QJsonObject>
#include <QString>

#include <type_traits>

class SupabaseDataRow
{
public:
    explicit SupabaseDataRow(QJsonObject data = {}) : m_data(std::move(data)) {}
    virtual ~SupabaseDataRow() = default;

    const QJsonObject &data() const { return m_data; }
    QJsonObject &data() { return m_data; }

    // JSON object text of the column map.
    QString serialize() const;

    bool operator==(const SupabaseDataRow &o) const { return m_data == o.m_data; }

private:
    QJsonObject m_data;
};

#define PELKO_SUPABASE_ROW(Name)                                                   \
    class Name : public SupabaseDataRow                                            \
    {                                                                              \
    public:                                                                        \
        using SupabaseDataRow::SupabaseDataRow;                                    \
    };

PELKO_SUPABASE_ROW(SwapProvidersRow)
PELKO_SUPABASE_ROW(OrdersRow)
PELKO_SUPABASE_ROW(MimirRow)
PELKO_SUPABASE_ROW(BusinessBranchRow)
PELKO_SUPABASE_ROW(AppTokenRow)
PELKO_SUPABASE_ROW(AppSwapProviderRow)
PELKO_SUPABASE_ROW(AppHaltRow)
PELKO_SUPABASE_ROW(TokenSwapProviderRow)
PELKO_SUPABASE_ROW(WalletConfigsRow)
PELKO_SUPABASE_ROW(BusinessBranchSalesmanRow)
PELKO_SUPABASE_ROW(TokensRow)
PELKO_SUPABASE_ROW(BusinessRow)
PELKO_SUPABASE_ROW(SalesmenRow)
PELKO_SUPABASE_ROW(AppRow)
#undef PELKO_SUPABASE_ROW

// The fourteen row classes that route parameters and records can carry.
template <class T>
inline constexpr bool isSupabaseRowClass = std::is_same_v<T, SwapProvidersRow> || std::is_same_v<T, OrdersRow>
    || std::is_same_v<T, MimirRow> || std::is_same_v<T, BusinessBranchRow> || std::is_same_v<T, AppTokenRow>
    || std::is_same_v<T, AppSwapProviderRow> || std::is_same_v<T, AppHaltRow>
    || std::is_same_v<T, TokenSwapProviderRow> || std::is_same_v<T, WalletConfigsRow>
    || std::is_same_v<T, BusinessBranchSalesmanRow> || std::is_same_v<T, TokensRow> || std::is_same_v<T, BusinessRow>
    || std::is_same_v<T, SalesmenRow> || std::is_same_v<T, AppRow>;
