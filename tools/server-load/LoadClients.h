#pragma once
// The load test's clients: many players at once on one service, each with its own token, reading the
// leaderboards and submitting real runs as the game does (a run submitted, then its answer asked until it
// is verified, the boards read meanwhile), each answer's status and time noted. Only measures and counts:
// judging the figures is the caller's, and nothing here starts or stops the service.
#include <map>
#include <string>
#include <vector>

namespace bwload {

// A run as the game submits it: its replay and what it claims.
struct RunClaim {
    std::string mode;  // normal or mirror
    double timeMs = 0;
    int time = 0;
    std::string medal;
    std::string replay;  // the .bwreplay bytes
};

struct LoadOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    int clients = 200;
    double seconds = 60;
    // After the window, how long the runs still pending may take to be answered.
    double settleSeconds = 120;
    std::vector<RunClaim> runs;  // client c submits runs[(c + n) % size] as its n-th
};

struct Latencies {
    std::vector<double> ms;
    double percentile(double p) const;  // of the sorted samples; 0 when there are none
};

struct LoadFigures {
    double seconds = 0;              // the window as measured
    long reads = 0;                  // GET answers in the window
    long submissions = 0;            // POST answers in the window
    long accepted = 0, repeated = 0;  // 202, and 200 (a run already submitted)
    long queueFull = 0, limited = 0;  // 503, 429
    long verified = 0;               // runs seen verified in the window
    long verifiedAfter = 0;          // and after it, while they settled
    std::map<int, long> statuses;    // every answer by its status
    Latencies readMs, submitMs, verifyMs;  // verifyMs: from the 202 to the answer that says verified
    // What must never happen: a 5xx but 503, an answer of the wrong shape, a lost connection, a real run
    // refused, a run accepted and never answered. The first few, as words.
    long faults = 0;
    std::vector<std::string> faultSamples;
    long unsettled = 0;  // runs still pending when the settling time ran out
};

LoadFigures runLoad(const LoadOptions& options);

}  // namespace bwload
