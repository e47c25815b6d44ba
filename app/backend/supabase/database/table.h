#pragma once
// Table access: one table class per backend table, each building its row class.

#include "backend/supabase/database/row.h"
#include "backend/supabase/supabase.h"

#include <QList>

#include <functional>

template <class R>
class SupabaseTable
{
public:
    using Query = std::function<PostgrestFilterBuilder(PostgrestFilterBuilder)>;

    virtual ~SupabaseTable() = default;

    QString tableName() const { return R::staticTableName(); }
    R createRow(const QJsonObject &data) const { return R(data); }

    // Selects every column, with the filters the query adds, through the started client (or the
    // one given); rows come in the order the backend returned them. Failures are the client's.
    QCoro::Task<QList<R>> queryRows(Query query, const SupabaseClient *client = nullptr) const
    {
        const SupabaseClient &c = client ? *client : SupaCorvane::instance().client();
        PostgrestFilterBuilder builder = query(c.from(tableName()));
        prepare(builder);
        const QJsonArray rows = co_await builder.execute();
        QList<R> out;
        out.reserve(rows.size());
        for (const QJsonValue &row : rows)
            out.append(createRow(row.toObject()));
        co_return out;
    }

protected:
    virtual void prepare(PostgrestFilterBuilder &) const {}
};

#define PELKO_SUPABASE_TABLE(Name, Row)                                            \
    class Name : public SupabaseTable<Row>                                         \
    {                                                                              \
    };

PELKO_SUPABASE_TABLE(AppTable, AppRow)
PELKO_SUPABASE_TABLE(AppHaltTable, AppHaltRow)
PELKO_SUPABASE_TABLE(AppSwapProviderTable, AppSwapProviderRow)
PELKO_SUPABASE_TABLE(AppTokenTable, AppTokenRow)
PELKO_SUPABASE_TABLE(BusinessTable, BusinessRow)
PELKO_SUPABASE_TABLE(BusinessBranchTable, BusinessBranchRow)
PELKO_SUPABASE_TABLE(BusinessBranchSalesmanTable, BusinessBranchSalesmanRow)
PELKO_SUPABASE_TABLE(MimirTable, MimirRow)
PELKO_SUPABASE_TABLE(OrdersTable, OrdersRow)
PELKO_SUPABASE_TABLE(SalesmenTable, SalesmenRow)
PELKO_SUPABASE_TABLE(SwapProvidersTable, SwapProvidersRow)
PELKO_SUPABASE_TABLE(TokenSwapProviderTable, TokenSwapProviderRow)
PELKO_SUPABASE_TABLE(TokensTable, TokensRow)
#undef PELKO_SUPABASE_TABLE

class WalletConfigsTable : public SupabaseTable<WalletConfigsRow>
{
protected:
    // The backend shows a wallet's row only to a request that names the wallet in this header,
    // so that the table can be filtered but never listed.
    void prepare(PostgrestFilterBuilder &builder) const override
    {
        if (const auto id = builder.eqValue(QStringLiteral("id")))
            builder.header("x-wallet-id", *id);
    }
};
