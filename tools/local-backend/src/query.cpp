/*
 * Turns a table read or a function call into SQL text plus a list of values to bind. For a read,
 * SelectParser turns the select text into a tree of SelectItem, and one Builder walks that tree,
 * then the filters, then the order, resolving names through the schema cache. Embedded relations
 * recurse between columns() and embed(), each becoming a correlated subquery in its parent's
 * select list. A call uses neither class: it looks for the single overload whose arguments fit the
 * names given. Input that doesn't fit leaves as an ApiError before any statement is returned, and
 * nothing here talks to the database.
 */
#include "query.h"

#include "input_limits.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace pelko::gateway {

namespace {

ApiError parseError(const std::string& what, const std::string& details) {
    return ApiError(400, "PGRST100", "\"failed to parse " + what + "\"", details);
}

// One entry of a select list, and a node of the tree when it embeds a relation. An unset
// `children` means a plain column, while a set but empty one means `rel()`, which columns() widens
// to all columns of that relation.
struct SelectItem {
    bool star = false;
    std::string alias;
    std::string name;
    std::string hint;                   // embed!hint
    std::optional<std::vector<SelectItem>> children;  // set for an embedded relation
};

// select=*,rel(col,other(*)),alias:col — whitespace outside quotes is ignored.
class SelectParser {
public:
    explicit SelectParser(const std::string& text) {
        // Flipping the flag at each quote keeps blanks inside quoted names: `id, "my col"` becomes
        // `id,"my col"`. The parsing methods can then ignore whitespace altogether, and pos_
        // counts in this shortened text.
        bool quoted = false;
        for (char c : text) {
            if (c == '"') quoted = !quoted;
            if (!quoted && std::isspace(static_cast<unsigned char>(c))) continue;
            s_ += c;
        }
        raw_ = text;
    }

    std::vector<SelectItem> parse() {
        auto items = list();
        // list() stops at the first character it has no use for, so leftovers surface here: `a)`
        // stops at position 1 of 2 and is rejected.
        if (pos_ != s_.size()) fail();
        return items;
    }

private:
    std::string s_, raw_;
    size_t pos_ = 0;
    // Counts the parentheses open at the moment, not all embeds seen, so siblings such as
    // `a(*),b(*)` reach depth 1 only.
    int depth_ = 0;

    [[noreturn]] void fail() const {
        throw parseError("select parameter (" + raw_ + ")",
                         "unexpected input at position " + std::to_string(pos_));
    }
    bool peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

    // Yields at least one item. An empty text or a trailing comma still calls item(), which then
    // fails in name() for want of a name.
    std::vector<SelectItem> list() {
        std::vector<SelectItem> items;
        items.push_back(item());
        while (peek(',')) {
            ++pos_;
            items.push_back(item());
        }
        return items;
    }

    // Reads a quoted name up to its closing quote, or a bare one up to the first character outside
    // the accepted set. Bytes from 0x80 up are accepted, so UTF-8 names work without quotes. An
    // empty name fails in either form, so callers can take an empty alias or hint to mean "not
    // given".
    std::string name() {
        std::string out;
        if (peek('"')) {
            ++pos_;
            while (pos_ < s_.size() && s_[pos_] != '"') out += s_[pos_++];
            if (!peek('"')) fail();
            ++pos_;
        } else {
            while (pos_ < s_.size()) {
                char c = s_[pos_];
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
                    static_cast<unsigned char>(c) >= 0x80)
                    out += s_[pos_++];
                else
                    break;
            }
        }
        if (out.empty()) fail();
        return out;
    }

