// The game with its online service, the service answering from a table: a finished run is sent once
// with what it claims and its kept replay; no network, a busy service and a kill between launches
// lose nothing, and the run goes once the service takes it; a refusal for good drops it with its
// words in the log; a strange answer is refused with its message; the result screen shows the world
// rank once the run is verified; the leaderboard view shows the world's top and the player's
// neighbours, and this device's board while offline; the name is asked on the first submission only.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Harness.h"

#include "app/Replays.h"
#include "app/Script.h"
#include "engine/platform/Errors.h"
#include "engine/platform/FakeHttp.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "services/GameNetworkManager.h"
#include "services/OnlineGameNetwork.h"
#include "shell/BuildSettings.h"
#include "shell/SceneSwitcher.h"
#include "shell/Solutions.h"
#include "store/Settings.h"

using namespace bwtest;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The fake service finds its answers by whole URL, so these strings must match what the client
// builds from Options::server, path and id included. A changed route in the client has to be
// changed here too.
const std::string kServer = "http://play.test";
const std::string kRuns = kServer + "/api/runs";
const std::string kRunId = "0123456789abcdef";
const std::string kMe = "fedcba9876543210";

// The body of a 202 answer. The client remembers the player id from it under kOnlinePlayerKey,
// which is how the first test finds kMe in the store.
std::string accepted(const std::string& status = "pending") {
    return Json{{"id", kRunId}, {"player", kMe}, {"status", status}}.dump();
}

// A retryAfter of 0 stands for a service that names no delay. The client is then expected to fall
// back on kFirstRetryMs, while 20 makes it wait 20000 ms.
eng::FakeHttp::Response answer(int status, std::string body, long retryAfter = 0) {
    eng::FakeHttp::Response r;
    r.status = status;
    r.body = std::move(body);
    r.retryAfterSeconds = retryAfter;
    return r;
}

// Binary mode keeps the bytes exact for comparing with a decoded replay. A file that cannot be
// opened reads as "", so a caller has to check for emptiness before trusting an equality.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Standard base64 read back, to check what the game sent against the file it kept.
std::string unbase64(const std::string& text) {
    // Each digit adds six bits, and a byte leaves as soon as eight are held. For "YWI=" the digits
    // are 24, 22 and 8: after two, 12 bits hold 1558, and 1558 >> 4 is 97, 'a'; the third makes 10
    // bits, whose top eight are 98, 'b'. The '=' ends the loop and the two bits left over are
    // padding.
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int have = 0;
    for (char c : text) {
        if (c == '=') break;
        const auto v = digits.find(c);
        // A character outside the alphabet gives a marker text instead of a partial result, so the
        // comparison in the test fails with a readable reason.
        if (v == std::string::npos) return "(not base64)";
        // Bits already written out stay in the high part and finally shift off the end, which is
        // harmless for an unsigned value: at most 10 bits are in use here, and the mask below cuts
        // out the wanted eight.
        bits = bits << 6 | static_cast<unsigned>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out += static_cast<char>((bits >> have) & 0xFF);
        }
    }
    return out;
}

