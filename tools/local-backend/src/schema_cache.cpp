/*
 * Reads the relations, foreign keys and functions of one PostgreSQL schema from the system
 * catalogs, so that requests can be matched against them in memory. load() empties the cache and
 * refills it with three queries, each bound to the schema name; column() and relation() then look
 * names up. Results arrive as text, so array columns go through a small parser. Functions that
 * can't be called by argument names are left out.
 */
#include "schema_cache.h"

#include <memory>
#include <stdexcept>

namespace pelko::gateway {

namespace {
using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Runs a query whose only parameter is the schema name and asks for text results. The result is
// owned from the start, so PQclear runs on the throwing path too.
ResultPtr query(PGconn* conn, const char* sql, const std::string& schema) {
    const char* params[] = {schema.c_str()};
    ResultPtr res(PQexecParams(conn, sql, 1, nullptr, params, nullptr, nullptr, 0), &PQclear);
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("schema query failed: ") + PQerrorMessage(conn));
    return res;
}

// Copies the field, because libpq's pointer belongs to the result and dies with it. A null reads
// as an empty string, so the queries use coalesce where that matters.
std::string value(PGresult* r, int row, int col) { return PQgetvalue(r, row, col); }

// Splits a one-dimensional PostgreSQL text array of plain names ("{a,b}"); names with quotes are
// unquoted.
std::vector<std::string> textArray(const std::string& text) {
    std::vector<std::string> out;
    if (text.size() < 2) return out;
    std::string cur;
    // `any` marks an item that exists though it is empty: `{"",a}` gives an empty name and then
    // "a", while `{}` gives nothing. Unnamed arguments show up as such empty names.
    bool quoted = false, any = false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 2 < text.size()) cur += text[++i];
            else if (c == '"') quoted = false;
            else cur += c;
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any || !out.empty()) out.push_back(cur);
    return out;
}
}  // namespace

// Compares names exactly, case included. The pointer refers into `columns` and lasts only as long
// as that vector is unchanged.
const Column* Relation::column(const std::string& n) const {
    for (const auto& c : columns)
        if (c.name == n) return &c;
    return nullptr;
}

const Relation* SchemaCache::relation(const std::string& name) const {
    auto it = relations.find(name);
    return it == relations.end() ? nullptr : &it->second;
}

