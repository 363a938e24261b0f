#pragma once
// The settings store: everything kept between launches, as key/value rows of one SQLite table.
// Keys are case-insensitive (stored upper-cased); values are numbers or texts. Every statement binds
// its key and value; none is ever built from them.
#include <sqlite3.h>

#include <functional>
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
    // Opens (creating if needed) DIR/settings.db and proves it can be read and written with the
    // store's own statements. A damaged file, or one whose tb_settings those statements cannot use,
    // is moved aside as settings.db.corrupt-N (logged) and a fresh store started; a file or directory
    // that cannot be written falls back to a copy in memory for this launch. Never fails.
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

    // Runs `writes` as one transaction: the saves it makes are kept all together or not at all (a
    // save that fails, an exception, or the process dying before the end keeps none of them). Reads
    // inside see the batch's own saves. A batch inside a batch joins it. Returns whether every save
    // was stored; when the store cannot start a transaction `writes` does not run.
    bool batch(const std::function<void()>& writes);

    // The number under the key, or `fallback` when absent or not a number.
    double number(const std::string& name, double fallback = 0);
    // Every row, key as stored.
    std::vector<std::pair<std::string, StoredValue>> all();

private:
    enum class Health { Good, CannotWrite, Damaged };
    bool openAt(const std::string& path);
    Health check();
    bool copyToMemory();
    std::string moveAside();
    int write(const std::string& key, const SettingValue& value);
    int writeRow(const std::string& key, const SettingValue& value);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::string problem_;     // what the last check found wrong
    std::string writeError_;  // why the last write failed
    bool inMemory_ = false;
    int batchDepth_ = 0;
    bool batchFailed_ = false;
};

extern Settings settings;

}  // namespace bw
