// The online service as a client meets it: brainwarp3-server started as its own process on a fresh
// store of each backend (Backends.h), spoken to over real HTTP, verifying the game's own recorded runs
// with the game's own program. What a run proves (a real run ranked, forgeries refused with their
// reason), what the service withstands (bounds, rates, a full queue, verifications that hang, flood
// memory or crash, a kill with runs pending) and the answers of the API and the site.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Backends.h"
#include "RecordedRuns.h"
#include "ServerProcess.h"
#include "server/Codec.h"

using namespace srvtest;
using Json = nlohmann::json;

namespace {

std::string outDir(const std::string& test) {
    std::string dir = std::string(BW_TEST_OUT) + "/" + test;
    std::filesystem::create_directories(dir);
    return dir;
}

// The real game's address space in a sanitizer build is terabytes of shadow: no memory limit there.
std::vector<std::string> gameLimits() {
#ifdef BW_SANITIZE
    return {"--memory", "0"};
#else
    return {};
#endif
}

class Service : public ::testing::TestWithParam<std::string> {
protected:
    // A fresh store of the backend, and a server on it with `options` (the real game, unless --game is given).
    std::unique_ptr<ServerProcess> start(std::vector<std::string> options = {}, bool freshStore = true) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        if (freshStore || db_.empty()) {
            std::string why;
            db_ = testBackend(GetParam()).freshStore(test, outDir("stores"), why);
            if (db_.empty()) return nullptr;
        }
        bool hasGame = false;
        for (auto& o : options) hasGame = hasGame || o == "--game";
        // The tests poll a run's verdict quickly: the address's rate is the rate test's alone (a later
        // --rate in `options` wins).
        std::vector<std::string> args = {"--db", db_, "--workers", "2", "--rate", "100000"};
        if (!hasGame) {
            args.insert(args.end(), {"--game", BW_GAME_BINARY});
            for (auto& o : gameLimits()) args.push_back(o);
        }
        args.insert(args.end(), options.begin(), options.end());
        auto server = std::make_unique<ServerProcess>(args);
        EXPECT_TRUE(server->ok()) << server->output();
        return server;
    }
    void SetUp() override {
        std::string why;
        if (testBackend(GetParam()).freshStore("probe", outDir("stores"), why).empty())
            GTEST_SKIP() << GetParam() << " cannot run here: " << why;
    }
    std::string db_;
};

struct Answer {
    int status = 0;
    Json body;
    std::string raw;
    httplib::Headers headers;
};

// An answer as the tests read it (status 0: none came).
Answer answerOf(const httplib::Result& r) {
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.raw = r->body;
    a.headers = r->headers;
    a.body = Json::parse(r->body, nullptr, false);
    return a;
}

Answer post(const ServerProcess& s, const std::string& body, const char* path = "/api/runs") {
    return answerOf(s.client().Post(path, body, "application/json"));
}

Answer get(const ServerProcess& s, const std::string& path) { return answerOf(s.client().Get(path.c_str())); }

Answer submit(const ServerProcess& s, const std::string& tok, const std::string& name, const RecordedRun& run) {
    return post(s, submission(tok, name, run.mode, run.timeMs, run.time, run.medal, run.replay).dump());
}

std::string header(const Answer& a, const char* name) {
    auto it = a.headers.find(name);
    return it == a.headers.end() ? "" : it->second;
}

// A raw request line, sent as is (the client library would mend a target like /../x).
std::string rawGet(int port, const std::string& target, const std::string& headers = "") {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return "";
    }
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n";
    (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return out;
}

int rawStatus(const std::string& response) {
    return response.size() > 12 ? std::atoi(response.substr(9, 3).c_str()) : 0;
}

// `good` with one field set to `value`, or without it, as a body.
std::string with(Json good, const char* field, Json value) {
    good[field] = value;
    return good.dump();
}

std::string without(Json good, const char* field) {
    good.erase(field);
    return good.dump();
}

