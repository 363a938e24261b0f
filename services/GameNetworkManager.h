#pragma once
// The game's thin layer over the game network: logs the player in at every start and resume, and
// passes best times and medals on only while logged in (otherwise they are dropped).
#include <memory>
#include <string>

#include "engine/display/Group.h"
#include "engine/platform/GameNetwork.h"

namespace bw {

class GameNetworkManager {
public:
    void init(std::unique_ptr<eng::GameNetwork> network = nullptr);
    bool isLoggedIn() const { return loggedIn_; }
    void setHighScore(const std::string& board, long value);
    void unlockAchievement(const std::string& id, double percent = 100);
    // The leaderboard view: an overlay on the stage listing the best times of both leaderboards,
    // fewest seconds first, with a close control. Nothing opens while not logged in.
    void showLeaderboards();
    void closeLeaderboards();
    bool leaderboardsOpen() const { return board_ && !board_->removed(); }
    void destroy();
    eng::GameNetwork* network() const { return network_.get(); }
    eng::LocalGameNetwork* local() const { return dynamic_cast<eng::LocalGameNetwork*>(network_.get()); }

private:
    void login();
    std::unique_ptr<eng::GameNetwork> network_;
    bool loggedIn_ = false;
    int generation_ = 0;
    eng::GroupPtr board_;
};

extern GameNetworkManager gameNetwork;

}  // namespace bw