// The fixture for tests that need a running game. The launch puts an online network over a
// FakeHttp in place of the game's own; tests fill the fake's table first, then make the game do
// something, then read back what was posted, what was logged into `said` and what is on the
// screen.
class Online : public GameTest {
protected:
    // The game is started by launch() and not by the base SetUp, because a test may launch more
    // than once and the error sink has to be in place before the first one.
    Online() {
        autoStart = false;
        recordSession = true;
    }
    void SetUp() override {
        GameTest::SetUp();
        // Set before launch(), so lines logged while the game starts and reads its queue are
        // caught as well.
        eng::setErrorSink([this](const std::string& line) { said.push_back(line); });
        launch();
    }
    void TearDown() override {
        // The game goes down first, while its last messages still have a place to go. The sink is
        // then cleared because it captures this fixture, which is about to be destroyed.
        GameTest::TearDown();
        eng::setErrorSink(nullptr);
    }
    // A launch of the game, its network the online one, the service the fake's table.
    void launch() {
        // May be called again after stopGame(). The queue folder and the databases live under
        // dataDir, so a second launch finds what the first one left, while the fake is new, with
        // an empty table and no recorded posts.
        startGame();
        auto http = std::make_unique<eng::FakeHttp>();
        // Taken before the unique_ptr is moved into the network, which owns the fake from then on.
        // The pointer is good only until that network is destroyed; the next launch() replaces it.
        fake = http.get();
        bw::OnlineGameNetwork::Options o;
        o.server = kServer;
        o.queueDir = dataDir + "/online";
        bw::gameNetwork.destroy();
        bw::gameNetwork.init(std::make_unique<bw::OnlineGameNetwork>(o, std::move(http),
                                                                    std::make_unique<eng::LocalGameNetwork>(dataDir + "/gamenetwork.db")));
        // Sent by hand after init, so that it is the online network that is in place when the
        // event is handled.
        engine->system.emit(eng::SystemEvent::Start);
        d.wait(100);
    }
    // Dereferences without a check, so it may be called only after launch() has put the online
    // network in place.
    bw::OnlineGameNetwork& net() { return *bw::gameNetwork.online(); }
    // The run's last question solved by its own solution: the run ends as a player's does.
    void finishLastQuestion(bool mirror = false) {
        // The mode is set before the jump, so the question is played in it and the finished run is
        // submitted under it. An ASSERT that fails in this helper ends the helper alone, and the
        // calling test goes on to its own checks.
        bw::gametracker.setMirrorMode(mirror);
        jumpToQuestion(bw::QuestionManager::kRunLength);
        auto script = bw::solutionScript(bw::QuestionManager::kRunLength);
        ASSERT_TRUE(script);
        auto r = bw::runScriptText(*script, "last question", "");
        ASSERT_EQ(r.status, 0) << r.message;
        // Waits up to 720 frames, for the scene's name and also for the switch to be over: the
        // name alone could match while the change of scene is still running.
        for (int f = 0; f < 12 * 60 && (d.scene() != "gamecomplete" || bw::switcher.inProgress()); ++f) d.frames(1);
        ASSERT_EQ(d.scene(), "gamecomplete");
        d.wait(100);
    }
    // An index past the posts made, or a body that is not JSON, throws and so fails the test
    // instead of giving an empty value.
    Json posted(size_t i) const { return Json::parse(fake->posted().at(i).body); }
    // Looks through all lines since `said` was last cleared. Tests that check several cases clear
    // it before each one, or a line from an earlier case would satisfy a later check.
    bool logged(const std::string& words) const {
        for (const auto& l : said)
            if (l.find(words) != std::string::npos) return true;
        return false;
    }
    bool shows(const std::string& text) const {
        for (const auto& t : d.findText(text))
            if (t.isText) return true;
        return false;
    }
    // Gives "" both for a key that is not there and for one holding something other than a string.
    std::string stored(const char* key) {
        auto v = bw::settings.loadVar(key);
        return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : "";
    }

    eng::FakeHttp* fake = nullptr;
    std::vector<std::string> said;
};

TEST_F(Online, AFinishedRunIsSentOnceWithWhatItClaimsAndItsWorldRankShowsOnceVerified) {
    bw::settings.saveVar(bw::kOnlineNameKey, "Ada");
    // The table is filled before the run is finished, because the submission goes out within
    // finishLastQuestion().
    fake->set(kRuns, answer(202, accepted()));
    fake->respond(kServer + "/api/runs/" + kRunId, Json{{"id", kRunId}, {"status", "pending"}}.dump());
    finishLastQuestion();

    ASSERT_EQ(fake->posted().size(), 1u);
    EXPECT_EQ(fake->posted()[0].url, kRuns);
    const Json body = posted(0);
    const std::string token = stored(bw::kOnlineTokenKey);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(body["token"], token);
    EXPECT_EQ(body["name"], "Ada");
    EXPECT_EQ(body["mode"], "normal");
    double splitsMs = 0;
    for (const auto& s : bw::gametracker.splits()) splitsMs += s.ms;
    EXPECT_GT(splitsMs, 0);
    // The claimed time is the sum of the run's splits. A small tolerance is left because the sum
    // is of floating-point numbers and has been through JSON text.
    EXPECT_NEAR(body["timeMs"].get<double>(), splitsMs, 1e-6);
    EXPECT_EQ(body["time"], bw::gametracker.getTime());
    ASSERT_TRUE(body["medal"].is_string());
    // The medal is sent as the name of a settings key, so the claim is checked by looking that key
    // up in the store, where the result screen has set it to 1.
    EXPECT_EQ(bw::settings.number(body["medal"].get<std::string>(), 0), 1) << "the medal the result screen stored: " << body["medal"];
    const std::string kept = readAll(bw::replayPath(dataDir, false, false));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(unbase64(body["replay"].get<std::string>()), kept) << "the replay sent is the kept last replay";
    EXPECT_EQ(net().waiting(), 0u);
    EXPECT_EQ(stored(bw::kOnlinePlayerKey), kMe);

    // Pending at the first look: no line yet. Verified at a later one: the rank shows, and no run is
    // sent twice.
    d.wait(2500);
    EXPECT_FALSE(shows("World rank: 12th of 340"));
    // The answer at the same URL is replaced while the result screen is still open, so the rank
    // can appear only through a later poll by the client.
    fake->respond(kServer + "/api/runs/" + kRunId,
                  Json{{"id", kRunId}, {"player", kMe}, {"status", "verified"}, {"rank", 12}, {"of", 340}}.dump());
    d.wait(4500);
    EXPECT_TRUE(shows("World rank: 12th of 340"));
    shot("online_result_rank");
    EXPECT_EQ(fake->posted().size(), 1u);
}

