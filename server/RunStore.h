#pragma once
// The online service's storage, as the service sees it: players (a token's hash, the name shown), runs
// and their verification queue, the leaderboards of verified runs, and the replays' bytes kept once by
// their content hash. Two backends implement it with one schema (server/Migrations.h): SQLite on one
// machine (SqliteStore), PostgreSQL past it (PostgresStore). It never sees a token, only its hash, and
// never judges a run: the verifier does, and finish() records what it found.
//
// Every call is safe from any thread (each backend serialises or pools its connections), and each one
// that writes is one transaction: a run is in the store, with its replay, before the service answers
// 202, and a failed call leaves the store as it was (it throws StoreError).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace srv {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class RunStatus { Pending, Verified, Refused };
const char* statusName(RunStatus s);

// A run as submitted: the claim, and the replay it is to be proven by.
struct NewRun {
    std::string id;         // 16 hex, chosen by the service
    std::string player;     // the public id (16 hex)
    std::string tokenHash;  // SHA-256 of the token, 64 hex
    std::string name;       // the display name, normalised
    std::string mode;       // normal, mirror
    double timeMs = 0;
    std::int64_t time = 0;  // whole seconds
    std::string medal;
    std::string replayHash;  // SHA-256 of the replay's bytes, 64 hex
    std::string replayZ;     // the replay's bytes, zlib-compressed
    std::int64_t replaySize = 0;
    std::int64_t submittedAt = 0;  // unix milliseconds
};

struct RunRecord {
    std::string id, player, name, mode, medal, replayHash, reason;
    double timeMs = 0;
    std::int64_t time = 0;
    RunStatus status = RunStatus::Pending;
    std::int64_t submittedAt = 0;  // unix milliseconds
    std::int64_t verifiedAt = 0;   // unix milliseconds, once verified or refused
};

// What a verification found, and what it cost.
struct Verdict {
    RunStatus status = RunStatus::Refused;  // Verified or Refused
    std::string reason;                     // refused only
    std::int64_t cpuMs = 0, wallMs = 0, peakKb = 0;
};

struct BoardEntry {
    std::int64_t rank = 0;
    std::string player, name, run, medal;
    double timeMs = 0;
    std::int64_t time = 0;
    std::int64_t verifiedAt = 0;  // unix milliseconds
};

struct Board {
    std::int64_t total = 0;  // players ranked in the mode
    std::vector<BoardEntry> entries;
};

class RunStore {
public:
    virtual ~RunStore() = default;

    // Brings the schema to the latest version (server/Migrations.h), each step in a transaction of its
    // own; a store of a newer version than this build knows is refused (StoreError).
    virtual void migrate() = 0;
    virtual int schemaVersion() = 0;

    // Stores the run, its replay (once per content hash) and the player's latest name, as one
    // transaction. When this player submitted the same replay before, nothing is stored and the earlier
    // run comes back with existed = true.
    struct Submitted {
        RunRecord run;
        bool existed = false;
    };
    virtual Submitted submit(const NewRun& run) = 0;

    virtual std::optional<RunRecord> run(const std::string& id) = 0;
    // The zlib-compressed bytes of a replay by its content hash.
    virtual std::optional<std::string> replay(const std::string& hash) = 0;
    // The earliest verified run that this replay (by its content hash) proved: the short link a replay's
    // share gives.
    virtual std::optional<std::string> runOfReplay(const std::string& hash) = 0;

    // The verification queue: runs pending and not claimed, oldest first. claimNext marks the oldest
    // one claimed by `worker` (at `now`) and returns it; no other claim takes it until it is finished or
    // re-queued.
    virtual std::optional<RunRecord> claimNext(const std::string& worker, std::int64_t now) = 0;
    // Records the verdict of a claimed run (verified: it enters its mode's leaderboard at `now`).
    virtual void finish(const std::string& id, const Verdict& verdict, std::int64_t now) = 0;
    // Claims made before `claimedBefore` are released (their worker died with them): at the service's
    // start, every claim. Returns how many.
    virtual int requeueClaims(std::int64_t claimedBefore) = 0;
    // Runs pending, claimed or not: what the queue's bound counts.
    virtual std::int64_t pendingCount() = 0;

    // Each player's best verified run in `mode`, fastest first, ties by the earlier submission; ranks
    // from 1.
    virtual Board leaderboard(const std::string& mode, int limit) = 0;
    // The player's entry and up to `count` neighbours on each side; nullopt when the player has no
    // verified run in `mode`.
    virtual std::optional<Board> around(const std::string& mode, const std::string& player, int count) = 0;
    // The player's rank in `mode` and the number of players ranked; nullopt when unranked.
    struct Standing {
        std::int64_t rank = 0, of = 0;
    };
    virtual std::optional<Standing> standing(const std::string& mode, const std::string& player) = 0;
};

// Opens the store a --db option names: "sqlite:PATH" or "postgresql://...". Throws StoreError with a
// message for the operator when it cannot (an unknown scheme, a file that will not open, a server that
// will not answer). The store is migrated before it is returned.
std::unique_ptr<RunStore> openStore(const std::string& url);

// Each backend registers the prefix of the addresses it opens (a static Backend in its own file), so
// that a build has the backends whose files it links and openStore needs no list of them.
using StoreOpener = std::unique_ptr<RunStore> (*)(const std::string& url);
struct Backend {
    Backend(const char* prefix, StoreOpener open);
};
std::vector<std::string> backendPrefixes();

}  // namespace srv
