#include "run/Splits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/platform/Errors.h"
#include "run/QuestionManager.h"
#include "store/Settings.h"

namespace bw {

namespace {
constexpr double kMaxMs = 24.0 * 3600 * 1000;
constexpr int kMaxLives = 10000;
constexpr size_t kMaxText = 4000;
}  // namespace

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
        if (std::sscanf(entry.c_str(), "%d:%lld:%d%c", &q, &ms, &lives, &end) != 3) return fail("'" + entry + "' is not question:ms:lives");
        if (q < 1 || q > QuestionManager::kRunLength || (!out.empty() && q <= out.back().question))
            return fail("question " + std::to_string(q) + " out of order");
        if (ms < 0 || ms > kMaxMs) return fail("time " + std::to_string(ms) + " out of bounds");
        if (lives < 0 || lives > kMaxLives) return fail("lives " + std::to_string(lives) + " out of bounds");
        out.push_back({q, static_cast<double>(ms), lives});
    }
    return true;
}

std::vector<Split> bestRunSplits() {
    auto v = settings.loadVar(kBestRunKey);
    std::vector<Split> best;
    if (!v) return best;
    const auto* text = std::get_if<std::string>(&*v);
    std::string why = "not a text";
    if (!text || !parseSplits(*text, best, &why)) {
        eng::logLinef("settings: %s is damaged (%s); there is no best run to compare with", kBestRunKey, why.c_str());
        best.clear();
    }
    return best;
}

void keepBestRun(const std::vector<Split>& splits) { settings.saveVar(kBestRunKey, splitsText(splits)); }

std::vector<int> costliest(const std::vector<Split>& splits, size_t count) {
    std::vector<Split> sorted = splits;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Split& a, const Split& b) { return a.ms > b.ms; });
    std::vector<int> out;
    for (size_t i = 0; i < sorted.size() && i < count; ++i) out.push_back(sorted[i].question);
    return out;
}

double totalMs(const std::vector<Split>& splits) {
    double t = 0;
    for (const auto& s : splits) t += s.ms;
    return t;
}

}  // namespace bw
