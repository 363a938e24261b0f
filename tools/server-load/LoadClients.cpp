/*
 * Puts load on a leaderboard server with many simulated players and gathers latencies, status
 * counts and faults. runLoad encodes the replays once and gives each player its own thread, HTTP
 * client and tally, so no locking is needed while they run. Until the shared end time a player
 * submits a run, then mixes leaderboard reads with polls of that run until it is answered;
 * afterwards it only polls for what is still pending. The tallies are merged once all threads have
 * joined.
 */
#include "LoadClients.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "server/Codec.h"

namespace bwload {

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string randomToken(std::mt19937_64& random) {
    static const char hex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 64; ++i) token += hex[random() & 15];
    return token;
}

// What one client measured; merged at the end.
struct Tally {
    LoadFigures f;
    void fault(const std::string& what) {
        // Every fault is counted, but just the first eight keep their text, which bounds memory
        // when a server fails throughout.
        ++f.faults;
        if (f.faultSamples.size() < 8) f.faultSamples.push_back(what);
    }
};

struct Answer {
    int status = 0;  // 0: no answer (the connection failed)
    std::string body, error;
    // Seconds; stays 0 when the header is absent.
    double retryAfter = 0;
    double ms = 0;
};

Answer ask(httplib::Client& client, const std::string& path, const std::string* body) {
    Answer a;
    auto t0 = Clock::now();
    auto res = body ? client.Post(path.c_str(), *body, "application/json") : client.Get(path.c_str());
    a.ms = msSince(t0);
    if (!res) {
        a.error = httplib::to_string(res.error());
        return a;
    }
    a.status = res->status;
    a.body = res->body;
    // atof gives 0 for a header that does not begin with a number, such as the date form.
    if (res->has_header("Retry-After")) a.retryAfter = std::atof(res->get_header_value("Retry-After").c_str());
    return a;
}

// The words of a fault: what was asked and what came back.
std::string describe(const std::string& what, const Answer& a) {
    if (!a.status) return what + ": no answer (" + a.error + ") after " + std::to_string(static_cast<long>(a.ms)) + " ms";
    return what + ": " + std::to_string(a.status) + " " + a.body.substr(0, 200);
}

class Player {
public:
    // Keeps references to options and encoded, so both must outlive the player.
    Player(const LoadOptions& options, int index, const std::vector<std::string>& encoded, Clock::time_point end)
        : options_(options), index_(index), encoded_(encoded), end_(end), random_(std::random_device{}()),
          client_(options.host, options.port), token_(randomToken(random_)) {
        client_.set_connection_timeout(10);
        client_.set_read_timeout(60);
        client_.set_write_timeout(30);
    }

    void play() {
        while (Clock::now() < end_) {
            // One request at a time. retryAt_ starts at the clock's epoch, so the first turn
            // submits; later, a pending run or an unexpired wait turns the time into reads.
            if (pending_.empty() && Clock::now() >= retryAt_)
                submit();
            else
                read();
        }
    }