// Each way a submission's body can be wrong, from `good`: a 400 with its words, as JSON.
void expectBadSubmissionsRefused(const ServerProcess& s, const Json& good) {
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"not JSON", "{\"token\": "},
        {"an array", "[1, 2]"},
        {"a string", "\"run\""},
        {"no token", without(good, "token")},
        {"a short token", with(good, "token", "abc")},
        {"an upper-case token", with(good, "token", token("AB"))},
        {"a token of another kind", with(good, "token", 12)},
        {"no name", without(good, "name")},
        {"an empty name", with(good, "name", "")},
        {"21 characters", with(good, "name", "abcdefghijklmnopqrstu")},
        {"a bell in the name", with(good, "name", "A\u0007B")},
        {"a zero-width joiner", with(good, "name", "A\u200dB")},
        {"a line separator", with(good, "name", "A\u2028B")},
        {"a leading space", with(good, "name", " Ann")},
        {"a trailing space", with(good, "name", "Ann ")},
        {"invalid UTF-8", "{\"token\": \"" + token("e1") + "\", \"name\": \"\xff\xfe\"}"},
        {"another mode", with(good, "mode", "hard")},
        {"timeMs as text", with(good, "timeMs", "99")},
        {"a negative timeMs", with(good, "timeMs", -1)},
        {"a huge timeMs", with(good, "timeMs", 1e300)},
        {"time with a fraction", with(good, "time", 99.5)},
        {"a negative time", with(good, "time", -5)},
        {"time as text", with(good, "time", "99")},
        {"no medal", without(good, "medal")},
        {"a medal of symbols", with(good, "medal", "Rank S!")},
        {"no replay", without(good, "replay")},
        {"a replay not base64", with(good, "replay", "!!!!")},
        {"base64 without its padding", with(good, "replay", "QUJD RA")},
        {"an empty replay", with(good, "replay", "")},
    };
    for (auto& c : cases) {
        Answer a = post(s, c.body);
        EXPECT_EQ(a.status, 400) << c.what << ": " << a.raw;
        EXPECT_TRUE(a.body.is_object() && a.body["error"].is_string()) << c.what << ": " << a.raw;
        EXPECT_EQ(header(a, "Content-Type"), "application/json") << c.what;
    }
}

// Each way a read's path or parameters can be wrong: its 4xx with its words.
void expectBadReadsRefused(const ServerProcess& s) {
    struct Get {
        const char* path;
        int status;
    } gets[] = {
        {"/api/leaderboard", 400},
        {"/api/leaderboard?mode=hard", 400},
        {"/api/leaderboard?mode=normal&limit=0", 400},
        {"/api/leaderboard?mode=normal&limit=101", 400},
        {"/api/leaderboard?mode=normal&limit=1e2", 400},
        {"/api/leaderboard?mode=normal&limit=-1", 400},
        {"/api/leaderboard?mode=normal&limit=99999999999999999999", 400},
        {"/api/leaderboard/around?mode=normal", 400},
        {"/api/leaderboard/around?mode=normal&player=xyz", 400},
        {"/api/leaderboard/around?mode=normal&player=0123456789abcdef&count=26", 400},
        {"/api/leaderboard/around?mode=normal&player=0123456789abcdef", 404},
        {"/api/runs/0123456789abcdef", 404},
        {"/api/runs/not-an-id", 404},
        {"/api/runs/0123456789abcdef/replay", 404},
        {"/api/nothing", 404},
    };
    for (auto& g : gets) {
        Answer a = get(s, g.path);
        EXPECT_EQ(a.status, g.status) << g.path << ": " << a.raw;
        EXPECT_TRUE(a.body.is_object() && a.body["error"].is_string()) << g.path << ": " << a.raw;
    }
}

// A site in `dir` (emptied first) with what a static server must serve and what it must not (a file
// beside it, links out, hidden files); returns its folder, and in `large` its file larger than a piece.
std::string makeSite(const std::string& dir, std::string& large) {
    std::filesystem::remove_all(dir);
    std::string site = dir + "/site";
    std::filesystem::create_directories(site + "/sub");
    std::filesystem::create_directories(site + "/.hidden");
    std::ofstream(site + "/index.html") << "<!doctype html><title>Brainwarp 3</title>";
    std::ofstream(site + "/game.0123456789abcdef.js") << "console.log(1)";
    std::ofstream(site + "/sub/index.html") << "sub";
    std::ofstream(site + "/.env") << "secret";
    std::ofstream(dir + "/secret.txt") << "outside";
    std::ofstream(site + "/big.js") << "plain";
    std::ofstream(site + "/big.js.br") << "brotli";
    for (int i = 0; large.size() < (3u << 20); ++i) large += std::to_string(i) + ",";
    std::ofstream(site + "/large.data", std::ios::binary) << large;
    std::filesystem::create_symlink(dir + "/secret.txt", site + "/link-out.txt");
    std::filesystem::create_symlink(dir, site + "/dir-out");
    std::filesystem::create_symlink(site + "/index.html", site + "/link-in.html");
    return site;
}

