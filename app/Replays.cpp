#include "app/Replays.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/TempDir.h"
#include "engine/Api.h"
#include "engine/platform/Errors.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "run/RunRules.h"
#include "scenes/MedalManager.h"
#include "services/GameNetworkManager.h"
#include "shell/Random.h"
#include "store/Settings.h"

namespace bw {

namespace {
// A stored row as a note: "n" and the number to the last bit, or "s" and the text.
std::string rowNote(const StoredValue& v) {
    if (const auto* d = std::get_if<double>(&v)) {
        char b[40];
        std::snprintf(b, sizeof b, "n%.17g", *d);
        return b;
    }
    return "s" + std::get<std::string>(v);
}

void writeRun(eng::Engine& e, bool mirror, bool best, int seconds, const std::optional<RunClaim>& finished);

// The run is over: what it was is taken now, and its replay written once the frame it ended in is
// recorded (the touch that ended it may still be waiting for its frame).
void keepRun(eng::Engine& e) {
    if (!e.recorder.recording() || e.playingReplay()) return;
    const bool mirror = gametracker.mirrorMode();
    const bool finished = questionmanager.getCurrentQuestionNumber() > QuestionManager::kRunLength;
    // The best run: a finished run faster than the best time kept so far (kept when the result shows).
    const int bestTime = mirror ? gametracker.getBestTimeMirror() : gametracker.getBestTime();
    const bool best = finished && (bestTime == 0 || gametracker.getTime() < bestTime);
    const int seconds = gametracker.getTime();
    // What a finished run claims to the game's online service: its time to the millisecond (the sum of
    // its splits), in whole seconds, and its medal.
    std::optional<RunClaim> claim;
    if (finished) {
        claim = RunClaim{mirror, 0, seconds, medalmanager.medalFor(seconds, mirror)};
        for (const auto& s : gametracker.splits()) claim->timeMs += s.ms;
    }
    eng::after(0, [&e, mirror, best, seconds, claim] { writeRun(e, mirror, best, seconds, claim); });
}

void writeRun(eng::Engine& e, bool mirror, bool best, int seconds, const std::optional<RunClaim>& finished) {
    if (!e.recorder.recording()) return;
    auto& notes = e.recorder.header().notes;
    notes.emplace_back("mode", mirror ? "mirror" : "normal");
    notes.emplace_back("time", std::to_string(seconds));  // the run's time as the game shows it
    const std::string bytes = e.recorder.bytes();
    notes.pop_back();
    notes.pop_back();
    std::string error;
    const std::string dir = e.documentsDir() + "/replays";
    ::mkdir(dir.c_str(), 0755);
    if (!writeWhole(replayPath(e.documentsDir(), false, mirror), bytes, error)) eng::logLinef("replay not kept: %s", error.c_str());
    if (best && !writeWhole(replayPath(e.documentsDir(), true, mirror), bytes, error))
        eng::logLinef("best replay not kept: %s", error.c_str());
    if (finished) gameNetwork.runFinished(*finished, bytes);  // the kept last replay of the mode
}
}  // namespace

std::string replayPath(const std::string& documentsDir, bool best, bool mirror) {
    return documentsDir + "/replays/" + (best ? "best-" : "last-") + (mirror ? "mirror" : "normal") + ".bwreplay";
}

bool writeWhole(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + part + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
        std::remove(part.c_str());
        return false;
    }
    return true;
}

// The first screen as the web page left it when the game started (--sounds): a session played from the
// page's first screen begins where the player left it, and so must its replay.
const std::pair<SoundsAskedBefore, const char*> kSoundsBefore[] = {
    {SoundsAskedBefore::Asked, "asked"}, {SoundsAskedBefore::On, "on"}, {SoundsAskedBefore::Off, "off"}};

void recordSession(eng::Engine& e, AppOptions& app) {
    eng::ReplayHeader header = e.replayHeader();
    for (const auto& [before, name] : kSoundsBefore)
        if (app.soundsBefore == before) header.notes.emplace_back("sounds", name);
    e.startRecording(std::move(header));
    auto previous = app.storeOpened;
    app.storeOpened = [&e, previous] {
        if (previous) previous();
        // Every row but the player's online token: a replay is shown to anyone who watches it, and the
        // token is what lets a run be sent in the player's name (nothing in a run reads it).
        for (const auto& [k, v] : settings.all())
            if (::strcasecmp(k.c_str(), kOnlineTokenKey) != 0) e.recorder.header().notes.emplace_back("store:" + k, rowNote(v));
    };
    setSeedHooks([&e](std::uint64_t seed) { e.recorder.header().notes.emplace_back("seed", std::to_string(seed)); }, nullptr);
    setRunEndListener([&e] { keepRun(e); });
}

std::string sessionReplay(eng::Engine& e) { return e.recorder.bytes(); }

bool loadReplay(const std::string& path, eng::Replay& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read the replay " + path;
        return false;
    }
    // Read no more than a replay may hold, and one byte past it to tell an oversized file.
    std::string bytes(eng::ReplayLimits::kFileBytes + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(f.gcount()));
    if (!out.read(bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

void configureForReplay(const eng::Replay& replay, eng::EngineConfig& cfg, AppOptions& app) {
    const auto& h = replay.header();
    cfg.screenW = h.screenW;
    cfg.screenH = h.screenH;
    cfg.insets = h.insets;
    cfg.pointPixels = h.pointPixels;
    cfg.platform = h.platform;
    app.platform = h.platform;
    app.soundsBefore = SoundsAskedBefore::No;
    if (const std::string* sounds = h.note("sounds"))
        for (const auto& [before, name] : kSoundsBefore)
            if (*sounds == name) app.soundsBefore = before;
    // A folder of its own, made afresh: the replay's store is the one it recorded, and nothing else.
    std::string pattern = (cfg.tempDir.empty() ? std::string("/tmp") : cfg.tempDir) + "/replay-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    cfg.dataDir = ::mkdtemp(buf.data()) ? std::string(buf.data()) : pattern.substr(0, pattern.size() - 7) + "-documents";
}

void playReplay(eng::Engine& e, std::unique_ptr<eng::Replay> replay, AppOptions& app) {
    auto seeds = std::make_shared<std::deque<std::uint64_t>>();
    std::vector<std::pair<std::string, StoredValue>> rows;
    for (const auto& [k, v] : replay->header().notes) {
        if (k == "seed") seeds->push_back(std::strtoull(v.c_str(), nullptr, 10));
        if (k.rfind("store:", 0) == 0 && !v.empty()) {
            if (v[0] == 'n') rows.emplace_back(k.substr(6), std::strtod(v.c_str() + 1, nullptr));
            if (v[0] == 's') rows.emplace_back(k.substr(6), v.substr(1));
        }
    }
    app.storeOpened = [rows] {
        settings.batch([rows] {
            for (const auto& [k, v] : rows) {
                if (const auto* d = std::get_if<double>(&v))
                    settings.saveVar(k, *d);
                else
                    settings.saveVar(k, std::get<std::string>(v));
            }
        });
    };
    setSeedHooks(nullptr, [seeds]() -> std::optional<std::uint64_t> {
        if (seeds->empty()) return std::nullopt;
        const std::uint64_t s = seeds->front();
        seeds->pop_front();
        return s;
    });
    e.play(std::move(replay));
}

}  // namespace bw