    // Reads one entry in the fixed order alias, name, hint, parenthesised children. Children come
    // from list(), which calls back here, so the recursion follows the nesting of the text.
    SelectItem item() {
        SelectItem it;
        if (peek('*')) {
            ++pos_;
            it.star = true;
            return it;
        }
        it.name = name();
        // What was read first turns out to be the alias once a single colon follows. A double
        // colon is left unread: `id::text` ends this item after `id`, and parse() then fails at
        // position 2.
        if (peek(':') && !(pos_ + 1 < s_.size() && s_[pos_ + 1] == ':')) {
            ++pos_;
            it.alias = it.name;
            it.name = name();
        }
        if (peek('!')) {
            ++pos_;
            it.hint = name();
        }
        if (peek('(')) {
            ++pos_;
            // Each level is a nested subquery: deep ones cost the database time and memory far
            // beyond what their short text suggests.
            if (++depth_ > kMaxEmbedDepth)
                throw parseError("select parameter (" + raw_ + ")",
                                 "embedded resources nest deeper than " + std::to_string(kMaxEmbedDepth) + " levels");
            // `rel()` has to be caught before list(), which would insist on a first item.
            it.children = peek(')') ? std::vector<SelectItem>{} : list();
            // Taken back as soon as the children are read, so the next sibling starts from the
            // same depth.
            --depth_;
            if (!peek(')')) fail();
            ++pos_;
        } else if (!it.hint.empty()) {
            // A hint chooses between foreign keys, so `col!x` without parentheses has nothing to
            // apply to.
            fail();
        }
        return it;
    }
};

// Called before a column name goes into the SQL, so an unknown one is answered with 400 and
// PostgreSQL's own code for an undefined column, without a trip to the database.
void checkColumn(const Relation& rel, const std::string& column) {
    if (!rel.column(column))
        throw ApiError(400, "42703", "column " + rel.name + "." + column + " does not exist");
}

// State shared by all parts of one statement. Parameter numbers and subquery aliases both run on
// through nested embeds, so a Builder serves a single statement.
struct Builder {
    const SchemaCache& cache;
    std::vector<std::optional<std::string>> params;
    int aliasCounter = 0;

    // The placeholder number is the list's size after the push, so the first value is $1. The
    // order of calls therefore fixes the order of params, and entries must not be removed or moved
    // afterwards.
    std::string bind(std::optional<std::string> v) {
        params.push_back(std::move(v));
        return "$" + std::to_string(params.size());
    }

    // The foreign key joining `from` to the embedded `target`, and whether `from` holds it
    // (many-to-one: one object) or `target` does (one-to-many: a list).
    std::pair<const ForeignKey*, bool> relationship(const std::string& from, const std::string& target,
                                                    const std::string& hint) {
        std::vector<std::pair<const ForeignKey*, bool>> found;
        for (const auto& fk : cache.foreignKeys) {
            // A hint may be the constraint's name or a column on either side of the key. With two
            // keys from orders to addresses, `addresses!billing_id(*)` keeps just the one that
            // uses billing_id.
            const bool matchesHint =
                hint.empty() || fk.name == hint ||
                std::any_of(fk.columns.begin(), fk.columns.end(),
                            [&](const auto& c) { return c.first == hint || c.second == hint; });
            if (!matchesHint) continue;
            if (fk.table == from && fk.foreign == target) found.emplace_back(&fk, true);
            else if (fk.table == target && fk.foreign == from) found.emplace_back(&fk, false);
        }
        if (found.empty())
            throw ApiError(400, "PGRST200",
                           "Could not find a relationship between '" + from + "' and '" + target +
                               "' in the schema cache",
                           "Searched for a foreign key relationship between '" + from + "' and '" + target +
                               "' in the schema '" + cache.schema + "', but no matches were found.");
        // Guessing between several keys could silently join the wrong rows, so the request is
        // refused and the candidates are listed for use as a hint.
        if (found.size() > 1) {
            std::string names;
            for (const auto& f : found) names += (names.empty() ? "" : ", ") + f.first->name;
            throw ApiError(300, "PGRST201",
                           "Could not embed because more than one relationship was found for '" + from +
                               "' and '" + target + "'",
                           names, "Try changing '" + target + "' to one of the relationships, e.g. '" +
                                      target + "!" + found.front().first->name + "'.");
        }
        return found.front();
    }

