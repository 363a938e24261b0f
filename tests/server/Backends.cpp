// The table of the service's test backends (Backends.h): SQLite, and PostgreSQL on the tests' own server
// (tests/server_postgres_cluster.h).
#include "Backends.h"

#include <filesystem>
#include <stdexcept>

#include "server_postgres_cluster.h"

namespace srvtest {

namespace {
std::string freshSqlite(const std::string& test, const std::string& dir, std::string&) {
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + test + ".sqlite";
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(path + ext);
    return "sqlite:" + path;
}
// A fresh database on this test process's own PostgreSQL (started at the first, stopped at the exit).
// Skipped only where the server is not installed: one that will not start is a failure.
std::string freshPostgres(const std::string&, const std::string&, std::string& why) {
    if (!bwtest::postgresInstalled(why)) return "";
    return bwtest::freshPostgresDatabase();
}
}  // namespace

const std::vector<TestBackend>& testBackends() {
    static const std::vector<TestBackend> backends = {
        {"sqlite", freshSqlite},
        {"postgresql", freshPostgres},
    };
    return backends;
}

std::vector<std::string> testBackendNames() {
    std::vector<std::string> names;
    for (auto& b : testBackends()) names.push_back(b.name);
    return names;
}

const TestBackend& testBackend(const std::string& name) {
    for (auto& b : testBackends())
        if (b.name == name) return b;
    throw std::runtime_error("no test backend " + name);
}

}  // namespace srvtest
