#pragma once
// Turns PostgREST-style requests into one SQL statement with bound parameters. Every name in the
// statement has been found in the schema cache; every value travels as a parameter.

#include "schema_cache.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pelko::gateway {

// An error answered in PostgREST's shape.
struct ApiError : std::runtime_error {
    int status;
    std::string code;
    std::optional<std::string> details;
    std::optional<std::string> hint;
    ApiError(int status, std::string code, const std::string& message,
             std::optional<std::string> details = std::nullopt, std::optional<std::string> hint = std::nullopt)
        : std::runtime_error(message), status(status), code(std::move(code)), details(std::move(details)),
          hint(std::move(hint)) {}
};

struct SqlStatement {
    std::string sql;
    std::vector<std::optional<std::string>> params;
    bool readOnly = true;
    bool returnsNothing = false;  // void function: answer 204
    bool singleValue = false;     // scalar or single composite: the body is the value itself
};

// Query-string items in their order of appearance, already percent-decoded.
using QueryItems = std::vector<std::pair<std::string, std::string>>;

// GET /<table>?select=...&col=op.value&order=...&limit=...&offset=...
// The statement yields one row: the JSON body text and the row count.
SqlStatement buildRead(const SchemaCache& cache, const std::string& table, const QueryItems& query);

// POST /rpc/<fn> with a JSON object of named arguments.
// The statement yields one row with the JSON body text (no row when it returns nothing).
SqlStatement buildCall(const SchemaCache& cache, const std::string& function, const nlohmann::json& args);

std::string quoteIdent(const std::string& name);

}  // namespace pelko::gateway
