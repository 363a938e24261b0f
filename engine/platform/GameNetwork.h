#pragma once
// The game network (leaderboards and achievements). The local layer logs in a local player and keeps
// scores and achievements in a database file of its own in the documents directory. When the login
// answers can be set (tests, scripts): Success, Refused or Pending (no answer yet).
#include <sqlite3.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class GameNetwork {
public:
    virtual ~GameNetwork() = default;
    // The listener gets the login result later: the player's name, or "" when refused.
    virtual void login(std::function<void(const std::string& player)> listener) = 0;
    virtual void submitScore(const std::string& board, long value) = 0;
    virtual void unlockAchievement(const std::string& id, bool showBanner) = 0;
};

class LocalGameNetwork : public GameNetwork {
public:
    enum class LoginAnswer { Success, Refused, Pending };
    explicit LocalGameNetwork(std::string dbPath);
    ~LocalGameNetwork() override;
    void login(std::function<void(const std::string&)> listener) override;
    void submitScore(const std::string& board, long value) override;
    void unlockAchievement(const std::string& id, bool showBanner) override;

    LoginAnswer answer = LoginAnswer::Success;
    std::string playerName = "Local Player";
    // Answers a pending login now with the current `answer`.
    void deliverPendingLogin();

    // Fewest seconds first.
    std::vector<std::pair<std::string, long>> leaderboard(const std::string& board, int limit = 10);
    bool achieved(const std::string& id);
    int submissions() const { return submissions_; }
    int unlocks() const { return unlocks_; }

private:
    sqlite3* db_ = nullptr;
    std::function<void(const std::string&)> pending_;
    int submissions_ = 0, unlocks_ = 0;
};

}  // namespace eng