// Every path to a file inside, outside or hidden: its status, never a byte from outside, and the headers.
void expectContainedWithHeaders(const ServerProcess& server) {
    struct Case {
        const char* target;
        int status;
        const char* body;  // in the answer, or ""
    } cases[] = {
        {"/", 200, "Brainwarp 3"},
        {"/index.html", 200, "Brainwarp 3"},
        {"/link-in.html", 200, "Brainwarp 3"},
        {"/sub", 301, ""},
        {"/sub/", 200, "sub"},
        {"/../secret.txt", 403, ""},
        {"/sub/../../secret.txt", 403, ""},
        {"/%2e%2e/secret.txt", 403, ""},
        {"/sub/%2E%2E/%2e%2E/secret.txt", 403, ""},
        {"/..%2fsecret.txt", 403, ""},
        {"/link-out.txt", 403, ""},
        {"/dir-out/secret.txt", 403, ""},
        {"//etc/passwd", 404, ""},
        {"/etc/passwd", 404, ""},
        {"/.env", 404, ""},
        {"/.hidden/", 404, ""},
        {"/missing.js", 404, ""},
    };
    for (auto& c : cases) {
        std::string r = rawGet(server.port(), c.target);
        EXPECT_EQ(rawStatus(r), c.status) << c.target << ":\n" << r;
        EXPECT_EQ(r.find("secret"), std::string::npos) << c.target;
        EXPECT_EQ(r.find("outside"), std::string::npos) << c.target;
        if (*c.body) {
            EXPECT_NE(r.find(c.body), std::string::npos) << c.target;
        }
        EXPECT_NE(r.find("Content-Security-Policy: default-src 'self'"), std::string::npos) << c.target;
        EXPECT_NE(r.find("X-Content-Type-Options: nosniff"), std::string::npos) << c.target;
    }
}

// The hashed files are kept by a browser for ever, the page asked again each time.
void expectCacheHeaders(const ServerProcess& server) {
    auto c = server.client();
    auto hashed = c.Get("/game.0123456789abcdef.js");
    ASSERT_TRUE(hashed);
    EXPECT_EQ(hashed->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(c.Get("/index.html")->get_header_value("Cache-Control"), "no-cache");
}

void expectWholeFilesNeverRanges(const ServerProcess& server, const std::string& large) {
    auto c = server.client();
    // A file larger than a piece comes whole. Ranges are not served: asked for one, within the file or
    // past its end, the answer is the whole file with its 200, never a part a client would take for it.
    auto whole = c.Get("/large.data");
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->body == large);
    for (const char* asked : {"bytes=1000000-1000099", "bytes=90000000-", "bytes=-10"}) {
        auto range = c.Get("/large.data", {{"Range", asked}});
        ASSERT_TRUE(range) << asked;
        EXPECT_EQ(range->status, 200) << asked;
        EXPECT_TRUE(range->body == large) << asked;
    }
}

void expectPrecompressedTwin(const ServerProcess& server) {
    // The precompressed twin to a browser that takes it, the file itself to one that does not.
    std::string twin = rawGet(server.port(), "/big.js", "Accept-Encoding: gzip, br\r\n");
    EXPECT_NE(twin.find("Content-Encoding: br\r\n"), std::string::npos) << twin;
    EXPECT_NE(twin.find("Vary: Accept-Encoding\r\n"), std::string::npos) << twin;
    EXPECT_NE(twin.find("\r\n\r\nbrotli"), std::string::npos) << twin;
    std::string plain = rawGet(server.port(), "/big.js", "Accept-Encoding: br;q=0\r\n");
    EXPECT_EQ(plain.find("Content-Encoding"), std::string::npos) << plain;
    EXPECT_NE(plain.find("\r\n\r\nplain"), std::string::npos) << plain;
}

}  // namespace

