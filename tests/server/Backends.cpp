// The table of the service's test backends (Backends.h): SQLite here; another backend adds its row.
#include "Backends.h"

#include <filesystem>
#include <stdexcept>

namespace srvtest {

namespace {
std::string freshSqlite(const std::string& test, const std::string& dir, std::string&) {
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + test + ".sqlite";
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(path + ext);
    return "sqlite:" + path;
}
}  // namespace

const std::vector<TestBackend>& testBackends() {
    static const std::vector<TestBackend> backends = {
        {"sqlite", freshSqlite},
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