    // The select list of one relation under alias `self`.
    std::string columns(const Relation& rel, const std::string& self, const std::vector<SelectItem>& items) {
        // Emits the entries in request order. Plain columns are checked against the relation;
        // embedded ones are checked in embed(), which calls back here for their own columns.
        std::vector<std::string> out;
        for (const auto& it : items) {
            if (it.star) {
                out.push_back(self + ".*");
            } else if (!it.children) {
                checkColumn(rel, it.name);
                std::string col = self + "." + quoteIdent(it.name);
                if (!it.alias.empty()) col += " as " + quoteIdent(it.alias);
                out.push_back(col);
            } else {
                out.push_back(embed(rel, self, it));
            }
        }
        // Reached for `rel()`, whose list of children is empty; without it the SQL would read
        // "select from".
        if (out.empty()) out.push_back(self + ".*");
        return [&] {
            std::string s;
            for (const auto& c : out) s += (s.empty() ? "" : ", ") + c;
            return s;
        }();
    }

    // Builds the subquery for one embedded relation. It refers to the parent's alias in its where
    // clause, so it runs for each parent row and must stand inside the parent's select list.
    std::string embed(const Relation& parent, const std::string& parentAlias, const SelectItem& it) {
        const Relation* target = cache.relation(it.name);
        if (!target)
            throw ApiError(400, "PGRST200",
                           "Could not find a relationship between '" + parent.name + "' and '" + it.name +
                               "' in the schema cache");
        auto [fk, toOne] = relationship(parent.name, target->name, it.hint);
        // `_e` and `_r` names draw on one counter. A lone embed gets _e1 and _r2; with another
        // inside it the order is _e1, _e2, _r3, _r4, since the inner one is finished before the
        // outer row alias is taken. Unique names stop an inner subquery from hiding the outer
        // alias it joins to.
        const std::string self = "_e" + std::to_string(++aliasCounter);
        std::string join;
        // Each pair is (column in the table holding the key, column it refers to), so the sides
        // swap with the direction. For orders.customer_id referring to customers.id, embedding
        // customers in orders gives `_e1."id" = _t."customer_id"`, and orders in customers gives
        // `_e1."customer_id" = _t."id"`. Keys of several columns are joined with "and".
        for (const auto& [local, foreign] : fk->columns) {
            if (!join.empty()) join += " and ";
            join += toOne ? self + "." + quoteIdent(foreign) + " = " + parentAlias + "." + quoteIdent(local)
                          : self + "." + quoteIdent(local) + " = " + parentAlias + "." + quoteIdent(foreign);
        }
        const std::string inner = "select " + columns(*target, self, *it.children) + " from " +
                                  quoteIdent(cache.schema) + "." + quoteIdent(target->name) + " " + self +
                                  " where " + join;
        const std::string key = quoteIdent(it.alias.empty() ? it.name : it.alias);
        const std::string row = "_r" + std::to_string(++aliasCounter);
        // To-one gives an object, or null when no row matches. The to-many form below needs
        // coalesce, because json_agg over no rows is null rather than an empty list.
        if (toOne) return "(select row_to_json(" + row + ") from (" + inner + ") " + row + ") as " + key;
        return "coalesce((select json_agg(" + row + ") from (" + inner + ") " + row + "), '[]'::json) as " + key;
    }