TEST_P(Service, ARealRunIsVerifiedRankedAndItsReplayServed) {
    const RecordedRun& run = recordedRun("normal");
    auto server = start();
    ASSERT_TRUE(server && server->ok());
    Answer a = submit(*server, token("a1"), "Ann", run);
    ASSERT_EQ(a.status, 202) << a.raw;
    EXPECT_EQ(a.body["status"], "pending");
    std::string id = a.body["id"];
    Json verdict = awaitVerdict(*server, id);
    EXPECT_EQ(verdict["status"], "verified") << verdict.dump() << server->output();
    EXPECT_EQ(verdict["rank"], 1);
    EXPECT_EQ(verdict["of"], 1);
    EXPECT_EQ(verdict["medal"], run.medal);
    EXPECT_EQ(verdict["time"], run.time);
    Answer board = get(*server, "/api/leaderboard?mode=normal");
    ASSERT_EQ(board.status, 200);
    ASSERT_EQ(board.body["entries"].size(), 1u);
    EXPECT_EQ(board.body["entries"][0]["run"], id);
    EXPECT_EQ(board.body["entries"][0]["name"], "Ann");
    EXPECT_EQ(get(*server, "/api/leaderboard?mode=mirror").body["total"], 0);
    // The replay comes back byte for byte, and the verification's cost is printed.
    Answer replay = get(*server, "/api/runs/" + id + "/replay");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(header(replay, "Content-Type"), "application/octet-stream");
    EXPECT_TRUE(replay.raw == run.replay);
    // The replay's own hash finds its run (a page's Share gives the run's short link), an unknown one none.
    Answer proved = get(*server, "/api/replays/" + srv::sha256Hex(run.replay));
    EXPECT_EQ(proved.status, 200) << proved.raw;
    EXPECT_EQ(proved.body["run"], id);
    Answer none = get(*server, "/api/replays/" + srv::sha256Hex("no replay"));
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(none.body["run"].is_null()) << none.raw;
    EXPECT_NE(server->output().find("run " + id + " verified: "), std::string::npos) << server->output();
    // It stops cleanly (in a sanitizer build: with nothing leaked).
    EXPECT_EQ(server->stop(), 0) << server->output();
}

