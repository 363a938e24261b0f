#include "services/GameNetworkManager.h"

#include "engine/Engine.h"

namespace bw {

GameNetworkManager gnmanager;

void GameNetworkManager::init(std::unique_ptr<eng::GameNetwork> network) {
    auto& e = eng::engine();
    network_ = network ? std::move(network)
                       : std::make_unique<eng::LocalGameNetwork>(e.documentsDir() + "/gamenetwork.db");
    if (auto* l = local(); l && e.headless()) l->answer = eng::LocalGameNetwork::LoginAnswer::Success;
    loggedIn_ = false;
    e.system.listen([this](eng::SystemEvent ev) {
        if (ev != eng::SystemEvent::Start && ev != eng::SystemEvent::Resume) return false;
        login();
        return true;
    });
}

void GameNetworkManager::login() {
    if (!network_) return;
    int gen = ++generation_;
    network_->login([this, gen](const std::string& player) {
        if (gen != generation_) return;  // an older login answering late changes nothing
        loggedIn_ = !player.empty();
    });
}

void GameNetworkManager::setHighScore(const std::string& board, long value) {
    if (loggedIn_ && network_) network_->submitScore(board, value);
}

void GameNetworkManager::unlockAchievement(const std::string& id, double) {
    if (loggedIn_ && network_) network_->unlockAchievement(id, false);
}

void GameNetworkManager::showLeaderboards() {
    // Placeholder until the overlay lands: the boards are read but not yet drawn.
}

void GameNetworkManager::destroy() {
    network_.reset();
    loggedIn_ = false;
}

}  // namespace bw
