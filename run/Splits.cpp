/*
 * Turns lists of splits into the store's text and back, merges them question by question, and
 * measures a run against the bests. What is read passes through storedSplits and parseSplits into
 * a Bests; keepFinishedRun sends the merged result back through splitsText. Lists are matched by
 * question number, not by position, so either may lack a question. compareRun needs the bests read
 * before keepFinishedRun stores the same run, or the run would be measured against itself.
 */
#include "run/Splits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/platform/Errors.h"
#include "run/QuestionManager.h"
#include "run/RunTime.h"
#include "store/Settings.h"

namespace bw {

namespace {
constexpr double kMaxMs = 24.0 * 3600 * 1000;
constexpr int kMaxLives = 10000;
// The longest valid entry, "50:86400000:10000", has 17 characters, so fifty of them with their
// spaces need at most 899.
constexpr size_t kMaxText = 4000;

const char* runKey(bool mirror) { return mirror ? kBestRunMirrorKey : kBestRunKey; }
const char* segmentsKey(bool mirror) { return mirror ? kBestSegmentsMirrorKey : kBestSegmentsKey; }

// The splits under a key; none when it is absent or damaged (logged).
std::vector<Split> storedSplits(const char* key) {
    auto v = settings.loadVar(key);
    std::vector<Split> out;
    if (!v) return out;
    const auto* text = std::get_if<std::string>(&*v);
    std::string why = "not a text";
    if (!text || !parseSplits(*text, out, &why)) {
        eng::logLinef("settings: %s is damaged (%s); it is read as none", key, why.c_str());
        out.clear();
    }
    return out;
}

const Split* splitOf(const std::vector<Split>& list, int q) {
    for (const auto& s : list)
        if (s.question == q) return &s;
    return nullptr;
}

// Counts entries only, relying on a list holding each question at most once; a run started
// part-way stays short of the count.
bool finished(const std::vector<Split>& run) {
    return run.size() == static_cast<size_t>(QuestionManager::kRunLength);
}

}  // namespace

std::vector<Split> fastestOf(const std::vector<Split>& a, const std::vector<Split>& b) {
    std::vector<Split> out;
    for (int q = 1; q <= QuestionManager::kRunLength; ++q) {
        const Split *x = splitOf(a, q), *y = splitOf(b, q);
        // Compared in whole milliseconds, as stored: 1000.4 against 1000.2 is a tie, and a tie
        // takes b's time and lives.
        if (x && (!y || std::llround(x->ms) < std::llround(y->ms))) out.push_back({q, x->ms, x->livesLost});
        else if (y) out.push_back({q, y->ms, y->livesLost});
    }
    return out;
}

std::string splitsText(const std::vector<Split>& splits) {
    std::ostringstream o;
    for (size_t i = 0; i < splits.size(); ++i)
        o << (i ? " " : "") << splits[i].question << ":" << std::llround(splits[i].ms) << ":" << splits[i].livesLost;
    return o.str();
}

bool parseSplits(const std::string& text, std::vector<Split>& out, std::string* why) {
    out.clear();
    auto fail = [&](const std::string& what) {
        out.clear();
        if (why) *why = what;
        return false;
    };
    if (text.size() > kMaxText) return fail("longer than " + std::to_string(kMaxText) + " characters");
    std::istringstream in(text);
    for (std::string entry; in >> entry;) {
        int q = 0, lives = 0;
        long long ms = 0;
        char end = 0;
        // The trailing %c catches leftovers: "3:1200:0x" converts four fields and "3:1200" only
        // two, so exactly three means a whole entry.
        if (std::sscanf(entry.c_str(), "%d:%lld:%d%c", &q, &ms, &lives, &end) != 3) return fail("'" + entry + "' is not question:ms:lives");
        // Strictly rising numbers rule out duplicates; gaps are accepted.
        if (q < 1 || q > QuestionManager::kRunLength || (!out.empty() && q <= out.back().question))
            return fail("question " + std::to_string(q) + " out of order");
        if (ms < 0 || ms > kMaxMs) return fail("time " + std::to_string(ms) + " out of bounds");
        if (lives < 0 || lives > kMaxLives) return fail("lives " + std::to_string(lives) + " out of bounds");
        out.push_back({q, static_cast<double>(ms), lives});
    }
    return true;
}

std::vector<Split> bestRunSplits(bool mirror) { return storedSplits(runKey(mirror)); }

Bests storedBests(bool mirror) {
    Bests b;
    b.run = bestRunSplits(mirror);
    b.segments = storedSplits(segmentsKey(mirror));
    // A store from before best segments were kept: its best run's are the best known.
    b.segments = fastestOf(b.segments, b.run);
    return b;
}

bool beatsBest(const std::vector<Split>& run, const std::vector<Split>& best) {
    if (!finished(run)) return false;
    return best.empty() || std::llround(totalMs(run)) < std::llround(totalMs(best));
}

void keepFinishedRun(const std::vector<Split>& run, bool mirror) {
    if (!finished(run)) return;
    // Read before the first save: an old best run may be the only source of some segments, and
    // saving over it first would lose them.
    const Bests before = storedBests(mirror);
    if (beatsBest(run, before.run)) settings.saveVar(runKey(mirror), splitsText(run));
    // Saved even when the run is no new best, since a slower run can still hold a faster question.
    settings.saveVar(segmentsKey(mirror), splitsText(fastestOf(run, before.segments)));
}

SplitsReport compareRun(const std::vector<Split>& run, const Bests& before) {
    SplitsReport r;
    r.runMs = totalMs(run);
    const bool hasBest = !before.run.empty();
    if (hasBest) {
        r.bestMs = totalMs(before.run);
        // Each total is cut to tenths before subtracting: 99970 ms against 100020 ms is 999 - 1000
        // = -1.
        r.deltaTenths = deltaTenths(r.runMs, *r.bestMs);
    }
    r.newBest = beatsBest(run, before.run);
    for (const auto& s : run) {
        QuestionSplit q{s.question, s.ms, s.livesLost, s.continues, {}, {}, false};
        if (const Split* b = splitOf(before.run, s.question)) {
            q.bestMs = b->ms;
            q.deltaTenths = deltaTenths(s.ms, b->ms);
        }
        // Without an earlier segment there is no gold, so a mode's first run earns none.
        if (const Split* seg = splitOf(before.segments, s.question)) q.gold = std::llround(s.ms) < std::llround(seg->ms);
        r.livesLost += s.livesLost;
        r.continues += s.continues;
        r.questions.push_back(q);
    }
    const auto after = fastestOf(run, before.segments);
    if (finished(after)) r.sumOfBestMs = totalMs(after);
    // Where the run lost time: the largest deltas above the best, largest first (ties: the earlier).
    std::vector<const QuestionSplit*> lost;
    // The pointers into r.questions stay valid because nothing is added to it from here on.
    for (const auto& q : r.questions)
        if (q.deltaTenths && *q.deltaTenths > 0) lost.push_back(&q);
    std::stable_sort(lost.begin(), lost.end(), [](auto* a, auto* b) { return *a->deltaTenths > *b->deltaTenths; });
    for (size_t i = 0; i < lost.size() && i < 3; ++i) r.lostMost.push_back(lost[i]->question);
    return r;
}

std::optional<long long> deltaAt(const std::vector<Split>& run, const std::vector<Split>& best, int question) {
    double mine = 0, theirs = 0;
    for (int q = 1; q <= question; ++q) {
        const Split* b = splitOf(best, q);
        if (!b) return std::nullopt;
        theirs += b->ms;
        if (const Split* s = splitOf(run, q)) mine += s->ms;
    }
    // Sums first, cuts to tenths last: two questions of 1050 ms against 1000 ms each give 21 - 20
    // = 1, where cutting each question would give 0.
    return deltaTenths(mine, theirs);
}

double totalMs(const std::vector<Split>& splits) {
    double t = 0;
    for (const auto& s : splits) t += s.ms;
    return t;
}

}  // namespace bw
