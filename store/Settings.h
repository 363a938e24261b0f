#pragma once
// The settings store: everything kept between launches, as key/value rows of one SQLite table.
// Keys are case-insensitive (stored upper-cased); values are numbers or texts. Every statement binds
// its key and value; none is ever built from them. Another launch of the game may have the file open
// at the same time: every save is one immediate transaction (eng::SqliteWrites), a save the file
// cannot take now is made again later rather than dropped, and a launch never plays on a copy in
// memory only because the other one holds the file. A number read back is always one every caller
// can take (see loadVar).
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/platform/SqliteWrites.h"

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
    // that cannot be written falls back to a copy in memory for this launch. A file another launch
    // holds, or on a full disk, is used as it is: its saves wait (kept()). Never fails.
    void open(const std::string& dir);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    bool inMemory() const { return inMemory_; }
    const std::string& path() const { return path_; }

    // The stored value. A number row whose value is not a number every caller can take (not finite,
    // outside the range of an int, empty, a text or bytes in the number column) is damaged: it reads
    // as absent, so callers take their default (logged once a launch).
    std::optional<StoredValue> loadVar(const std::string& name);
    // Stores a number or a text; anything else (and a number loadVar would read as damaged) is not
    // stored. Returns whether the row was written now; one the file cannot take yet waits (kept()).
    bool saveVar(const std::string& name, const SettingValue& value);
    bool saveVar(const std::string& name, double v) { return saveVar(name, SettingValue(v)); }
    bool saveVar(const std::string& name, int v) { return saveVar(name, SettingValue(static_cast<double>(v))); }
    bool saveVar(const std::string& name, const char* v) { return saveVar(name, SettingValue(std::string(v))); }
    bool saveVar(const std::string& name, const std::string& v) { return saveVar(name, SettingValue(v)); }

    // Runs `writes` as one immediate transaction: the saves it makes are kept all together or not
    // at all (a save that fails, an exception, or the process dying before the end keeps none of
    // them), and what it reads no other launch changes before it commits. Reads inside see the
    // batch's own saves. A batch inside a batch joins it. Returns whether every save was stored now.
    // When the file cannot take them yet (another launch holds it past the wait, a full disk), the
    // whole batch runs again before the next save, at retryPending() and at close: so `writes` owns
    // everything it uses (it may run after its caller has returned).
    bool batch(const std::function<void()>& writes);

    // Whether a save will be there at the next launch.
    enum class Kept {
        Yes,     // written to the file (and to the platform's lasting copy of it, where it has one)
        NotYet,  // waiting to be written again
        No,      // refused for good, or this launch plays on a copy in memory
    };
    using SaveId = eng::SqliteWrites::Id;
    // The last save or batch made from outside a batch.
    SaveId lastSave() const { return lastSave_; }
    Kept kept(SaveId id) const;
    // Tries the saves that wait again (with a short wait for another launch). True when none waits.
    bool retryPending() { return writes_.retry(); }
    size_t pending() const { return writes_.waiting(); }
    // Where the platform keeps a lasting copy of the documents folder outside the file (the browser's
    // storage), whether that copy holds what was written (Yes), will once a save waiting there lands
    // (NotYet), or never will (No: the device saves nothing); unset, a written save is kept.
    void setLastingCopyCheck(std::function<Kept()> copied) { copied_ = std::move(copied); }

    // The number under the key, or `fallback` when absent or not a number.
    double number(const std::string& name, double fallback = 0);
    // Every row, key as stored.
    std::vector<std::pair<std::string, StoredValue>> all();

private:
    enum class Health { Good, CannotWrite, Damaged, Busy, Full };
    bool openAt(const std::string& path);
    Health check();
    Health checkWaitingForOthers();
    int runBatch(const std::function<void()>& writes);
    void attach(sqlite3* db);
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
    int batchCode_ = SQLITE_OK;  // the first failure inside the open batch
    eng::SqliteWrites writes_{"settings"};
    SaveId lastSave_ = 0;
    std::function<Kept()> copied_;
    std::vector<std::string> damagedLogged_;  // keys whose damaged number was logged this launch
};

extern Settings settings;

}  // namespace bw
