#pragma once
// The settings store: everything kept between launches, as key/value rows of one SQLite table.
// Keys are case-insensitive (stored upper-cased); values are numbers or texts.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace bw {

// What a caller may hand to saveVar; only numbers and texts are stored.
using SettingValue = std::variant<std::monostate, bool, double, std::string>;
using StoredValue = std::variant<double, std::string>;

class Settings {
public:
    ~Settings();
    // Opens (creating if needed) DIR/settings.db. A damaged file is moved aside as
    // settings.db.corrupt-N and a fresh store started; a directory that cannot be written falls back
    // to a store in memory for this launch. Never fails.
    void open(const std::string& dir);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    bool inMemory() const { return inMemory_; }
    const std::string& path() const { return path_; }

    std::optional<StoredValue> loadVar(const std::string& name);
    // Stores a number or a text; anything else is not stored. Returns whether the row was written.
    bool saveVar(const std::string& name, const SettingValue& value);
    bool saveVar(const std::string& name, double v) { return saveVar(name, SettingValue(v)); }
    bool saveVar(const std::string& name, int v) { return saveVar(name, SettingValue(static_cast<double>(v))); }
    bool saveVar(const std::string& name, const char* v) { return saveVar(name, SettingValue(std::string(v))); }
    bool saveVar(const std::string& name, const std::string& v) { return saveVar(name, SettingValue(v)); }

    // The number under the key, or `fallback` when absent or not a number.
    double number(const std::string& name, double fallback = 0);
    // Every row, key as stored.
    std::vector<std::pair<std::string, StoredValue>> all();

private:
    bool openAt(const std::string& path);
    bool healthy();
    std::string moveAside();

    sqlite3* db_ = nullptr;
    std::string path_;
    bool inMemory_ = false;
};

extern Settings settings;

}  // namespace bw
