#include "services/GameNetworkManager.h"

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/Engine.h"
#include "engine/widgets/ImageButton.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "toolkit/ModalPanel.h"

namespace bw {

GameNetworkManager gameNetwork;

void GameNetworkManager::init(std::unique_ptr<eng::GameNetwork> network) {
    auto& e = eng::engine();
    network_ = network ? std::move(network)
                       : std::make_unique<eng::LocalGameNetwork>(e.documentsDir() + "/gamenetwork.db");
    if (auto* l = local()) {
        if (e.headless()) l->answer = eng::LocalGameNetwork::LoginAnswer::Success;
        // Both boards are of times, as the service defines them: fewer seconds rank higher.
        for (const char* suffix : {".besttime50", ".besttime50mirror"})
            l->defineLeaderboard(build::gameNetworkIdPrefix() + suffix, eng::ScoreOrder::LowerIsBetter);
    }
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
    if (!loggedIn_ || !network_) return;
    closeLeaderboards();
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto g = modalPanel("leaderboards", {"Leaderboards", 28, -105});
    board_ = g;

    struct Board {
        const char* suffix;
        const char* title;
        double x;
    };
    const Board boards[2] = {{".besttime50", "Best Time", cx - 100}, {".besttime50mirror", "Mirror Mode", cx + 100}};
    auto* l = local();
    for (const auto& b : boards) {
        eng::newText(g.get(), b.title, layout().font, 20, b.x, cy - 68)->color = questionColour();
        std::vector<std::pair<std::string, long>> rows;
        if (l) rows = l->leaderboard(build::gameNetworkIdPrefix() + b.suffix, 5);  // fewest seconds first
        if (rows.empty()) {
            eng::newText(g.get(), "No times yet", layout().font, 16, b.x, cy - 30)->color = eng::Color::grey(0.4f);
            continue;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string line = std::to_string(i + 1) + ". " + rows[i].first + "  " + std::to_string(rows[i].second) + " s";
            auto t = eng::newText(g.get(), line, layout().font, 15, b.x, cy - 36 + 26 * static_cast<double>(i));
            t->color = eng::Color::grey(0.25f);
        }
    }
    auto close = eng::ImageButton::create(g.get(), {"SingleButtonNormal.png", "SingleButtonNormalDown.png",
                                                    layout().singleButtonW * 0.6, layout().singleButtonH * 0.6, "Close", layout().font, 20,
                                                    {1, 1, 1, 1}, layout().menuButtonXOffset, layout().menuButtonYOffset},
                                          cx, cy + 108);
    close->name = "leaderboardsClose";
    close->onRelease = [this](eng::ImageButton&) {
        soundmanager.playSound();
        closeLeaderboards();
    };
}

void GameNetworkManager::closeLeaderboards() {
    if (board_) board_->removeSelf();
    board_.reset();
}

void GameNetworkManager::destroy() {
    closeLeaderboards();
    network_.reset();
    loggedIn_ = false;
}

}  // namespace bw
