#pragma once
// The game's thin layer over the game network: logs the player in at every start and resume, and
// passes best times and medals on only while logged in (otherwise they are dropped). With the game's
// own service (a build's BW_ONLINE_SERVER, or with "page" there a page served by the service) the network is the online
// one: a finished run goes to the service, the leaderboard view shows the world's boards, and the
// result screen the run's world rank once verified; the local board is what shows while offline.
// Nothing here waits for the network: every answer comes later, on the event queue.
#include <memory>
#include <string>

#include "engine/display/Group.h"
#include "engine/platform/GameNetwork.h"
#include "services/OnlineGameNetwork.h"

namespace bw {

class GameNetworkManager {
public:
    // Without a network given: the online one when a service is known (and the game is not playing a
    // replay, nor headless outside a page), the local one otherwise.
    void init(std::unique_ptr<eng::GameNetwork> network = nullptr);
    bool isLoggedIn() const { return loggedIn_; }
    void setHighScore(const std::string& board, long value);
    void unlockAchievement(const std::string& id, double percent = 100);
    // A finished run, its replay kept: sent to the service when there is one.
    void runFinished(const RunClaim& claim, const std::string& replayBytes);
    // The leaderboard view: an overlay on the stage listing the best times of both leaderboards,
    // fewest seconds first, with a close control: the world's top and the player's neighbours when
    // online, this device's board otherwise. Nothing opens while not logged in.
    void showLeaderboards();
    void closeLeaderboards();
    bool leaderboardsOpen() const { return board_ && !board_->removed(); }
    // The result screen's line (named "onlineRank"), centred on (x, y): empty until the service has
    // verified the run just finished, then its world rank ("World rank: 12th of 340").
    void addRankLine(eng::Group* g, double x, double y);
    // The first online submission asks for the display name (named "onlineName"); never while a run
    // is under way (the service's answer may come then): false when it did not ask.
    bool askName();
    bool namePromptOpen() const { return namePrompt_ && !namePrompt_->removed(); }
    void destroy();
    eng::GameNetwork* network() const { return network_.get(); }
    eng::LocalGameNetwork* local() const;
    OnlineGameNetwork* online() const { return dynamic_cast<OnlineGameNetwork*>(network_.get()); }

private:
    void login();
    std::unique_ptr<eng::GameNetwork> network_;
    bool loggedIn_ = false;
    int generation_ = 0;
    eng::GroupPtr board_, namePrompt_;
};

extern GameNetworkManager gameNetwork;

// "1st", "2nd", "3rd", "4th", "11th", "21st" ...
std::string ordinal(long long n);

}  // namespace bw
