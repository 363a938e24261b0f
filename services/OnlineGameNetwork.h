#pragma once
// The game network of the game's own service (server/, docs/online.md): a finished run's replay sent
// with what it claims, the world's leaderboards and the rank of a run once the service has played it
// again. The local network inside it keeps this device's own board, which is what shows while the
// service cannot be reached.
//
// It never blocks a frame: every request goes through the engine's HTTP and completes on the event
// queue. A submission waits in a folder of the documents, one file written whole each, until the
// service has taken it: no network, a 5xx, 429 or 503 sends it again later, so neither a kill nor a
// day offline loses it; one refused for good (another 4xx) is dropped with a log line. It never
// trusts an answer: one that is not what the service sends (not JSON, wrong types, too large) is
// refused with its message in the log, and nothing waiting is dropped for it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Scheduler.h"
#include "engine/platform/GameNetwork.h"
#include "engine/platform/Http.h"

namespace bw {

// What a finished run claims; the service accepts it only when its replay plays to the same end.
struct RunClaim {
    bool mirror = false;
    double timeMs = 0;   // the sum of the run's splits
    long long time = 0;  // whole seconds, as the result screen shows them (run/RunTime.h)
    std::string medal;   // "RankS" ... as the store names it
};

struct BoardEntry {
    long long rank = 0;
    std::string player, name, medal, run;
    double timeMs = 0;
    long long time = 0;
};

// A leaderboard as the service gives it: the top, or a player's neighbourhood (`player` set).
struct Board {
    std::string mode, player;
    long long total = 0;  // players ranked in the mode
    std::vector<BoardEntry> entries;
};

// What the service said of the run submitted last.
struct RunNews {
    enum class State { Waiting, Pending, Verified, Refused } state = State::Waiting;
    std::string id;
    long long rank = 0, of = 0;  // Verified only
    std::string reason;          // Refused only
};

// The settings that hold the player's identity on the service.
inline constexpr const char* kOnlineTokenKey = "OnlineToken";
inline constexpr const char* kOnlineNameKey = "OnlineName";
inline constexpr const char* kOnlinePlayerKey = "OnlinePlayer";

// Whether `name` is one the service takes: 1 to 20 characters, no control or invisible character, no
// space at either end, at most 80 bytes. Returns "" or why not, in the player's words.
std::string displayNameProblem(const std::string& name);

class OnlineGameNetwork : public eng::GameNetwork {
public:
    struct Options {
        std::string server;    // "https://host:port", the service's address
        std::string queueDir;  // where waiting submissions are kept (made when needed)
        // The service is only known once GET /api/info on `server` says it is (a page that may or may
        // not be served by the service); otherwise it is known from the start.
        bool confirm = false;
    };
    static constexpr std::size_t kMaxWaiting = 8;  // past it the oldest waiting run is dropped (logged)
    static constexpr int kRankPolls = 5;           // GET /api/runs/ID this many times, spaced, then quiet
    static constexpr double kFirstPollMs = 2000;
    static constexpr double kFirstRetryMs = 5000, kMaxRetryMs = 5 * 60 * 1000;

    OnlineGameNetwork(Options options, std::unique_ptr<eng::Http> http, std::unique_ptr<eng::LocalGameNetwork> local);
    ~OnlineGameNetwork() override;

    // The local network's: its board is this device's, shown while offline.
    void login(std::function<void(const std::string&)> listener) override { local_->login(std::move(listener)); }
    void submitScore(const std::string& board, long value) override { local_->submitScore(board, value); }
    void unlockAchievement(const std::string& id, bool showBanner) override { local_->unlockAchievement(id, showBanner); }
    eng::LocalGameNetwork& local() { return *local_; }

    // The service is known (set, or confirmed by its answer to /api/info).
    bool active() const;
    const std::string& server() const;

    // Keeps the run (a file written whole) and sends it; its news is the one `news()` gives from now on.
    void submitRun(const RunClaim& claim, const std::string& replayBytes);
    // Sends what waits, oldest first, unless a send is under way or waits for its time.
    void sendWaiting();
    std::size_t waiting() const;
    const RunNews& news() const;
    // Called when a submission is to be sent and no name is kept: sending waits for setName. It says
    // whether it asked (once a launch; one that could not ask now is called again at the next send).
    std::function<bool()> askName;
    // Keeps the player's display name (checked as the service checks it) and sends what waits.
    bool setName(const std::string& name);

    // The top `limit` of a mode and the player's neighbourhood (`count` each side; none before the
    // player has a verified run). `done` gets the top, the neighbourhood, and "" or why the top could
    // not be had (then the caller shows the local board).
    using BoardsDone = std::function<void(const std::optional<Board>& top, const std::optional<Board>& around,
                                          const std::string& error)>;
    void fetchBoards(bool mirror, int limit, int count, BoardsDone done);

    // A service answer's body, read as the service sends it: nullopt with the reason otherwise.
    static std::optional<Board> readBoard(const std::string& body, std::string& why);
    static std::optional<RunNews> readRun(const std::string& body, const std::string& id, std::string& why);

private:
    struct State;
    std::shared_ptr<State> s_;
    std::unique_ptr<eng::LocalGameNetwork> local_;
};

}  // namespace bw
