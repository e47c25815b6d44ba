#pragma once
// What the exposed schema holds: the only names a request may use.

#include <libpq-fe.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelko::gateway {

struct Column {
    std::string name;
    std::string type;  // format_type() text, straight from the catalog
};

struct Relation {
    std::string name;
    std::vector<Column> columns;
    const Column* column(const std::string& n) const;
};

struct ForeignKey {
    std::string name;
    std::string table;    // the referencing table
    std::string foreign;  // the referenced table
    std::vector<std::pair<std::string, std::string>> columns;  // (local column, foreign column)
};

struct Argument {
    std::string name;
    std::string type;
    bool hasDefault = false;
};

struct Function {
    std::string name;
    std::vector<Argument> args;
    std::string returnType;
    bool returnsSet = false;
    bool returnsComposite = false;
    bool returnsVoid = false;
    bool isVolatile = true;
};

class SchemaCache {
public:
    std::string schema = "public";
    std::map<std::string, Relation> relations;
    std::vector<ForeignKey> foreignKeys;
    std::multimap<std::string, Function> functions;

    // Reads the catalog through the given connection; throws std::runtime_error on failure.
    void load(PGconn* conn);
    const Relation* relation(const std::string& name) const;
};

}  // namespace pelko::gateway
