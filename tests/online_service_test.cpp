// The game against its real online service: brainwarp3-server, built beside the game, started as a
// child on a free loopback port with its SQLite file in a folder of the test's own, and stopped at the
// end. Two players (two launches with stores of their own) play whole runs as a player does; each
// run's kept replay goes out through the game's own client over curl, the service plays it again with
// the game's program and ranks it, and the result screen shows the world rank it gave; the leaderboard
// view then shows both players.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "Harness.h"
#include "RunProcess.h"

#include "app/Script.h"
#include "engine/platform/Http.h"
#include "services/GameNetworkManager.h"
#include "services/OnlineGameNetwork.h"
#include "shell/SceneSwitcher.h"
#include "store/Settings.h"

using namespace bwtest;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The service as a child process; "" from url() when it did not come up.
class Service {
public:
    explicit Service(const std::string& dir) : dir_(dir) {
        std::vector<std::string> args = {BW_SERVER_BINARY, "--db", "sqlite:" + dir + "/service.db", "--host", "127.0.0.1",
                                         "--port", "0", "--game", BW_BINARY, "--workers", "2"};
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's game reserves terabytes of address space for its shadow: no limit of it holds.
        args.insert(args.end(), {"--memory", "0"});
#endif
        pid_ = spawnProcess(args, dir + "/service.out", dir + "/service.err");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::smatch m;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            const std::string out = readText(dir + "/service.out");
            if (std::regex_search(out, m, std::regex("listening on (http://127\\.0\\.0\\.1:[0-9]+)/"))) {
                url_ = m[1];
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Service() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            waitForProcess(pid_);
        }
    }
    const std::string& url() const { return url_; }
    std::string log() const { return readText(dir_ + "/service.out") + readText(dir_ + "/service.err"); }

private:
    std::string dir_, url_;
    pid_t pid_ = -1;
};

class OnlineService : public GameTest {
protected:
    OnlineService() {
        autoStart = false;
        recordSession = true;
    }
    // A player's launch: a store of their own, the game's network the online one over curl.
    void launch(const std::string& player, const std::string& name) {
        dataDir = freshDir("player-" + player);
        bw::AppOptions opts;
        opts.seed = 4242;  // the seed the whole-run script was recorded with
        startGame(opts);
        bw::gameNetwork.destroy();
        bw::OnlineGameNetwork::Options o;
        o.server = service->url();
        o.queueDir = dataDir + "/online";
        bw::gameNetwork.init(std::make_unique<bw::OnlineGameNetwork>(o, eng::networkHttp(*engine),
                                                                    std::make_unique<eng::LocalGameNetwork>(dataDir + "/gamenetwork.db")));
        engine->system.emit(eng::SystemEvent::Start);
        bw::settings.saveVar(bw::kOnlineNameKey, name);
    }
    // Frames, with real time passing for the service, until `done` or the seconds are up.
    template <class F>
    bool pumpUntil(F done, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            d.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return true;
    }
    void playWholeRun() {
        const std::string script = readText(std::string(BW_SCRIPTS_DIR) + "/whole_run_normal.txt");
        ASSERT_FALSE(script.empty());
        auto r = bw::runScriptText(script, "whole_run_normal.txt", "");
        ASSERT_EQ(r.status, 0) << r.message;
        ASSERT_EQ(d.scene(), "gamecomplete");
    }
    bool shows(const std::string& text) const {
        for (const auto& t : d.findText(text))
            if (t.isText) return true;
        return false;
    }
    std::unique_ptr<Service> service;
};

TEST_F(OnlineService, TwoPlayersRunsAreVerifiedAndRankedByTheRealService) {
    if (!std::filesystem::exists(BW_SERVER_BINARY)) GTEST_SKIP() << "no " << BW_SERVER_BINARY << " in this build";
    const std::string dir = freshDir("service");
    service = std::make_unique<Service>(dir);
    ASSERT_FALSE(service->url().empty()) << "the service did not start:\n" << service->log();

    struct Player {
        const char* id;
        const char* name;
        const char* rank;
    } players[] = {{"ada", "Ada", "World rank: 1st of 1"}, {"bo", "Bo", "World rank: 2nd of 2"}};
    for (const auto& p : players) {
        SCOPED_TRACE(p.name);
        launch(p.id, p.name);
        playWholeRun();
        auto* net = bw::gameNetwork.online();
        ASSERT_TRUE(net);
        // Sent, verified by the service's play of the replay, and the rank on the result screen. Both
        // runs are the same play (the same replay bytes): each player's own, counted for each once, the
        // earlier submission first.
        pumpUntil([&] { return net->news().state == bw::RunNews::State::Verified || net->news().state == bw::RunNews::State::Refused; }, 60);
        ASSERT_EQ(net->news().state, bw::RunNews::State::Verified) << "the run's news: " << static_cast<int>(net->news().state) << " " << net->news().reason << "\n"
                              << service->log();
        ASSERT_TRUE(pumpUntil([&] { return shows(p.rank); }, 5)) << p.rank;
        shot(std::string("online_service_rank_") + p.id);
        EXPECT_EQ(net->waiting(), 0u);
    }

    // The second player's leaderboard view: both players, the first one first.
    bw::switcher.gotoScene("menu");
    d.wait(600);
    ASSERT_TRUE(d.tapOn("OverlayGameCenter.png"));
    ASSERT_TRUE(pumpUntil([&] { return shows("2 players in the world"); }, 10)) << service->log();
    shot("online_service_leaderboards");
    bool ada = false, bo = false;
    for (const auto& t : d.seen()) {
        ada = ada || (t.isText && t.text.rfind("1. Ada  ", 0) == 0);
        bo = bo || (t.isText && t.text.rfind("2. Bo  ", 0) == 0);
    }
    EXPECT_TRUE(ada && bo) << "the world's board lists Ada first, then Bo";
}

}  // namespace