void SchemaCache::load(PGconn* conn) {
    // Clearing ends the life of all pointers handed out by relation(). If a query below throws,
    // the old contents are already gone.
    relations.clear();
    foreignKeys.clear();
    functions.clear();

    // Covers tables, views, materialized views, foreign tables and partitioned tables. Positive
    // attnum leaves out system columns, and the sort keeps columns in table order.
    auto cols = query(conn,
                      "select c.relname, a.attname, format_type(a.atttypid, a.atttypmod) "
                      "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                      "join pg_attribute a on a.attrelid = c.oid "
                      "where n.nspname = $1 and c.relkind in ('r', 'v', 'm', 'f', 'p') "
                      "and a.attnum > 0 and not a.attisdropped order by c.relname, a.attnum",
                      schema);
    for (int i = 0; i < PQntuples(cols.get()); ++i) {
        auto& rel = relations[value(cols.get(), i, 0)];
        rel.name = value(cols.get(), i, 0);
        rel.columns.push_back({value(cols.get(), i, 1), value(cols.get(), i, 2)});
    }

    // Unnesting both key arrays together pairs each local column with the one it refers to. Keys
    // that lead to another schema are left out.
    auto fks = query(conn,
                     "select con.conname, cl.relname, fl.relname, la.attname, fa.attname "
                     "from pg_constraint con "
                     "join pg_class cl on cl.oid = con.conrelid "
                     "join pg_namespace n on n.oid = cl.relnamespace "
                     "join pg_class fl on fl.oid = con.confrelid "
                     "cross join lateral unnest(con.conkey, con.confkey) with ordinality as k(lk, fk, ord) "
                     "join pg_attribute la on la.attrelid = con.conrelid and la.attnum = k.lk "
                     "join pg_attribute fa on fa.attrelid = con.confrelid and fa.attnum = k.fk "
                     "where con.contype = 'f' and n.nspname = $1 and fl.relnamespace = n.oid "
                     "order by con.conrelid, con.conname, k.ord",
                     schema);
    for (int i = 0; i < PQntuples(fks.get()); ++i) {
        const std::string name = value(fks.get(), i, 0), table = value(fks.get(), i, 1);
        // A key of several columns spans neighbouring rows, so a new entry starts only when the
        // name or table changes: (a,b) referring to (x,y) becomes one entry with a-x and b-y. The
        // table is compared because constraint names are unique only within a table.
        if (foreignKeys.empty() || foreignKeys.back().name != name || foreignKeys.back().table != table)
            foreignKeys.push_back({name, table, value(fks.get(), i, 2), {}});
        foreignKeys.back().columns.emplace_back(value(fks.get(), i, 3), value(fks.get(), i, 4));
    }

    auto fns = query(conn,
                     "select p.proname, coalesce(p.proargnames::text, '{}'), "
                     "coalesce(p.proargmodes::text, ''), p.pronargs, p.pronargdefaults, "
                     "p.proretset, format_type(p.prorettype, null), t.typtype, p.provolatile, "
                     "coalesce((select array_agg(format_type(x, null) order by o)::text "
                     "          from unnest(p.proargtypes) with ordinality as u(x, o)), '{}') "
                     "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                     "join pg_type t on t.oid = p.prorettype "
                     "where n.nspname = $1 and p.prokind = 'f'",
                     schema);
    for (int i = 0; i < PQntuples(fns.get()); ++i) {
        Function f;
        f.name = value(fns.get(), i, 0);
        auto names = textArray(value(fns.get(), i, 1));
        auto modes = textArray(value(fns.get(), i, 2));
        const int nargs = std::stoi(value(fns.get(), i, 3));
        const int ndefaults = std::stoi(value(fns.get(), i, 4));
        f.returnsSet = value(fns.get(), i, 5) == "t";
        f.returnType = value(fns.get(), i, 6);
        const std::string typtype = value(fns.get(), i, 7);
        // A function with several output arguments returns the pseudo-type record, which is a row
        // just like a named composite type.
        f.returnsComposite = typtype == "c" || (typtype == "p" && f.returnType == "record");
        f.returnsVoid = f.returnType == "void";
        f.isVolatile = value(fns.get(), i, 8) == "v";
        auto types = textArray(value(fns.get(), i, 9));
        // Input arguments only; names line up with modes when modes are given.
        std::vector<std::string> inputNames;
        // The names also cover output arguments and result columns, while pronargs and the types
        // cover inputs only. Names {a,total} with modes {i,o} leave just "a". Modes are empty when
        // all arguments are plain inputs.
        for (size_t k = 0; k < names.size(); ++k)
            if (modes.empty() || modes[k] == "i" || modes[k] == "b" || modes[k] == "v")
                inputNames.push_back(names[k]);
        // The loop below indexes `types` up to nargs, so the counts must agree.
        if (static_cast<int>(types.size()) != nargs) continue;
        bool unnamed = false;
        for (int k = 0; k < nargs; ++k) {
            Argument a;
            a.name = k < static_cast<int>(inputNames.size()) ? inputNames[k] : "";
            if (a.name.empty()) unnamed = true;
            a.type = types[k];
            // Defaults belong to the last input arguments: with 3 arguments and 1 default, only
            // index 2 has one.
            a.hasDefault = k >= nargs - ndefaults;
            f.args.push_back(a);
        }
        if (unnamed) continue;  // only named arguments can be called
        functions.emplace(f.name, std::move(f));
    }
}

}  // namespace pelko::gateway