// Each forgery is a replay whose CRC is sound (or the real replay) with a claim it does not prove.
TEST_P(Service, ForgedRunsAreRefusedWithTheirReason) {
    const RecordedRun& run = recordedRun("normal");
    const RecordedRun& lost = recordedRun("lost");
    // The forging tool itself changes nothing it is not told to: the replay written again is the same.
    ASSERT_TRUE(rewriteReplay(run.replay, {}) == run.replay);
    std::string faster = rewriteReplay(run.replay, {.frame = [](std::uint32_t, double& t) {
                                                        t *= 0.9;
                                                        return true;
                                                    }});
    std::string cut = rewriteReplay(run.replay, {.frame = [](std::uint32_t i, double&) { return i < 5000; }});
    std::string otherBuild = rewriteReplay(run.replay, {.edit = [](eng::ReplayHeader& h) { h.build = "brainwarp3 0.9.0"; }});
    std::string noMode = rewriteReplay(run.replay, {.edit = [](eng::ReplayHeader& h) {
                                                        std::erase_if(h.notes, [](auto& n) { return n.first == "mode"; });
                                                    }});
    std::string notedMirror = rewriteReplay(run.replay, {.edit = [](eng::ReplayHeader& h) {
                                                             for (auto& n : h.notes)
                                                                 if (n.first == "mode") n.second = "mirror";
                                                         }});
    ASSERT_FALSE(faster.empty() || cut.empty() || otherBuild.empty() || noMode.empty() || notedMirror.empty());
    std::string damaged = run.replay;
    damaged[damaged.size() / 2] ^= 0x40;
    struct Forgery {
        const char* what;
        std::string replay, mode, medal;
        double timeMs;
        long long time;
        const char* reason;  // words of the refusal
    } forgeries[] = {
        {"frame times edited to a faster run", faster, "normal", run.medal, run.timeMs * 0.9,
         static_cast<long long>(run.time * 0.9), "does not finish"},
        {"cut at a frame boundary", cut, "normal", run.medal, run.timeMs, run.time, "does not finish"},
        {"a lost run", lost.replay, "normal", "RankZ", 30000, 30, "does not finish"},
        {"of another build", otherBuild, "normal", run.medal, run.timeMs, run.time, "0.9.0"},
        {"damaged", damaged, "normal", run.medal, run.timeMs, run.time, "cannot be played"},
        {"no mode noted", noMode, "normal", run.medal, run.timeMs, run.time, "notes no mode"},
        {"claimed mirror", run.replay, "mirror", "RankM", run.timeMs, run.time, "replay is of a normal run"},
        {"noted and claimed mirror", notedMirror, "mirror", "RankM", run.timeMs, run.time, "run played is normal"},
        {"claimed a better medal", run.replay, "normal", "RankF", run.timeMs, run.time, "claimed medal is RankF"},
        {"claimed a second less", run.replay, "normal", run.medal, run.timeMs - 1000, run.time - 1, "claimed time"},
        {"claimed milliseconds less", run.replay, "normal", run.medal, run.timeMs - 5, run.time, "claimed time"},
    };
    auto server = start({"--workers", "4"});
    ASSERT_TRUE(server && server->ok());
    std::vector<std::string> ids;
    int n = 0;
    for (auto& f : forgeries) {
        Answer a = post(*server, submission(token(std::to_string(10 + n++)), "Forger", f.mode, f.timeMs, f.time, f.medal, f.replay).dump());
        ASSERT_EQ(a.status, 202) << f.what << ": " << a.raw;
        ids.push_back(a.body["id"]);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Json v = awaitVerdict(*server, ids[i]);
        EXPECT_EQ(v["status"], "refused") << forgeries[i].what << ": " << v.dump();
        EXPECT_NE(v.value("reason", "").find(forgeries[i].reason), std::string::npos) << forgeries[i].what << ": " << v.dump();
        EXPECT_FALSE(v.contains("rank")) << forgeries[i].what;
        EXPECT_EQ(get(*server, "/api/runs/" + ids[i] + "/replay").status, 404) << forgeries[i].what;
        EXPECT_EQ(get(*server, "/r/" + ids[i]).status, 404) << forgeries[i].what;
    }
    EXPECT_EQ(get(*server, "/api/leaderboard?mode=normal").body["total"], 0);
    EXPECT_EQ(get(*server, "/api/leaderboard?mode=mirror").body["total"], 0);
    EXPECT_EQ(server->stop(), 0) << server->output();
}

// A replay proves its play, not its player: the same bytes count once for each player who sends them.
TEST_P(Service, TheSameReplayCountsOnceForEachPlayerWhoSubmitsIt) {
    const RecordedRun& run = recordedRun("normal");
    auto server = start();
    ASSERT_TRUE(server && server->ok());
    Answer first = submit(*server, token("b1"), "Bea", run);
    ASSERT_EQ(first.status, 202);
    Answer again = submit(*server, token("b1"), "Bea", run);
    EXPECT_EQ(again.status, 200) << again.raw;
    EXPECT_EQ(again.body["id"], first.body["id"]);
    EXPECT_EQ(awaitVerdict(*server, first.body["id"])["status"], "verified");
    Answer later = submit(*server, token("b1"), "Bea", run);
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(later.body["status"], "verified");
    Answer other = submit(*server, token("c2"), "Cal", run);
    ASSERT_EQ(other.status, 202);
    EXPECT_NE(other.body["id"], first.body["id"]);
    EXPECT_NE(other.body["player"], first.body["player"]);
    EXPECT_EQ(awaitVerdict(*server, other.body["id"])["status"], "verified");
    Answer board = get(*server, "/api/leaderboard?mode=normal");
    ASSERT_EQ(board.body["total"], 2) << board.raw;
    EXPECT_EQ(board.body["entries"][0]["player"], first.body["player"]);
    EXPECT_EQ(board.body["entries"][1]["player"], other.body["player"]);
}

