#pragma once
// Access to the test cluster of the backend tests (started by the CTest fixture pg-fixture).

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

namespace pelko::pgtest {

struct Result {
    bool ok = false;
    std::string sqlState;  // empty on success
    std::string message;
    std::vector<std::vector<std::optional<std::string>>> rows;

    const std::optional<std::string>& at(size_t row, size_t col) const { return rows.at(row).at(col); }
};

class Connection {
public:
    explicit Connection(const std::string& conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with text parameters ($1, $2, ...); nullopt binds SQL NULL.
    Result exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
    // Runs a script of several statements (no parameters).
    Result script(const std::string& sql);

private:
    PGconn* conn_ = nullptr;
};

// The socket folder of the running test cluster; fails the test run when the fixture is missing.
std::string socketDir();
std::string conninfoFor(const std::string& database);

// A fresh database copied from the migrated and seeded template; dropped again at the end.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    const std::string& name() const { return name_; }
    std::string conninfo() const { return conninfoFor(name_); }

private:
    std::string name_;
};

// A cluster of its own, for tests that kill or restart PostgreSQL: created in a temporary folder
// with the schema and seed in the database "pelko", stopped and removed at the end.
class PrivateCluster {
public:
    PrivateCluster();
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    const std::string& socketDir() const { return socket_; }
    std::string conninfo(const std::string& user = "postgres") const;
    void start();
    void stop();  // immediate shutdown: what a crash leaves behind, then recovery at the next start

private:
    std::string dir_, socket_;
};

std::string readFile(const std::string& path);
std::string sourceDir();  // the repository root

}  // namespace pelko::pgtest