TEST_F(Online, TheRankIsAskedAFewTimesThenNoMore) {
    bw::settings.saveVar(bw::kOnlineNameKey, "Ada");
    fake->set(kRuns, answer(202, accepted()));
    fake->respond(kServer + "/api/runs/" + kRunId, Json{{"id", kRunId}, {"status", "pending"}}.dump());
    finishLastQuestion();
    // Five minutes is meant to outlast the whole series of polls. The count below must be exactly
    // kRankPolls, so both giving up early and asking on without end would fail.
    d.wait(5 * 60 * 1000);
    int asked = 0;
    // The comparison adds 1 for each request to this run's URL; requests for anything else are not
    // counted.
    for (const auto& u : fake->requested()) asked += u == kServer + "/api/runs/" + kRunId;
    EXPECT_EQ(asked, bw::OnlineGameNetwork::kRankPolls);
    EXPECT_FALSE(shows("World rank"));
}

TEST_F(Online, TheNameIsAskedOnTheFirstSubmissionOnly) {
    // No name is saved in this test, unlike its neighbours, so the run has to wait behind the
    // prompt although the service would take it.
    fake->set(kRuns, answer(202, accepted()));
    finishLastQuestion();
    EXPECT_EQ(fake->posted().size(), 0u) << "nothing goes before the player has a name";
    ASSERT_TRUE(bw::gameNetwork.namePromptOpen());
    shot("online_name_prompt");
    // The two refused names come first because a taken one closes the prompt. The first is only
    // spaces, the second has 30 characters, and neither may let the run go.
    struct Typed {
        const char* text;
        bool taken;
    } typed[] = {{"   ", false}, {"A name much longer than twenty", false}, {"Ada Lovelace", true}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.text);
        auto field = seen("onlineNameField");
        ASSERT_TRUE(field);
        d.tap(field->x, field->y);
        // The refused text stays in the field for the next round. Forty presses are more than the
        // 30 characters of the longest entry, so each name is typed into an empty field.
        for (int i = 0; i < 40; ++i) d.key("BackSpace");
        d.type(t.text);
        d.key("Return");
        d.wait(100);
        EXPECT_EQ(bw::gameNetwork.namePromptOpen(), !t.taken);
        EXPECT_EQ(fake->posted().size(), t.taken ? 1u : 0u);
    }
    EXPECT_EQ(posted(0)["name"], "Ada Lovelace");
    EXPECT_EQ(stored(bw::kOnlineNameKey), "Ada Lovelace");

    // The next finished run goes without a word.
    bw::switcher.gotoScene("menu");
    d.wait(500);
    // Played in mirror mode, so the second post can be told from the first by its mode as well as
    // by its place.
    finishLastQuestion(true);
    EXPECT_FALSE(bw::gameNetwork.namePromptOpen());
    ASSERT_EQ(fake->posted().size(), 2u);
    EXPECT_EQ(posted(1)["mode"], "mirror");
    EXPECT_EQ(posted(1)["name"], "Ada Lovelace");
}

