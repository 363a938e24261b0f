#pragma once
// The game network (leaderboards and achievements). The local layer logs in a local player and keeps
// scores and achievements in a database file of its own in the documents directory; like a real
// network it keeps each player's best score on a board, which way "best" runs being the board's
// definition. Another launch of the game may have the file open too: each report is one immediate
// transaction (engine/platform/SqliteWrites.h), and one the file cannot take now is made again
// before the next report and when the network closes, never dropped. When the login answers can be
// set (tests, scripts): Success, Refused or Pending.
#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/SqliteWrites.h"

namespace eng {

class GameNetwork {
public:
    virtual ~GameNetwork() = default;
    // The listener gets the login result later: the player's name, or "" when refused.
    virtual void login(std::function<void(const std::string& player)> listener) = 0;
    virtual void submitScore(const std::string& board, long value) = 0;
    virtual void unlockAchievement(const std::string& id, bool showBanner) = 0;
};

// Which scores rank first on a leaderboard: times are lower-is-better, points higher-is-better.
enum class ScoreOrder { LowerIsBetter, HigherIsBetter };

class LocalGameNetwork : public GameNetwork {
public:
    enum class LoginAnswer { Success, Refused, Pending };
    explicit LocalGameNetwork(std::string dbPath);
    ~LocalGameNetwork() override;
    void login(std::function<void(const std::string&)> listener) override;
    // Keeps the value when it is the player's first or better than the player's best on the board.
    void submitScore(const std::string& board, long value) override;
    void unlockAchievement(const std::string& id, bool showBanner) override;

    // How a board ranks, as it is defined on the service; a board not defined is higher-is-better.
    void defineLeaderboard(const std::string& board, ScoreOrder order) { orders_[board] = order; }
    ScoreOrder order(const std::string& board) const;

    LoginAnswer answer = LoginAnswer::Success;
    std::string playerName = "Local Player";
    // Answers a pending login now with the current `answer`.
    void deliverPendingLogin();

    // Each player once, with the best score, best first; rows without a player or a number are skipped.
    std::vector<std::pair<std::string, long>> leaderboard(const std::string& board, int limit = 10);
    bool achieved(const std::string& id);
    int submissions() const { return submissions_; }
    int unlocks() const { return unlocks_; }
    // Reports not written yet (the file could not take them); tried again before the next report and
    // when the network closes.
    size_t pending() const { return writes_.waiting(); }

private:
    sqlite3* db_ = nullptr;
    SqliteWrites writes_{"game network"};
    std::map<std::string, ScoreOrder> orders_;
    std::function<void(const std::string&)> pending_;
    // Held while the network lives: a login's answer posted for later does not reach one let go.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    int submissions_ = 0, unlocks_ = 0;
};

}  // namespace eng