TEST_P(Service, LeaderboardsRankBestRunsFastestFirstTiesByTheEarlierRun) {
    const RecordedRun& fast = recordedRun("normal");
    const RecordedRun& slow = recordedRun("normalWide");
    const RecordedRun& mirror = recordedRun("mirror");
    ASSERT_LT(fast.timeMs, slow.timeMs);
    auto server = start();
    ASSERT_TRUE(server && server->ok());
    // Ann's slow run first, then Bob's fast one, then Cid's fast one (the same time: after Bob's).
    // Ann then improves: her best is the fast run, submitted last, so she ranks after Cid.
    std::vector<std::pair<std::string, const RecordedRun*>> order = {
        {"a", &slow}, {"b", &fast}, {"c", &fast}, {"a", &fast}, {"d", &mirror}};
    std::map<std::string, std::string> player;
    for (auto& [who, run] : order) {
        Answer a = submit(*server, token(who + "0"), "P " + who, *run);
        ASSERT_EQ(a.status, 202) << a.raw;
        player[who] = a.body["player"];
        Json v = awaitVerdict(*server, a.body["id"]);
        ASSERT_EQ(v["status"], "verified") << who << ": " << v.dump();
    }
    Answer board = get(*server, "/api/leaderboard?mode=normal&limit=10");
    ASSERT_EQ(board.status, 200);
    EXPECT_EQ(board.body["mode"], "normal");
    EXPECT_EQ(board.body["total"], 3);
    std::vector<std::string> ranked;
    for (auto& e : board.body["entries"]) ranked.push_back(e["player"]);
    EXPECT_EQ(ranked, (std::vector<std::string>{player["b"], player["c"], player["a"]}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(board.body["entries"][i]["rank"], i + 1);
    EXPECT_EQ(board.body["entries"][2]["timeMs"], std::round(fast.timeMs)) << "ranked in whole milliseconds";
    EXPECT_EQ(get(*server, "/api/leaderboard?mode=normal&limit=1").body["entries"].size(), 1u);
    Answer mirrors = get(*server, "/api/leaderboard?mode=mirror");
    ASSERT_EQ(mirrors.body["total"], 1);
    EXPECT_EQ(mirrors.body["entries"][0]["medal"], "RankM");

    Answer around = get(*server, "/api/leaderboard/around?mode=normal&player=" + player["c"] + "&count=1");
    ASSERT_EQ(around.status, 200) << around.raw;
    EXPECT_EQ(around.body["player"], player["c"]);
    EXPECT_EQ(around.body["entries"].size(), 3u);
    Answer alone = get(*server, "/api/leaderboard/around?mode=normal&player=" + player["a"] + "&count=0");
    ASSERT_EQ(alone.body["entries"].size(), 1u);
    EXPECT_EQ(alone.body["entries"][0]["rank"], 3);
    EXPECT_EQ(get(*server, "/api/leaderboard/around?mode=mirror&player=" + player["a"]).status, 404);

    // The short link opens the web build watching the run.
    std::string run = board.body["entries"][0]["run"];
    auto r = server->client().Get(("/r/" + run).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 302);
    EXPECT_EQ(r->get_header_value("Location"), "/index.html#run=" + run);
    EXPECT_EQ(get(*server, "/r/0123456789abcdef").status, 404);
    Answer info = get(*server, "/api/info");
    EXPECT_EQ(info.body["service"], "brainwarp3");
    EXPECT_EQ(info.body["build"], eng::replayBuild());
}

TEST_P(Service, MalformedRequestsGetAFourHundredWithTheirWords) {
    const RecordedRun& run = recordedRun("normal");
    auto server = start();
    ASSERT_TRUE(server && server->ok());
    Json good = submission(token("e1"), "Eve", run.mode, run.timeMs, run.time, run.medal, run.replay);
    expectBadSubmissionsRefused(*server, good);
    expectBadReadsRefused(*server);
    // A body that is not said to be JSON.
    auto typed = server->client().Post("/api/runs", good.dump(), "text/plain");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->status, 415) << typed->body;
    EXPECT_TRUE(Json::parse(typed->body, nullptr, false)["error"].is_string()) << typed->body;
    // A name is kept in its composed form: "e" and a combining acute is "é".
    Answer named = post(*server, with(good, "name", "Zoe\u0301"));
    ASSERT_EQ(named.status, 202) << named.raw;
    EXPECT_EQ(get(*server, "/api/runs/" + named.body["id"].get<std::string>()).body["name"], "Zo\u00e9");
    // None of it reached the handler of the store's failures (it logs the request it could not answer).
    EXPECT_EQ(server->output().find("brainwarp3-server: POST"), std::string::npos) << server->output();
    EXPECT_EQ(server->output().find("brainwarp3-server: GET"), std::string::npos) << server->output();
}

TEST_P(Service, BoundsAndRatesAnswerWithTheirStatus) {
    const RecordedRun& run = recordedRun("normal");
    auto server = start({"--rate", "2", "--token-rate", "0.01"});
    ASSERT_TRUE(server && server->ok());
    // A body past 1 MiB.
    Answer big = post(*server, std::string((1u << 20) + 1, ' '));
    EXPECT_EQ(big.status, 413);
    EXPECT_TRUE(big.body.is_object() && big.body["error"].is_string()) << big.raw;
    // Headers without end: each line is in its bound, their sum is not. The request is refused (a 400,
    // or the connection dropped) before it is whole, and the service answers the next one.
    std::string flood;
    for (int i = 0; flood.size() < (4u << 20); ++i) flood += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'a') + "\r\n";
    int flooded = rawStatus(rawGet(server->port(), "/api/info", flood));
    EXPECT_TRUE(flooded == 0 || flooded == 400) << flooded;
    EXPECT_EQ(get(*server, "/api/info").status, 200);
    // One submission a player at this rate: the second is too many, another player's is not.
    Answer one = submit(*server, token("f1"), "Fay", run);
    EXPECT_EQ(one.status, 202) << one.raw;
    Answer two = submit(*server, token("f1"), "Fay", recordedRun("mirror"));
    EXPECT_EQ(two.status, 429) << two.raw;
    EXPECT_GE(std::atoi(header(two, "Retry-After").c_str()), 1);
    // The address's bucket (6 at once, 2 a second) runs out too.
    int refused = 0;
    std::string retry;
    for (int i = 0; i < 12; ++i) {
        Answer a = get(*server, "/api/info");
        if (a.status == 429) {
            ++refused;
            retry = header(a, "Retry-After");
            EXPECT_TRUE(a.body["error"].is_string());
        } else {
            EXPECT_EQ(a.status, 200);
        }
    }
    EXPECT_GE(refused, 5);
    EXPECT_GE(std::atoi(retry.c_str()), 1);
}

