#pragma once
// A store's file read as another program reads it, for the tests and the soak that check what a game
// left on disk: opened read-only, never written, and closed before the answer is returned.
#include <map>
#include <string>

namespace bwtest {

// Every row of `sql` on the SQLite file at `path`, its first column as key and its second as number;
// empty when the file or the query cannot be read (a table not made yet).
std::map<std::string, double> queryRows(const std::string& path, const char* sql);

}  // namespace bwtest
