// Sharing a kept replay: what the desktop and the browser share alike (the replay read and checked,
// the name of its copy), and the desktop's share: a copy in the documents folder as the desktop names
// it, in "Brainwarp 3 replays", written whole or not at all (the engine's part file, renamed). The
// browser's is ReplaySharingWeb.cpp.
#include "services/ReplaySharing.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <utility>

#include "engine/Engine.h"

#ifndef __EMSCRIPTEN__
#include <filesystem>

#include "engine/platform/Http.h"
#endif

namespace bw {

bool readReplayToShare(const std::string& path, std::string& bytes, eng::Replay& replay, std::string& message) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "There is no replay to share yet: play a run first.";
        return false;
    }
    // No more than a replay may hold, and a byte past it to tell an oversized file.
    bytes.assign(eng::ReplayLimits::kFileBytes + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::string why;
    if (bytes.empty() || !replay.read(bytes, why)) {
        message = bytes.empty() ? "There is no replay to share yet: play a run first."
                                : "This replay cannot be shared: " + why + ".";
        return false;
    }
    return true;
}

eng::Bounds shareButtonOnScreen(const eng::DisplayObject& button) {
    eng::Bounds out;
    const eng::Bounds b = button.contentBounds();
    if (b.empty || !button.shownOnStage()) return out;
    const eng::Affine m = button.worldTransform();
    const eng::Screen& s = eng::engine().screen();
    for (const auto& [x, y] : {std::pair{b.x0, b.y0}, {b.x1, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}}) {
        const eng::Point p = m.apply(x, y);
        out.add(s.toPixelX(p.x), s.toPixelY(p.y));
    }
    return out;
}

long long replayKeptAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime)
                                          : static_cast<long long>(std::time(nullptr));
}

std::string sharedReplayName(const eng::ReplayHeader& header, long long playedAt) {
    const std::string* mode = header.note("mode");
    std::string name = mode && *mode == "mirror" ? "Mirror run" : mode && *mode == "normal" ? "Normal run" : "Replay";
    if (const std::string* time = header.note("time")) {
        char* end = nullptr;
        const long seconds = std::strtol(time->c_str(), &end, 10);
        if (end != time->c_str() && *end == '\0' && seconds >= 0) {
            char t[40];
            if (seconds >= 60)
                std::snprintf(t, sizeof t, " %ldm%02lds", seconds / 60, seconds % 60);
            else
                std::snprintf(t, sizeof t, " %lds", seconds);
            name += t;
        }
    }
    const std::time_t when = static_cast<std::time_t>(playedAt);
    std::tm local{};
    char day[32] = "";
    if (localtime_r(&when, &local)) std::strftime(day, sizeof day, " %Y-%m-%d %H%M", &local);
    return name + day + ".bwreplay";
}

#ifndef __EMSCRIPTEN__
namespace {

// The documents folder as the desktop names it: XDG_DOCUMENTS_DIR in the user's user-dirs.dirs (what
// `xdg-user-dir DOCUMENTS` reads; read here rather than by running it, a shell line of one known
// form: XDG_DOCUMENTS_DIR="$HOME/Documents"), else in the environment, else ~/Documents. A folder
// that is the home itself means "none" to the desktop.
std::string documentsFolder() {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv && *homeEnv ? homeEnv : "/tmp";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string dirs = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::string found;
    std::ifstream in(dirs);
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') found = value;
    }
    const char* env = std::getenv("XDG_DOCUMENTS_DIR");
    if (found.empty() && env && env[0] == '/') found = env;
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    if (found.empty() || found == home) found = home + "/Documents";
    return found;
}

// A path as the player reads it: the home as "~".
std::string shown(const std::string& path) {
    const char* home = std::getenv("HOME");
    const std::string h = home && *home ? home : "";
    if (h.size() > 1 && path.rfind(h + "/", 0) == 0) return "~" + path.substr(h.size());
    return path;
}

// A name not yet taken in `folder`: "NAME.bwreplay", else "NAME (2).bwreplay" and on.
std::string freeName(const std::string& folder, const std::string& name) {
    const std::string stem = name.substr(0, name.size() - std::string(".bwreplay").size());
    std::error_code ec;
    for (int i = 1; i < 1000; ++i) {
        const std::string candidate = i == 1 ? name : stem + " (" + std::to_string(i) + ").bwreplay";
        if (!std::filesystem::exists(folder + "/" + candidate, ec)) return candidate;
    }
    return name;
}

}  // namespace

void shareReplay(const std::string& path, std::function<void(const ShareResult&)> done) {
    ShareResult r;
    std::string bytes;
    eng::Replay replay;
    if (readReplayToShare(path, bytes, replay, r.message)) {
        const std::string folder = documentsFolder() + "/Brainwarp 3 replays";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string target;
        if (!std::filesystem::is_directory(folder, ec) ||
            !eng::writeFileWhole(folder, freeName(folder, sharedReplayName(replay.header(), replayKeptAt(path))), bytes,
                                 target)
                 .empty()) {
            r.message = "The replay could not be saved: " + shown(folder) + " cannot be written.";
        } else {
            r.ok = true;
            r.message = "Saved to " + shown(target);
        }
    }
    if (done) done(r);
}

void offerReplayShare(const std::string&, const eng::ObjectPtr&) {}
#endif

}  // namespace bw
