#pragma once
// The online service's schema, as numbered steps that both backends apply in order, each once: a
// store records the last step it took (schema_version) and takes the ones after it at start. A step is
// never edited once released: a change is a new step. The SQL is the common ground of SQLite and
// PostgreSQL; the one word they spell differently, the type of a byte string, is written BYTES and
// each backend puts its own (BLOB, BYTEA).
#include <string>
#include <vector>

namespace srv {

struct Migration {
    int version;
    std::vector<const char*> statements;
};

const std::vector<Migration>& migrations();

// A statement with BYTES replaced by the backend's byte string type.
std::string migrationSql(const char* statement, const char* bytesType);

}  // namespace srv
