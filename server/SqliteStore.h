#pragma once
// The embedded store: one SQLite file in WAL mode (readers never wait for the writer), opened as
// "sqlite:PATH". One connection, its calls serialised: the service's writes are a few small
// transactions a run, far below what one connection does. It never keeps a statement's result past
// the call that read it.
#include <mutex>
#include <string>

#include "server/RunStore.h"

struct sqlite3;

namespace srv {

class SqliteStore : public RunStore {
public:
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    void migrate() override;
    int schemaVersion() override;
    Submitted submit(const NewRun& run) override;
    std::optional<RunRecord> run(const std::string& id) override;
    std::optional<std::string> replay(const std::string& hash) override;
    std::optional<std::string> runOfReplay(const std::string& hash) override;
    std::optional<RunRecord> claimNext(const std::string& worker, std::int64_t now) override;
    void finish(const std::string& id, const Verdict& verdict, std::int64_t now) override;
    int requeueClaims(std::int64_t claimedBefore) override;
    std::int64_t pendingCount() override;
    Board leaderboard(const std::string& mode, int limit) override;
    std::optional<Board> around(const std::string& mode, const std::string& player, int count) override;
    std::optional<Standing> standing(const std::string& mode, const std::string& player) override;

private:
    class Statement;
    void exec(const char* sql);
    std::optional<RunRecord> runLocked(const std::string& id);
    std::optional<Standing> standingLocked(const std::string& mode, const std::string& player);
    Board rankRange(const std::string& mode, std::int64_t from, std::int64_t to);
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
};

}  // namespace srv
