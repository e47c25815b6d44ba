/*
 * Gives the backend tests their PostgreSQL access: a thin layer over libpq, plus databases and
 * clusters that live as long as the objects that own them. SQL errors come back in a Result for
 * the test to inspect, while setup failures throw. socketDir finds the shared cluster of this
 * ctest run, conninfoFor builds on it, and TestDatabase copies the template there. PrivateCluster
 * drives the backend-cluster script on a folder of its own.
 */
#include "pg_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace pelko::pgtest {

namespace {
// Takes ownership of res and clears it after copying everything out. A null result, which libpq
// returns when it cannot send or runs out of memory, counts as a fatal error and ends with the
// state "?".
Result collect(PGresult* res) {
    Result out;
    const auto status = PQresultStatus(res);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        out.ok = true;
        for (int r = 0; r < PQntuples(res); ++r) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < PQnfields(res); ++c) {
                // PQgetvalue returns an empty string for NULL too, so the null flag has to be
                // asked first.
                if (PQgetisnull(res, r, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            }
            out.rows.push_back(std::move(row));
        }
    } else {
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        out.sqlState = state ? state : "?";
        out.message = PQresultErrorMessage(res);
    }
    PQclear(res);
    return out;
}
}  // namespace

Connection::Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    // The destructor does not run when a constructor throws, so the handle is released here. The
    // message is copied first, because PQfinish frees it.
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw std::runtime_error("cannot connect to the test cluster: " + msg);
    }
    // Without a processor of its own, libpq prints notices to stderr.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() {
    if (conn_) PQfinish(conn_);
}

// The pointers in values refer to the strings in params, which outlive the call. No types are
// passed, so the server infers them, and the final 0 asks for results as text.
Result Connection::exec(const std::string& sql, const std::vector<std::optional<std::string>>& params) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    return collect(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0));
}

// Only the result of the last statement run comes back. An error ends the script, and without an
// explicit begin the statements share one transaction.
Result Connection::script(const std::string& sql) { return collect(PQexec(conn_, sql.c_str())); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string sourceDir() { return PELKO_SOURCE_DIR; }

namespace {
// The parent of a process, from /proc; 0 when it cannot be read.
long parentOf(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');  // the command name may hold spaces and parentheses
    if (close == std::string::npos) return 0;
    // After the parenthesis come the state letter and the parent: "12 (a b) S 7" leaves " S 7" and
    // gives 7.
    std::istringstream fields(stat.substr(close + 1));
    std::string processState;
    long parent = 0;
    fields >> processState >> parent;
    return parent;
}
}  // namespace

// The fixture keys its cluster by the ctest process of the run (see pg-fixture), which is an
// ancestor of every test it starts, wrappers such as `cmake -E env` in between.
std::string socketDir() {
    const char* state = std::getenv("PELKO_PG_STATE");
    if (!state) throw std::runtime_error("PELKO_PG_STATE is not set: run the tests through ctest");
    // Collects the ancestors first, nearest first. The walk stops at pid 1, at an unreadable
    // process (0) or after 64 steps.
    std::vector<std::string> runs;
    for (long pid = static_cast<long>(getppid()); pid > 1 && runs.size() < 64; pid = parentOf(pid))
        runs.push_back(std::to_string(pid));
    for (const auto& run : runs) {
        const std::string file = std::string(state) + "/run-" + run + "/socket";
        if (!std::filesystem::exists(file)) continue;
        // The file holds the folder name; a trailing line break would end up inside the connection
        // string.
        std::string dir = readFile(file);
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
        return dir;
    }
    throw std::runtime_error("no backend cluster of this ctest run under " + std::string(state) +
                             ": run the tests through ctest");
}

// A host that starts with a slash makes libpq use the Unix socket in that folder.
std::string conninfoFor(const std::string& database) {
    return "host=" + socketDir() + " dbname=" + database + " user=postgres";
}

namespace {
void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}
std::string cluster() { return sourceDir() + "/scripts/backend-cluster"; }
}  // namespace

PrivateCluster::PrivateCluster() {
    std::string pattern = "/tmp/pelko-pgown.XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    dir_ = pattern;
    socket_ = dir_ + "/pg/run";
    try {
        // Run as root, the cluster belongs to the postgres user, which must reach the folder.
        std::filesystem::permissions(dir_, std::filesystem::perms(0755));
        // Durable, as ./run has it: an immediate stop must not lose what was committed.
        shell(cluster() + " init " + dir_ + "/pg >/dev/null");
        start();
        shell("psql -X -q -h " + socket_ + " -U postgres -d postgres -c 'create database pelko' >/dev/null");
        shell(cluster() + " apply " + dir_ + "/pg pelko");
    } catch (...) {
        this->~PrivateCluster();
        throw;
    }
}

// The server is stopped before its files are removed. Failures of both steps are ignored.
PrivateCluster::~PrivateCluster() {
    if (dir_.empty()) return;
    std::system((cluster() + " stop " + dir_ + "/pg >/dev/null 2>&1").c_str());
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
}

std::string PrivateCluster::conninfo(const std::string& user) const {
    return "host=" + socket_ + " dbname=pelko user=" + user;
}

// The data and socket paths stay the same, so a conninfo obtained earlier is valid again after a
// restart.
void PrivateCluster::start() { shell(cluster() + " start " + dir_ + "/pg"); }

void PrivateCluster::stop() {
    shell(cluster() + " stop " + dir_ + "/pg immediate");
}

TestDatabase::TestDatabase() {
    // Random names keep tests that run in parallel on one cluster apart. Lower-case hex after "t_"
    // is a valid identifier without quotes.
    std::random_device rd;
    std::ostringstream name;
    name << "t_" << std::hex << rd() << rd();
    name_ = name.str();
    Connection admin(conninfoFor("postgres"));
    auto r = admin.exec("create database " + name_ + " template pelko_template");
    if (!r.ok) throw std::runtime_error("cannot create test database: " + r.message);
}

TestDatabase::~TestDatabase() {
    try {
        Connection admin(conninfoFor("postgres"));
        // "with (force)" ends sessions still open on the database, which would otherwise block the
        // drop. Exceptions are swallowed because they must not leave a destructor.
        admin.exec("drop database if exists " + name_ + " with (force)");
    } catch (...) {
    }
}

}  // namespace pelko::pgtest
