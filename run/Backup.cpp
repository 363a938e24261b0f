/*
 * Writes the player's medals, best times and splits as a JSON text, and merges such a text back
 * into the store. Import has two stages: parse checks the whole text into a Progress list, and
 * only when nothing in it is refused does importText write, inside one store batch. The merge
 * keeps whatever is better: medals are only added, best times only fall, and a best run is
 * replaced or blanked along with its time. The key tables at the top steer both directions, so
 * they decide what is exported as well as what is accepted.
 */
#include "run/Backup.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/platform/Errors.h"
#include "run/Splits.h"

namespace bw::backup {
namespace {

using nlohmann::json;

const char* kGame = "Brainwarp 3";
// A medal or the crown: 1 once won. The time medals each come with a best time.
const char* kTimeMedals[] = {"RankS", "RankA", "RankB", "RankC", "RankD", "RankZ"};
// These are also the only medal keys parse accepts: a file with any other is refused whole. The
// time medals must be listed here too, or disagreement would never see them.
const char* kFlags[] = {"RankS", "RankA", "RankB", "RankC", "RankD", "RankZ", "RankM", "RankF", "GotCrown"};
const char* kTimes[] = {"BestTime", "BestTimeMirror"};
// Each mode's best run, which follows its best time, and its best segments, which only get faster.
struct Runs {
    const char* time;
    const char* run;
    const char* segments;
};
const Runs kRuns[] = {{"BestTime", kBestRunKey, kBestSegmentsKey},
                      {"BestTimeMirror", kBestRunMirrorKey, kBestSegmentsMirrorKey}};
// What a splits key holds, in the player's words with their verb; null for any other key.
const char* splitsWords(const std::string& k) {
    // Each phrase is completed by parse, as in "its best segments are damaged (empty)".
    if (k == kBestRunKey) return "best run is";
    if (k == kBestRunMirrorKey) return "best mirror run is";
    if (k == kBestSegmentsKey) return "best segments are";
    if (k == kBestSegmentsMirrorKey) return "best mirror segments are";
    return nullptr;
}
constexpr double kMaxSeconds = 24 * 3600;  // a best time past a day is not a run's

bool isFlag(const std::string& k) {
    for (const char* f : kFlags)
        if (k == f) return true;
    return false;
}
bool isTime(const std::string& k) { return k == kTimes[0] || k == kTimes[1]; }
// Whole seconds only: 61 passes, while 0, 61.5 and 86401 do not. Testing for a finite value first
// keeps out NaN and infinity.
bool goodTime(double v) { return std::isfinite(v) && v >= 1 && v <= kMaxSeconds && v == std::floor(v); }

std::optional<double> numberIn(const Progress& p, const std::string& key) {
    // An entry that has the key but holds text is passed over, so the caller gets no number rather
    // than an exception from the variant.
    for (const auto& [k, v] : p)
        if (k == key)
            if (const double* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
}
bool has(const Progress& p, const std::string& key) {
    for (const auto& kv : p)
        if (kv.first == key) return true;
    return false;
}

// Medals that agree with the times: no time medal without a best time, no best time without a
// finished run's medal, the mirror medal and the best mirror time together, no best run without a
// best time.
std::string disagreement(const Progress& p) {
    // Presence alone means won here, because parse leaves out medals whose value is 0. It needs
    // the complete list, as a medal and its time may come in either order. For example, BestTime
    // with RankM but no BestTimeMirror passes the second check, since the mirror medal also counts
    // as a finished run, and is refused by the third.
    bool timeMedal = false;
    for (const char* m : kTimeMedals) timeMedal = timeMedal || has(p, m);
    if (timeMedal && !has(p, "BestTime")) return "it has a medal for a time but no best time";
    if (has(p, "BestTime") && !timeMedal && !has(p, "RankM")) return "it has a best time but no medal for it";
    if (has(p, "RankM") != has(p, "BestTimeMirror")) return "its mirror medal and best mirror time do not go together";
    if (has(p, kBestRunKey) && !has(p, "BestTime")) return "it has a best run but no best time";
    if (has(p, kBestRunMirrorKey) && !has(p, "BestTimeMirror")) return "it has a best mirror run but no best mirror time";
    return "";
}

}  // namespace

std::string exportText(Settings& store) {
    json progress = json::object();
    // A medal that is not won is left out rather than written as 0.
    for (const char* k : kFlags)
        if (store.number(k, 0) == 1) progress[k] = 1;
    for (const char* k : kTimes) {
        auto v = store.loadVar(k);
        const double* d = v ? std::get_if<double>(&*v) : nullptr;
        // A missing time, one that is not a number and a 0 all count as no best time, and are
        // skipped without a log line.
        if (!d || *d == 0) continue;
        if (goodTime(*d))
            progress[k] = static_cast<int>(*d);
        else
            eng::logLinef("backup: the stored %s (%g) is out of range; left out of the file", k, *d);
    }
    // This has to follow the loop over the times: a best run is written only if its time has
    // already gone into progress, so a time left out as out of range takes its run with it.
    for (const Runs& r : kRuns)
        for (const char* key : {r.run, r.segments}) {
            auto v = store.loadVar(key);
            // An empty text is what importText stores to blank an outdated run, so it counts as no
            // run and is not logged as unusable.
            if (!v || *v == StoredValue(std::string())) continue;
            const std::string* text = std::get_if<std::string>(&*v);
            std::vector<Split> splits;
            // A best run goes with its best time; best segments stand on their own.
            if (text && parseSplits(*text, splits) && !splits.empty() && (key == r.segments || progress.contains(r.time)))
                progress[key] = *text;
            else
                eng::logLinef("backup: the stored %s cannot be used; left out of the file", key);
        }
    json file = {{"game", kGame}, {"version", kVersion}, {"progress", progress}};
    return file.dump(2) + "\n";
}

bool parse(const std::string& text, Progress& out, std::string& why) {
    out.clear();
    // Every refusal goes through here, so a caller that gets false also gets an empty list and a
    // reason. On success why is left untouched.
    auto fail = [&](const std::string& what) {
        out.clear();
        why = what;
        return false;
    };
    // Checked before parsing, so an oversized text never reaches the JSON parser.
    if (text.size() > kMaxBytes) return fail("it is larger than a progress file can be");
    // The last argument turns exceptions off; malformed text gives a discarded value instead,
    // tested next.
    json file = json::parse(text, nullptr, false);
    if (file.is_discarded()) return fail("it is not a progress file (not JSON)");
    if (!file.is_object() || !file.contains("game") || file["game"] != kGame)
        return fail("it is not a Brainwarp 3 progress file");
    // A missing version becomes a JSON null, which fails the integer test below just as a text or
    // 1.5 would.
    const json& version = file.contains("version") ? file["version"] : json();
    if (!version.is_number_integer()) return fail("it has no version");
    if (version.get<long long>() > kVersion) return fail("it was made by a newer version of the game");
    if (version.get<long long>() < 1) return fail("its version is unknown");
    if (!file.contains("progress") || !file["progress"].is_object()) return fail("it holds no progress");
    for (const auto& [key, value] : file["progress"].items()) {
        if (isFlag(key)) {
            if (!value.is_number() || (value != 0 && value != 1)) return fail("its " + key + " is not 0 or 1");
            // A 0 is valid but not passed on, so the list holds won medals only; disagreement and
            // the merge both rely on that.
            if (value == 1) out.emplace_back(key, 1.0);
        } else if (isTime(key)) {
            if (!value.is_number() || !goodTime(value.get<double>()))
                return fail("its " + key + " is not a time from 1 second to a day");
            out.emplace_back(key, value.get<double>());
        } else if (const char* words = splitsWords(key)) {
            std::vector<Split> splits;
            std::string bad;
            if (!value.is_string()) return fail(std::string("its ") + words + " not a text");
            if (!parseSplits(value.get<std::string>(), splits, &bad) || splits.empty())
                return fail(std::string("its ") + words + " damaged (" + (bad.empty() ? std::string("empty") : bad) + ")");
            // Kept as text, although it was parsed just above to check it. importText can
            // therefore take a string from any splits entry without testing its type.
            out.emplace_back(key, value.get<std::string>());
        } else {
            // One unknown key refuses the whole file. Only the first 40 bytes of the key are
            // quoted, which keeps the message short.
            return fail("it holds '" + key.substr(0, 40) + "', which is not progress of this game");
        }
    }
    std::string odd = disagreement(out);
    if (!odd.empty()) return fail(odd);
    return true;
}

Imported importText(Settings& store, const std::string& text) {
    Imported r;
    Progress p;
    std::string why;
    if (!parse(text, p, why)) {
        r.message = "This file cannot be used: " + why + ". Nothing was changed.";
        return r;
    }
    int medals = 0, times = 0;
    bool stored = store.batch([&] {
        for (const auto& [key, value] : p) {
            // Medals already won are skipped, so the count covers only new ones and nothing in a
            // file can take a medal away.
            if (!isFlag(key) || store.number(key, 0) == 1) continue;
            store.saveVar(key, 1);
            ++medals;
        }
        // A best time only gets better; the best run follows the best time it was run in.
        for (const Runs& r : kRuns) {
            auto mine = numberIn(p, r.time);
            double now = store.number(r.time, 0);
            // A stored value below 1 means no best time yet, so any time in the file wins. With 95
            // stored, 90 replaces it; another 95 does not, and the player's own run stays with it.
            if (!mine || (now >= 1 && now <= *mine)) continue;
            store.saveVar(r.time, *mine);
            ++times;
            bool carried = false;
            for (const auto& [key, value] : p)
                if (key == r.run) {
                    store.saveVar(r.run, std::get<std::string>(value));
                    carried = true;
                }
            // A best run of a slower time than the new best is no longer the best run.
            if (!carried && store.loadVar(r.run)) store.saveVar(r.run, std::string());
        }
        // Best segments only get faster, question by question (a damaged stored list reads as none).
        for (const Runs& r : kRuns)
            for (const auto& [key, value] : p) {
                if (key != r.segments) continue;
                std::vector<Split> theirs, ours;
                parseSplits(std::get<std::string>(value), theirs);
                // If nothing is stored, ours stays empty and the file's segments are merged with
                // an empty list.
                if (auto v = store.loadVar(r.segments))
                    if (const auto* text = std::get_if<std::string>(&*v)) parseSplits(*text, ours);
                const std::string merged = splitsText(fastestOf(ours, theirs));
                // Both sides are compared as written by splitsText, so the store is touched only
                // when the merge changed a segment, not over a difference in how the stored text
                // was laid out.
                if (merged != splitsText(ours)) store.saveVar(r.segments, merged);
            }
    });
    if (!stored) {
        r.message = "Your progress could not be stored just now. Nothing was changed; try again.";
        return r;
    }
    r.ok = true;
    r.changed = medals + times;
    // Picks singular or plural, as in "1 medal" or "3 medals". The branches below never pass it a
    // 0.
    auto count = [](int n, const char* one, const char* many) {
        return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
    };
    if (r.changed == 0)
        r.message = "Nothing new in this file: you already have all of it.";
    else if (times == 0)
        r.message = count(medals, "medal", "medals") + " came back.";
    else if (medals == 0)
        r.message = count(times, "best time", "best times") + " came back.";
    else
        r.message = count(medals, "medal", "medals") + " and " + count(times, "best time", "best times") + " came back.";
    return r;
}

}  // namespace bw::backup