    // Turns one `column=op.value` item into a condition. `id` with `eq.5` becomes `_t."id" = $1`
    // with "5" in params.
    std::string filter(const Relation& rel, const std::string& self, const std::string& column,
                       const std::string& expr) {
        if (column.find('.') != std::string::npos)
            throw parseError("filter (" + column + ")", "filters on embedded resources are not supported");
        checkColumn(rel, column);
        const std::string col = self + "." + quoteIdent(column);
        std::string rest = expr;
        bool negate = false;
        if (rest.rfind("not.", 0) == 0) {
            negate = true;
            rest = rest.substr(4);
        }
        // Splits at the first dot only, so the value may hold dots itself: `eq.1.5` is operator eq
        // with value 1.5.
        const auto dot = rest.find('.');
        if (dot == std::string::npos) throw parseError("filter (" + expr + ")", "missing operator");
        const std::string op = rest.substr(0, dot), value = rest.substr(dot + 1);
        std::string cond;
        static const std::vector<std::pair<std::string, std::string>> comparisons = {
            {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
        auto cmp = std::find_if(comparisons.begin(), comparisons.end(), [&](auto& p) { return p.first == op; });
        if (cmp != comparisons.end()) {
            cond = col + " " + cmp->second + " " + bind(value);
        } else if (op == "like" || op == "ilike") {
            // `*` stands in for the SQL wildcard, so `like.ab*` binds `ab%`. The column is cast to
            // text so that patterns also work on other types.
            std::string pattern = value;
            std::replace(pattern.begin(), pattern.end(), '*', '%');
            cond = col + "::text " + (op == "like" ? "like " : "ilike ") + bind(pattern);
        } else if (op == "is") {
            // The word after "is" is part of SQL's grammar and can't be a parameter, so it goes
            // into the text itself. That makes the fixed list below essential: nothing but these
            // four words may reach `cond`.
            std::string v = value;
            std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
            if (v != "null" && v != "true" && v != "false" && v != "unknown")
                throw parseError("filter (" + expr + ")", "is expects null, true, false or unknown");
            cond = col + " is " + v;
        } else if (op == "in") {
            // The whole list travels as one array parameter, so the SQL keeps its shape however
            // many items are given.
            cond = col + " = any(" + bind(arrayLiteral(expr, value)) + ")";
        } else {
            throw parseError("filter (" + expr + ")", "unknown operator " + op);
        }
        // The parentheses make "not" cover the whole comparison: `not.is.null` becomes `not
        // (_t."c" is null)`.
        return negate ? "not (" + cond + ")" : cond;
    }

    // in.(a,b,"c,d") becomes the array literal {"a","b","c,d"}.
    static std::string arrayLiteral(const std::string& expr, const std::string& value) {
        if (value.size() < 2 || value.front() != '(' || value.back() != ')')
            throw parseError("filter (" + expr + ")", "in expects a parenthesised list");
        std::vector<std::string> items;
        std::string cur;
        bool quoted = false, started = false;
        // Walks the text between the outer parentheses. `started` records that the current item
        // exists even when it is empty, which `cur` alone can't tell.
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            char c = value[i];
            if (quoted) {
                // The bound keeps the escaped character inside the list: a backslash right before
                // the closing parenthesis is taken as an ordinary character.
                if (c == '\\' && i + 2 < value.size()) cur += value[++i];
                else if (c == '"') quoted = false;
                else cur += c;
            } else if (c == '"') {
                quoted = started = true;
            } else if (c == ',') {
                items.push_back(cur);
                cur.clear();
                started = false;
            } else {
                cur += c;
                started = true;
            }
        }
        // Adds the last item, which no comma ends. `()` gives `{}`, `("")` gives `{""}`, and
        // `(a,)` gives `{"a",""}`.
        if (started || !items.empty()) items.push_back(cur);
        std::string out = "{";
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += ',';
            // Quoting each item keeps commas and braces as data and makes the word NULL a string
            // instead of a null element. Quotes and backslashes inside need a backslash of their
            // own.
            out += '"';
            for (char c : items[i]) {
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            out += '"';
        }
        return out + "}";
    }

    // Turns `name.desc.nullslast,id` into `_t."name" desc nulls last, _t."id"`. Modifiers are
    // matched against fixed words and replaced by fixed SQL, so request text is not copied into
    // the clause beyond checked column names.
    std::string order(const Relation& rel, const std::string& self, const std::string& text) {
        std::string out;
        size_t start = 0;
        // `<=` lets a trailing comma produce one more, empty term, which is then refused: for `a,`
        // the second round starts at 2, the size of the text.
        while (start <= text.size()) {
            auto end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            std::string term = text.substr(start, end - start);
            std::vector<std::string> parts;
            size_t p = 0;
            while (true) {
                auto d = term.find('.', p);
                parts.push_back(term.substr(p, d == std::string::npos ? std::string::npos : d - p));
                if (d == std::string::npos) break;
                p = d + 1;
            }
            // A term is a column and at most two modifiers.
            if (parts.empty() || parts[0].empty() || parts.size() > 3)
                throw parseError("order (" + text + ")", "bad order term");
            checkColumn(rel, parts[0]);
            std::string t = self + "." + quoteIdent(parts[0]);
            for (size_t i = 1; i < parts.size(); ++i) {
                if (parts[i] == "asc") t += " asc";
                else if (parts[i] == "desc") t += " desc";
                else if (parts[i] == "nullsfirst") t += " nulls first";
                else if (parts[i] == "nullslast") t += " nulls last";
                else throw parseError("order (" + text + ")", "unknown modifier " + parts[i]);
            }
            out += (out.empty() ? "" : ", ") + t;
            start = end + 1;
        }
        return out;
    }
};

long long parseCount(const std::string& what, const std::string& v) {
    // Twelve digits at most keep stoll well within range, and digits only rule out signs and
    // blanks. buildRead puts the number straight into the SQL, so it has to be a plain integer.
    if (v.empty() || v.size() > 12 || !std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); }))
        throw parseError(what + " parameter (" + v + ")", "expected a non-negative integer");
    return std::stoll(v);
}

}  // namespace