    // After the window: asks for its run until it is answered, or the settling time runs out.
    void settle(Clock::time_point until) {
        while (!pending_.empty() && Clock::now() < until) {
            // Polls made here count in statuses and verifiedAfter but not in reads or their
            // latencies, which describe the window alone.
            if (!poll(false)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!pending_.empty()) ++t_.f.unsettled;
    }

    Tally& tally() { return t_; }

private:
    void note(const Answer& a) { ++t_.f.statuses[a.status]; }

    void submit() {
        // Clients start at different runs and move on only after an accepted answer: with 3 runs,
        // client 2 with 2 submitted takes (2 + 2) % 3 = 1. options.runs must not be empty.
        std::size_t which = (static_cast<std::size_t>(index_) + submitted_) % options_.runs.size();
        const RunClaim& run = options_.runs[which];
        Json body = {{"token", token_},   {"name", "Load " + std::to_string(index_)},
                     {"mode", run.mode},  {"timeMs", run.timeMs},
                     {"time", run.time},  {"medal", run.medal},
                     {"replay", encoded_[which]}};
        std::string text = body.dump();
        Answer a = ask(client_, "/api/runs", &text);
        note(a);
        if (Clock::now() >= end_) return;  // answered after the window: not counted
        ++t_.f.submissions;
        t_.f.submitMs.ms.push_back(a.ms);
        if (a.status == 202 || a.status == 200) {
            // Parsing without exceptions: a malformed body gives a discarded value, recorded below
            // as a fault instead of ending the thread.
            Json j = Json::parse(a.body, nullptr, false);
            if (j.is_discarded() || !j.contains("id") || !j["id"].is_string() || !j.contains("player")) {
                t_.fault(describe("POST /api/runs answered", a));
                return;
            }
            ++submitted_;
            player_ = j["player"].get<std::string>();
            (a.status == 202 ? t_.f.accepted : t_.f.repeated)++;
            // An answer with any other status leaves pending_ empty, so the next turn submits the
            // following run.
            if (j.value("status", "") == "pending") {
                pending_ = j["id"].get<std::string>();
                pendingSince_ = Clock::now();
            }
        } else if (a.status == 503 || a.status == 429) {
            (a.status == 503 ? t_.f.queueFull : t_.f.limited)++;
            // The game waits as long as it is told; a bounded pause here keeps the load on the reads.
            double wait = std::clamp(a.retryAfter, 0.05, 1.0);
            // No header gives 0.05 s and 30 s is cut to 1 s; meanwhile play() goes on reading.
            retryAt_ = Clock::now() + std::chrono::milliseconds(static_cast<long>(wait * 1000));
        } else {
            t_.fault(describe("POST /api/runs", a));
        }
    }

    // Asks for the pending run; true when it was answered (verified or refused).
    bool poll(bool inWindow) {
        Answer a = ask(client_, "/api/runs/" + pending_, nullptr);
        note(a);
        if (inWindow) {
            ++t_.f.reads;
            t_.f.readMs.ms.push_back(a.ms);
        }
        if (a.status != 200) {
            // The run is given up after a fault, so that play() can submit again and settle() can
            // end.
            t_.fault(describe("GET /api/runs/" + pending_, a));
            pending_.clear();
            return true;
        }
        Json j = Json::parse(a.body, nullptr, false);
        // value() throws on JSON that is not an object, so such a body becomes an empty status and
        // ends as a fault.
        std::string status = j.is_object() ? j.value("status", "") : "";
        if (status == "pending") return false;
        if (status == "verified") {
            (inWindow ? t_.f.verified : t_.f.verifiedAfter)++;
            // Runs from the submission's answer to the poll that saw the result, so it includes
            // the wait between polls.
            if (inWindow) t_.f.verifyMs.ms.push_back(msSince(pendingSince_));
        } else {
            t_.fault(describe("a real run was not verified: GET /api/runs/" + pending_, a));
        }
        pending_.clear();
        return true;
    }

    void read() {
        ++reads_;
        // Every third turn polls the pending run. With a known player and a run pending, turns 1
        // to 6 are around normal, top mirror, poll, top mirror, around normal, poll.
        if (!pending_.empty() && reads_ % 3 == 0) {
            poll(Clock::now() < end_);
            return;
        }
        const char* mode = reads_ & 1 ? "normal" : "mirror";
        bool around = !player_.empty() && reads_ % 4 == 1;
        std::string path = around ? std::string("/api/leaderboard/around?mode=") + mode + "&player=" + player_ + "&count=5"
                                  : std::string("/api/leaderboard?mode=") + mode + "&limit=10";
        Answer a = ask(client_, path, nullptr);
        note(a);
        if (Clock::now() >= end_) return;
        ++t_.f.reads;
        t_.f.readMs.ms.push_back(a.ms);
        // The around of a player with no verified run in that mode is a 404 by design.
        bool fine = a.status == 200 || (around && a.status == 404);
        if (!fine) {
            t_.fault(describe("GET " + path, a));
            return;
        }
        if (a.status == 200) {
            Json j = Json::parse(a.body, nullptr, false);
            if (j.is_discarded() || !j.contains("entries") || !j["entries"].is_array() || !j.contains("total"))
                t_.fault(describe("GET " + path + " answered", a));
        }
    }

    const LoadOptions& options_;
    int index_;
    const std::vector<std::string>& encoded_;
    Clock::time_point end_, retryAt_{}, pendingSince_{};
    // Declared before token_, because members are initialised in this order and the token is drawn
    // from it.
    std::mt19937_64 random_;
    httplib::Client client_;
    std::string token_, player_, pending_;
    std::size_t submitted_ = 0;
    long reads_ = 0;
    Tally t_;
};

// seconds is left out: runLoad sets it once for the whole window, as the players run side by side.
void merge(LoadFigures& into, LoadFigures& from) {
    into.reads += from.reads;
    into.submissions += from.submissions;
    into.accepted += from.accepted;
    into.repeated += from.repeated;
    into.queueFull += from.queueFull;
    into.limited += from.limited;
    into.verified += from.verified;
    into.verifiedAfter += from.verifiedAfter;
    for (auto& [status, n] : from.statuses) into.statuses[status] += n;
    auto append = [](Latencies& a, Latencies& b) { a.ms.insert(a.ms.end(), b.ms.begin(), b.ms.end()); };
    append(into.readMs, from.readMs);
    append(into.submitMs, from.submitMs);
    append(into.verifyMs, from.verifyMs);
    into.faults += from.faults;
    for (auto& s : from.faultSamples)
        if (into.faultSamples.size() < 8) into.faultSamples.push_back(s);
    into.unsettled += from.unsettled;
}

}  // namespace

double Latencies::percentile(double p) const {
    if (ms.empty()) return 0;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: for 10 samples, p 95 gives ceil(9.5) = 10, the largest, and p 50 gives the
    // 5th. The clamp makes p 0 the smallest.
    std::size_t at = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(at, 1, sorted.size()) - 1];
}

LoadFigures runLoad(const LoadOptions& options) {
    std::vector<std::string> encoded;
    for (const RunClaim& run : options.runs) encoded.push_back(srv::base64Encode(run.replay));
    auto start = Clock::now();
    auto end = start + std::chrono::milliseconds(static_cast<long>(options.seconds * 1000));
    std::vector<std::unique_ptr<Player>> players;
    for (int c = 0; c < options.clients; ++c) players.push_back(std::make_unique<Player>(options, c, encoded, end));
    std::vector<std::thread> threads;
    for (auto& p : players) {
        // Captures a reference to the vector's element, so players must not grow or shrink until
        // the threads have joined.
        threads.emplace_back([&p, &options, end] {
            p->play();
            p->settle(end + std::chrono::milliseconds(static_cast<long>(options.settleSeconds * 1000)));
        });
    }
    for (auto& t : threads) t.join();
    LoadFigures figures;
    figures.seconds = std::chrono::duration<double>(end - start).count();
    for (auto& p : players) merge(figures, p->tally().f);
    return figures;
}

}  // namespace bwload
