/*
 * Reads a query's rows into a map; a failed open or prepare skips ahead to the cleanup and returns
 * the map empty.
 */
#include "QueryRows.h"

#include <sqlite3.h>

namespace bwtest {

std::map<std::string, double> queryRows(const std::string& path, const char* sql) {
    std::map<std::string, double> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Rows with a null key are skipped, and a later row replaces an earlier one with the same
        // key.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                if (auto* k = sqlite3_column_text(st, 0)) out[reinterpret_cast<const char*>(k)] = sqlite3_column_double(st, 1);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace bwtest