TEST_P(Service, AFullQueueAnswersServiceUnavailable) {
    const RecordedRun& run = recordedRun("normal");
    auto server = start({"--game", BW_STAND_IN_SLEEP, "--workers", "1", "--queue", "1"});
    ASSERT_TRUE(server && server->ok());
    EXPECT_EQ(submit(*server, token("9a"), "Gil", run).status, 202);
    Answer full = submit(*server, token("9b"), "Gus", run);
    EXPECT_EQ(full.status, 503) << full.raw;
    EXPECT_GE(std::atoi(header(full, "Retry-After").c_str()), 1);
    EXPECT_TRUE(full.body["error"].is_string());
}

// A verification that hangs, floods memory or crashes is a refused run, and the service goes on.
TEST_P(Service, VerificationsPastTheirLimitsAreStoppedAndRefused) {
    const RecordedRun& run = recordedRun("normal");
    // Half the run, then 700,000 frames of waiting on a question: half a second of play on a quiet
    // machine, stopped at a tenth.
    std::string idle = rewriteReplay(run.replay, {.frame = [](std::uint32_t i, double&) { return i < 3000; },
                                                  .extraIdleFrames = 700000});
    ASSERT_FALSE(idle.empty());
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string replay;
        const char* reason;
    } cases[] = {
        {"a hang", {"--wall", "0.1"}, idle, "wall time of 0.1 s"},
        {"a flood of memory", {"--game", BW_STAND_IN_ALLOC, "--memory", "64"}, run.replay, "memory limit of 64 MB"},
        {"a crash", {"--game", BW_STAND_IN_CRASH}, run.replay, "crashed"},
        // Whatever the child writes, the reason is words the API can send.
        {"a failure in bytes that are not UTF-8", {"--game", BW_STAND_IN_GARBLE}, run.replay, "failed (status 3): ??? not UTF-8"},
        {"a long name cut", {"--game", BW_STAND_IN_LONGNAME}, run.replay, "ends on x\u00e9\u00e9"},
        // The child is handed no descriptor of the service's and no environment but its own.
        {"what the child is handed", {"--game", BW_STAND_IN_PROBE}, run.replay, "fds=0,1,2 env=HOME=/"},
    };
    for (auto& c : cases) {
        auto server = start(c.options);
        ASSERT_TRUE(server && server->ok()) << c.what;
        auto started = std::chrono::steady_clock::now();
        Answer a = post(*server, submission(token("8a"), "Hal", "normal", run.timeMs, run.time, run.medal, c.replay).dump());
        ASSERT_EQ(a.status, 202) << c.what << ": " << a.raw;
        Json v = awaitVerdict(*server, a.body["id"]);
        EXPECT_EQ(v["status"], "refused") << c.what << ": " << v.dump();
        EXPECT_NE(v.value("reason", "").find(c.reason), std::string::npos) << c.what << ": " << v.dump();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8)) << c.what;
        EXPECT_EQ(get(*server, "/api/info").status, 200) << c.what;
    }
    // The probe's environment, whole.
    auto server = start({"--game", BW_STAND_IN_PROBE});
    Answer a = submit(*server, token("8b"), "Hal", run);
    std::string reason = awaitVerdict(*server, a.body["id"]).value("reason", "");
    std::set<std::string> names;
    auto env = reason.substr(reason.find("env=") + 4);
    env = env.substr(0, env.find(" with no run"));
    for (std::size_t at = 0; at < env.size();) {
        auto comma = env.find(',', at);
        auto item = env.substr(at, comma - at);
        names.insert(item.substr(0, item.find('=')));
        at = comma == std::string::npos ? env.size() : comma + 1;
    }
    EXPECT_EQ(names, (std::set<std::string>{"HOME", "TMPDIR", "LANG", "SDL_AUDIODRIVER"})) << reason;
}