// Doubles each quote inside the name, so `a"b` becomes `"a""b"`. Select aliases come from the
// request and are not looked up in the cache, so this doubling is what keeps them within one
// identifier.
std::string quoteIdent(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

SqlStatement buildRead(const SchemaCache& cache, const std::string& table, const QueryItems& query) {
    const Relation* rel = cache.relation(table);
    if (!rel)
        throw ApiError(404, "PGRST205",
                       "Could not find the table '" + cache.schema + "." + table + "' in the schema cache");
    Builder b{cache, {}, 0};
    const std::string self = "_t";
    // Without a select parameter the result is `*`.
    std::vector<SelectItem> items = {SelectItem{true, "", "", "", std::nullopt}};
    std::vector<std::string> where;
    std::string orderBy;
    std::optional<long long> limit, offset;
    std::set<std::string> seen;
    // A first pass takes out the four reserved keys, wherever they stand in the query; the second
    // treats all other keys as column filters.
    for (const auto& [key, value] : query) {
        if (key == "select" || key == "order" || key == "limit" || key == "offset") {
            // A repeated reserved key has no single meaning and is refused. Column filters may
            // repeat: `id=gte.1&id=lt.9` gives two conditions joined with "and".
            if (!seen.insert(key).second) throw parseError(key + " parameter", "given more than once");
            if (key == "select") items = SelectParser(value).parse();
            else if (key == "order") orderBy = value;
            else if (key == "limit") limit = parseCount(key, value);
            else offset = parseCount(key, value);
        }
    }
    const std::string cols = b.columns(*rel, self, items);
    for (const auto& [key, value] : query) {
        if (key == "select" || key == "order" || key == "limit" || key == "offset") continue;
        where.push_back(b.filter(*rel, self, key, value));
    }
    std::string sql = "select " + cols + " from " + quoteIdent(cache.schema) + "." + quoteIdent(rel->name) + " " + self;
    for (size_t i = 0; i < where.size(); ++i) sql += (i ? " and " : " where ") + where[i];
    if (!orderBy.empty()) sql += " order by " + b.order(*rel, self, orderBy);
    if (limit) sql += " limit " + std::to_string(*limit);
    if (offset) sql += " offset " + std::to_string(*offset);
    SqlStatement st;
    // Order, limit and offset apply inside, before aggregation, so the count is that of the rows
    // returned and not of the whole table. Coalesce turns an empty result into `[]`.
    st.sql = "select coalesce(json_agg(_body), '[]'::json)::text, count(*) from (" + sql + ") _body";
    st.params = std::move(b.params);
    return st;
}

SqlStatement buildCall(const SchemaCache& cache, const std::string& function, const nlohmann::json& args) {
    if (!args.is_object())
        throw ApiError(400, "PGRST102", "Invalid body: expected a JSON object of named arguments");
    std::vector<std::string> given;
    for (const auto& [k, v] : args.items()) given.push_back(k);
    // The binary_search below depends on this order.
    std::sort(given.begin(), given.end());

    const Function* match = nullptr;
    auto range = cache.functions.equal_range(function);
    for (auto it = range.first; it != range.second; ++it) {
        const Function& f = it->second;
        // An overload fits when it knows every name given and, by the second test, when every
        // argument without a default is given. For f(a, b default), {"a":1} fits, while {"b":1}
        // lacks a and {"a":1,"c":2} names an unknown c.
        bool ok = std::all_of(given.begin(), given.end(), [&](const std::string& n) {
            return std::any_of(f.args.begin(), f.args.end(), [&](const Argument& a) { return a.name == n; });
        });
        ok = ok && std::all_of(f.args.begin(), f.args.end(), [&](const Argument& a) {
            return a.hasDefault || std::binary_search(given.begin(), given.end(), a.name);
        });
        if (ok) {
            // Defaults can make two overloads fit the same names, so the search goes on after a
            // first match to detect that.
            if (match)
                throw ApiError(300, "PGRST203",
                               "Could not choose the best candidate function between: " + cache.schema + "." +
                                   function);
            match = &f;
        }
    }
    if (!match) {
        std::string names;
        for (const auto& n : given) names += (names.empty() ? "" : ", ") + n;
        throw ApiError(404, "PGRST202",
                       "Could not find the function " + cache.schema + "." + function + "(" + names +
                           ") in the schema cache",
                       "Searched for the function " + cache.schema + "." + function +
                           (given.empty() ? " without parameters" : " with parameters " + names) +
                           ", but no matches were found in the schema cache.");
    }

    SqlStatement st;
    std::string call;
    for (const auto& a : match->args) {
        // An argument left out here has a default, as the match required, and PostgreSQL fills it
        // in.
        if (!args.contains(a.name)) continue;
        const auto& v = args.at(a.name);
        std::optional<std::string> text;
        // Strings are taken as they are, since dump() would add JSON quotes. Numbers, arrays and
        // objects go as their JSON text, and null leaves `text` unset.
        if (v.is_string()) text = v.get<std::string>();
        else if (v.is_boolean()) text = v.get<bool>() ? "true" : "false";
        else if (!v.is_null()) text = v.dump();
        st.params.push_back(std::move(text));
        // Named notation lets arguments be skipped, as in `"a" := $1::integer`. The cast gives
        // each text parameter the declared type.
        call += (call.empty() ? "" : ", ") + quoteIdent(a.name) + " := $" + std::to_string(st.params.size()) +
                "::" + a.type;
    }
    const std::string fn = quoteIdent(cache.schema) + "." + quoteIdent(match->name) + "(" + call + ")";
    st.readOnly = !match->isVolatile;
    // The order of these tests matters: a function returning a set of composites must get the list
    // form, so the set test comes before the composite one.
    if (match->returnsVoid) {
        st.sql = "select " + fn;
        st.returnsNothing = true;
    } else if (match->returnsSet) {
        st.sql = "select coalesce(json_agg(_r), '[]'::json)::text from " + fn + " _r";
    } else if (match->returnsComposite) {
        st.sql = "select row_to_json(_r)::text from " + fn + " _r";
        st.singleValue = true;
    } else {
        st.sql = "select to_json(" + fn + ")::text";
        st.singleValue = true;
    }
    return st;
}

}  // namespace pelko::gateway