TEST_F(Online, TheNameIsNeverAskedWhileAQuestionIsOnTheScreen) {
    fake->set(kRuns, answer(202, accepted()));
    jumpToQuestion(5);
    // Handed straight to the network, so a run is waiting while a question is on screen. With no
    // name saved, it would call for the prompt at once if the scene were not considered.
    net().submitRun({false, 1000, 1, "RankZ"}, "a run kept by an earlier launch");  // its send comes mid-run
    // Coming back to the game is another moment at which waiting runs are sent, and the prompt
    // must hold back then too.
    engine->system.emit(eng::SystemEvent::Resume);
    d.wait(200);
    EXPECT_FALSE(bw::gameNetwork.namePromptOpen());
    EXPECT_EQ(fake->posted().size(), 0u);
    finishLastQuestion();
    EXPECT_TRUE(bw::gameNetwork.namePromptOpen()) << "asked when the run is over";
}

TEST_F(Online, NotNowKeepsTheRunUntilANameIsGiven) {
    fake->set(kRuns, answer(202, accepted()));
    finishLastQuestion();
    auto later = seen("onlineNameLater");
    ASSERT_TRUE(later);
    d.tap(later->x, later->y);
    d.wait(100);
    EXPECT_FALSE(bw::gameNetwork.namePromptOpen());
    EXPECT_EQ(net().waiting(), 1u);
    EXPECT_EQ(fake->posted().size(), 0u);
    // The name is given past the prompt, directly to the network. That alone must send the waiting
    // run, without a new finished run or a new launch.
    net().setName("Bo");
    d.wait(100);
    EXPECT_EQ(fake->posted().size(), 1u);
    EXPECT_EQ(net().waiting(), 0u);
}