// Killed with runs accepted and not yet verified (one in the middle of its play), started again on the
// same store: every run it answered 202 to is verified in the end.
TEST_P(Service, ARestartAfterAKillLosesNoAcceptedRun) {
    const RecordedRun& run = recordedRun("normal");
    std::vector<std::string> ids;
    {
        auto server = start({"--game", BW_STAND_IN_SLEEP, "--workers", "1"});
        ASSERT_TRUE(server && server->ok());
        for (int i = 0; i < 4; ++i) {
            Answer a = submit(*server, token("7" + std::to_string(i)), "Kim", run);
            ASSERT_EQ(a.status, 202) << a.raw;
            ids.push_back(a.body["id"]);
        }
        server->kill();
    }
    auto again = start({}, false);
    ASSERT_TRUE(again && again->ok());
    EXPECT_NE(again->output().find("4 runs pending (1 taken up again)"), std::string::npos) << again->output();
    for (auto& id : ids) EXPECT_EQ(awaitVerdict(*again, id)["status"], "verified") << id;
    EXPECT_EQ(get(*again, "/api/leaderboard?mode=normal").body["total"], 4);
    EXPECT_EQ(again->stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, Service, ::testing::ValuesIn(testBackendNames()),
                         [](const auto& info) { return info.param; });

// --site: the web build's files with the static server's containment and headers.
TEST(ServiceSite, ServesTheSiteOnlyWithItsHeaders) {
    std::string large;
    std::string site = makeSite(outDir("site"), large);
    std::string why;
    std::string db = testBackend("sqlite").freshStore("site", outDir("stores"), why);
    ServerProcess server({"--db", db, "--game", BW_GAME_BINARY, "--site", site});
    ASSERT_TRUE(server.ok()) << server.output();
    expectContainedWithHeaders(server);
    expectCacheHeaders(server);
    expectWholeFilesNeverRanges(server, large);
    expectPrecompressedTwin(server);
}