// What the service answers a run, and what becomes of the run: kept for later (and sent once when the
// service takes it), or dropped with the service's words in the log.
TEST_F(Online, EachAnswerToARunKeepsItOrDropsIt) {
    bw::settings.saveVar(bw::kOnlineNameKey, "Ada");
    // One answer of the service and what must follow from it. The cases share one network, so each
    // has to end with nothing waiting and the retry delay back at its first value, or the next
    // case would count wrongly.
    struct Case {
        const char* what;
        eng::FakeHttp::Response first;
        bool kept;
        std::string log;  // part of the line that says why
        double retryMs;   // when it is sent again
    };
    // No network is a failed request with status 0, which is different from an answer with an
    // error status such as 500.
    eng::FakeHttp::Response offline;
    offline.fail = true;
    offline.status = 0;
    // A 202 whose body cannot be read does not count as taken, so the run is kept. The huge answer
    // is 70 KB of spaces before a good body; spaces are valid in JSON, so its size is the only
    // reason to refuse it. The 400 and 413 answers are final and drop the run.
    const Case cases[] = {
        {"no network", offline, true, "no network", bw::OnlineGameNetwork::kFirstRetryMs},
        {"the service's fault", answer(500, R"({"error":"oops"})"), true, "answered 500", bw::OnlineGameNetwork::kFirstRetryMs},
        {"too many requests", answer(429, R"({"error":"slow down"})", 20), true, "answered 429", 20000},
        {"queue full", answer(503, R"({"error":"busy"})", 30), true, "answered 503", 30000},
        {"not JSON", answer(202, "<html>hello</html>"), true, "not one it sends", bw::OnlineGameNetwork::kFirstRetryMs},
        {"an id of the wrong type", answer(202, R"({"id":12,"player":"fedcba9876543210","status":"pending"})"), true,
         "not one it sends", bw::OnlineGameNetwork::kFirstRetryMs},
        {"a status it does not have", answer(202, Json{{"id", kRunId}, {"player", kMe}, {"status", "maybe"}}.dump()), true,
         "not one it sends", bw::OnlineGameNetwork::kFirstRetryMs},
        {"a huge answer", answer(202, std::string(70 * 1024, ' ') + accepted()), true, "larger than",
         bw::OnlineGameNetwork::kFirstRetryMs},
        {"refused for good", answer(400, R"({"error":"bad replay: not base64"})"), false, "bad replay: not base64", 0},
        {"too large for good", answer(413, R"({"error":"body too large"})"), false, "body too large", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        said.clear();
        fake->set(kRuns, c.first);
        const size_t before = fake->posted().size();
        // The number in the replay bytes gives each case a run of its own, so a body left from an
        // earlier case cannot pass for this one.
        net().submitRun({false, 90123.5, 90, "RankS"}, "replay bytes " + std::to_string(++n));
        d.wait(100);
        ASSERT_EQ(fake->posted().size(), before + 1);
        EXPECT_TRUE(logged(c.log)) << (said.empty() ? "(nothing logged)" : said.back());
        EXPECT_EQ(net().waiting(), c.kept ? 1u : 0u);
        // A dropped run has nothing to send again, so the retry checks below are for kept runs
        // only.
        if (!c.kept) continue;
        fake->set(kRuns, answer(202, accepted()));
        // The two waits look on either side of the retry time. With a delay of 20000 ms the checks
        // fall about 19600 ms and 20600 ms after the submission, so a retry that is early or late
        // by more than that margin fails.
        d.wait(c.retryMs - 500);
        EXPECT_EQ(fake->posted().size(), before + 1) << "sent again before its time";
        d.wait(1000);
        EXPECT_EQ(fake->posted().size(), before + 2);
        EXPECT_EQ(net().waiting(), 0u);
        EXPECT_EQ(fake->posted().back().body, fake->posted()[before].body) << "the same run, whole";
        d.wait(2 * 60 * 1000);
        EXPECT_EQ(fake->posted().size(), before + 2) << "a run taken is not sent again";
    }
}

TEST_F(Online, AKillBetweenLaunchesLosesNoWaitingRun) {
    bw::settings.saveVar(bw::kOnlineNameKey, "Ada");
    fake->offline(kRuns);
    finishLastQuestion();
    ASSERT_EQ(net().waiting(), 1u);
    // Attempts that fail for lack of network are recorded by the fake too, so the body of the
    // first try can be compared with the one sent after the restart.
    const std::string sentFirst = fake->posted().at(0).body;
    const std::string token = stored(bw::kOnlineTokenKey);
    // What a kill in the middle of keeping a run leaves (a part file), and a waiting run damaged on
    // the disk beside the good one.
    std::ofstream(dataDir + "/online/.run-000000000002.json.part") << "{\"mode\":";
    // Cut off in the middle, so it cannot be parsed, but named like a kept run, so the next launch
    // will pick it up. It must be logged and renamed without holding up the good run beside it.
    std::ofstream(dataDir + "/online/run-000000000000.json") << "{\"mode\": \"normal\", \"timeMs\": ";

    stopGame();
    // Cleared between the two launches, so the line about the damaged file can come only from the
    // second one.
    said.clear();
    launch();
    // The new launch has a new fake with an empty table, so the answer has to be set again before
    // Resume makes the network send.
    fake->set(kRuns, answer(202, accepted()));
    engine->system.emit(eng::SystemEvent::Resume);
    d.wait(200);
    ASSERT_EQ(fake->posted().size(), 1u);
    EXPECT_EQ(fake->posted()[0].body, sentFirst) << "the waiting run, as it was first sent";
    EXPECT_EQ(net().waiting(), 0u);
    EXPECT_TRUE(logged("run-000000000000.json cannot be read")) << (said.empty() ? "" : said.back());
    EXPECT_TRUE(fs::exists(dataDir + "/online/run-000000000000.json.damaged")) << "a damaged run is kept aside";
    EXPECT_EQ(stored(bw::kOnlineTokenKey), token) << "the token is made once";

    // This launch's replay holds the store as the launch found it, but never the token.
    finishLastQuestion();
    ASSERT_EQ(fake->posted().size(), 2u);
    const std::string replay = unbase64(posted(1)["replay"].get<std::string>());
    // Shows that the replay really carries the store's contents. Without this, a replay with no
    // store in it would pass the check for the token below and prove nothing.
    EXPECT_NE(replay.find("ONLINENAME"), std::string::npos);
    EXPECT_EQ(replay.find(token), std::string::npos) << "the token is in a replay anyone may watch";
    EXPECT_EQ(posted(1)["token"], token);
}

TEST_F(Online, TheReplayGoesAsStandardBase64WithPadding) {
    bw::settings.saveVar(bw::kOnlineNameKey, "Ada");
    fake->set(kRuns, answer(202, accepted()));
    // The lengths cover each padding: one byte left over gives two '=', two give one, three give
    // none, and an empty replay gives an empty text. The four-byte string is built with its length
    // because it begins with a zero byte, which would otherwise end it.
    const std::pair<std::string, const char*> cases[] = {
        {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\0\xff\x10\x7f", 4), "AP8Qfw=="}, {"", ""}};
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        net().submitRun({true, 1.0, 0, "RankM"}, bytes);
        d.wait(100);
        // Reads the newest post, since the posts of the earlier cases stay in the list.
        EXPECT_EQ(posted(fake->posted().size() - 1)["replay"], text);
    }
}

TEST_F(Online, TheWaitingRunsAreBounded) {
    bw::settings.saveVar(bw::kOnlineNameKey, "Ada");
    fake->offline(kRuns);
    for (size_t i = 0; i < bw::OnlineGameNetwork::kMaxWaiting + 2; ++i) {
        // The index goes in as the run's time, so a run can be recognised later. With two more
        // than the limit, runs 0 and 1 are the ones pushed out and the oldest left has time 2.
        net().submitRun({false, 1000.0 * static_cast<double>(i), static_cast<long long>(i), "RankZ"}, "bytes");
        d.wait(50);
    }
    EXPECT_EQ(net().waiting(), bw::OnlineGameNetwork::kMaxWaiting);
    EXPECT_TRUE(logged("the oldest"));
    // The newest are the ones kept: the next one sent is the third run.
    fake->set(kRuns, answer(202, accepted()));
    // The failed attempts made while offline are already in the list, so the first post after this
    // count is the one to look at.
    const size_t before = fake->posted().size();
    // Sends now instead of waiting for the retry delay that the offline attempts have built up.
    net().sendWaiting();
    d.wait(100);
    ASSERT_GT(fake->posted().size(), before);
    EXPECT_EQ(Json::parse(fake->posted()[before].body)["time"], 2);
}

// The leaderboard view, opened from the menu, as the service answers.
TEST_F(Online, TheLeaderboardViewShowsTheWorldAndThisDeviceWhenOffline) {
    toMenu();
    const std::string prefix = bw::build::gameNetworkIdPrefix();
    // The local score of 140 is what the view must fall back on, as "1. Local Player  140 s".
    bw::gameNetwork.setHighScore(prefix + ".besttime50", 140);  // this device's board
    // With the player's id known, the view can also ask for the neighbours of that player; the id
    // is part of the `around` URL below.
    bw::settings.saveVar(bw::kOnlinePlayerKey, kMe);
    // The whole seconds are cut, not rounded: 95321 ms gives a time of 95. The view's "95.3 s"
    // therefore has to come from timeMs.
    auto entry = [](long rank, const char* name, const std::string& player, double ms) {
        return Json{{"rank", rank}, {"player", player}, {"name", name}, {"timeMs", ms}, {"time", static_cast<long>(ms / 1000)},
                    {"medal", "RankA"}, {"run", kRunId}, {"at", 1767000000}};
    };
    constexpr int kSlow = 30;  // frames the service takes to answer: the view shows it is loading
    // The limit and count in these URLs are the client's own choice, and a different number there
    // would find no answer in the table.
    const std::string top = kServer + "/api/leaderboard?mode=normal&limit=4";
    const std::string around = kServer + "/api/leaderboard/around?mode=normal&player=" + kMe + "&count=1";
    const std::string mirrorTop = kServer + "/api/leaderboard?mode=mirror&limit=4";
    const std::string topBody = Json{{"mode", "normal"}, {"total", 340},
                                     {"entries", {entry(1, "Ada", "1111111111111111", 95321), entry(2, "Bo", "2222222222222222", 99000)}}}
                                    .dump();
    const std::string aroundBody =
        Json{{"mode", "normal"}, {"total", 340}, {"player", kMe},
             {"entries", {entry(11, "Cy", "3333333333333333", 119000), entry(12, "Me", kMe, 120000), entry(13, "Di", "4444444444444444", 121500)}}}
            .dump();
    // `shown` and `hidden` are checked together, so a view that mixes the world's board with this
    // device's fails. In the online case "..." marks the gap between rank 2 of the top and rank 11
    // of the neighbours. In the strange case the neighbours' answer is good, yet it must stay
    // hidden because the top could not be read.
    struct Case {
        const char* what;
        std::function<void()> serve;
        std::vector<std::string> shown, hidden;
        std::string log;
    } cases[] = {
        {"online",
         [&] {
             fake->respond(top, topBody, kSlow);
             fake->respond(around, aroundBody, kSlow);
             fake->respond(mirrorTop, Json{{"mode", "mirror"}, {"total", 0}, {"entries", Json::array()}}.dump(), kSlow);
             // the player has no mirror run: around answers 404 (not in the table)
         },
         {"340 players in the world", "1. Ada  95.3 s", "2. Bo  99.0 s", "...", "11. Cy  119.0 s", "12. Me  120.0 s",
          "13. Di  121.5 s", "No times yet"},
         {"1. Local Player  140 s", "Offline: this device's times"},
         ""},
        {"offline",
         [&] {
             for (const auto& url : {top, around, mirrorTop}) {
                 auto r = answer(0, "");
                 r.fail = true;
                 r.delayFrames = kSlow;
                 fake->set(url, r);
             }
         },
         {"Offline: this device's times", "1. Local Player  140 s"},
         {"1. Ada  95.3 s"},
         "no network"},
        {"a strange answer",
         [&] {
             fake->respond(top, "<html>not a board</html>", kSlow);
             fake->respond(around, aroundBody, kSlow);
             fake->respond(mirrorTop, Json{{"mode", "mirror"}, {"total", "many"}, {"entries", Json::array()}}.dump(), kSlow);
         },
         {"Offline: this device's times", "1. Local Player  140 s"},
         {"12. Me  120.0 s"},
         "could not be read (not JSON)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        said.clear();
        c.serve();
        ASSERT_TRUE(d.tapOn("OverlayGameCenter.png"));
        ASSERT_TRUE(bw::gameNetwork.leaderboardsOpen());
        // Checked right after the tap, while the answers are still kSlow frames away; with an
        // immediate answer the text could be gone already.
        EXPECT_TRUE(shows("Loading..."));
        d.wait(1000);
        // Names the picture: "online" and "offline" start with 'o' and are used as they are, while
        // the third case, whose title has spaces in it, becomes "strange".
        shot(std::string("online_leaderboards_") + (c.what[0] == 'o' ? c.what : "strange"));
        for (const auto& t : c.shown) EXPECT_TRUE(shows(t)) << t;
        for (const auto& t : c.hidden) EXPECT_FALSE(shows(t)) << t;
        EXPECT_FALSE(shows("Loading..."));
        if (!c.log.empty()) EXPECT_TRUE(logged(c.log)) << (said.empty() ? "(nothing logged)" : said.back());
        auto close = d.findText("Close");
        ASSERT_FALSE(close.empty());
        // The view is closed after each case, so the next one opens it afresh from the menu and
        // asks the service again.
        d.tap(close[0].x, close[0].y);
        d.wait(100);
        EXPECT_FALSE(bw::gameNetwork.leaderboardsOpen());
    }
}

TEST(OnlineAnswers, StrangeAnswersAreRefusedWithTheirReason) {
    const auto row = [](Json change) {
        Json e = {{"rank", 1}, {"player", "1111111111111111"}, {"name", "Ada"}, {"timeMs", 95321}, {"time", 95}, {"medal", "RankA"}, {"run", kRunId}};
        // A change of {} arrives as null, not as an empty object, and update() throws on null. The
        // check lets row({}) give the unchanged, valid board that the other cases spoil in one
        // field.
        if (change.is_object()) e.update(change);
        return Json{{"mode", "normal"}, {"total", 1}, {"entries", {e}}}.dump();
    };
    // Each bad body should differ from a good board in one respect, so `why` shows which check
    // refused it. The name of 81 letters is one byte past the 80 that twenty four-byte characters
    // take.
    struct BoardCase {
        const char* what;
        std::string body;
        std::string why;  // "" when it is read
    } boards[] = {
        {"a board", row({}), ""},
        {"not JSON", "{\"mode\": \"normal\"", "not JSON"},
        {"an array", "[1, 2]", "not a leaderboard"},
        {"a total as text", R"({"mode":"normal","total":"1","entries":[]})", "not a leaderboard"},
        {"a rank as text", row({{"rank", "1"}}), "wrong shape"},
        {"a rank of zero", row({{"rank", 0}}), "wrong shape"},
        {"a name too long", row({{"name", std::string(81, 'a')}}), "wrong shape"},
        {"a negative time", row({{"timeMs", -5}}), "not one"},
    };
    for (const auto& c : boards) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto b = bw::OnlineGameNetwork::readBoard(c.body, why);
        EXPECT_EQ(b.has_value(), c.why.empty()) << why;
        if (!c.why.empty()) EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    Json many = {{"mode", "normal"}, {"total", 500}, {"entries", Json::array()}};
    // The 102 rows are each valid and their ranks stay within the total of 500, so the number of
    // rows is the only thing left to refuse.
    for (int i = 1; i <= 102; ++i) many["entries"].push_back(Json::parse(row({{"rank", i}}))["entries"][0]);
    std::string why;
    EXPECT_FALSE(bw::OnlineGameNetwork::readBoard(many.dump(), why));
    EXPECT_NE(why.find("more than"), std::string::npos) << why;

    // A run the service refused is still a well-formed answer and is read. A rank counts only with
    // a verified run, as a number and within the count: 3 of 9 is read, 10 of 9 is not.
    struct RunCase {
        const char* what;
        Json body;
        std::string why;
    } runs[] = {
        {"verified", {{"id", kRunId}, {"status", "verified"}, {"rank", 3}, {"of", 9}}, ""},
        {"pending", {{"id", kRunId}, {"status", "pending"}}, ""},
        {"refused", {{"id", kRunId}, {"status", "refused"}, {"reason", "the time does not match"}}, ""},
        {"another run", {{"id", "aaaaaaaaaaaaaaaa"}, {"status", "pending"}}, "not the run"},
        {"verified without a rank", {{"id", kRunId}, {"status", "verified"}}, "without a rank"},
        {"a rank past the count", {{"id", kRunId}, {"status", "verified"}, {"rank", 10}, {"of", 9}}, "without a rank"},
        {"a rank as text", {{"id", kRunId}, {"status", "verified"}, {"rank", "3"}, {"of", 9}}, "without a rank"},
        {"an unknown status", {{"id", kRunId}, {"status", "lost"}}, "status"},
    };
    for (const auto& c : runs) {
        SCOPED_TRACE(c.what);
        std::string reason;
        // The id asked for is passed in, so an answer about some other run is turned down even
        // when it is otherwise in order.
        auto n = bw::OnlineGameNetwork::readRun(c.body.dump(), kRunId, reason);
        EXPECT_EQ(n.has_value(), c.why.empty()) << reason;
        if (!c.why.empty()) EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
    }
}

TEST(OnlineNames, ANameIsCheckedAsTheServiceChecksIt) {
    // The limit is on characters, not bytes: twenty of these pass with 80 bytes, while 21 plain
    // letters fail with only 21.
    std::string emoji20, emoji21;
    for (int i = 0; i < 20; ++i) emoji20 += "\xF0\x9F\x98\x80";  // four bytes each: 80 in all
    emoji21 = emoji20 + "\xF0\x9F\x98\x80";
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // "\x7Fda" would be read as one escape, not as a byte followed by "da".
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"Ada", true},
        {"", false},
        {"Ada Lovelace", true},
        {std::string(20, 'a'), true},
        {std::string(21, 'a'), false},
        {emoji20, true},
        {emoji21, false},
        {"\xC3\xA9l\xC3\xA8ve", true},        // élève
        {" Ada", false},
        {"Ada ", false},
        {"Ada\xE3\x80\x80", false},           // an ideographic space at the end
        {"A\tda", false},
        {"A\x7F" "da", false},
        {"A\xE2\x80\x8B" "da", false},        // a zero-width space
        {"A\xE2\x80\xAE" "da", false},        // a right-to-left override
        {"Ada\xE2\x80\xA8", false},           // a line separator
        {"\xEF\xBB\xBF" "Ada", false},        // a byte order mark
        {"A\xFF" "da", false},                // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bw::displayNameProblem(c.name).empty(), c.ok) << bw::displayNameProblem(c.name);
    }
}

TEST(OnlineNames, Ordinals) {
    // Numbers ending in 11, 12 or 13 take "th" whatever their last digit, also past a hundred: 111
    // gives "111th", while 21, 102 and 1003 go by the last digit again.
    const std::pair<long long, const char*> cases[] = {{1, "1st"},    {2, "2nd"},    {3, "3rd"},    {4, "4th"},
                                                       {11, "11th"},  {12, "12th"},  {13, "13th"},  {21, "21st"},
                                                       {102, "102nd"}, {111, "111th"}, {1003, "1003rd"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(bw::ordinal(n), text);
}

}  // namespace
