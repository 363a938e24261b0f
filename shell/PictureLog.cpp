/*
 * Walks the display tree after each frame and appends a line for each picture newly met in a
 * scene. startPictureLog opens the file and hooks up the walk; note recurses from the stage,
 * handing down the scene name and the multiplied alpha, while the noted set stops repeats.
 */
#include "shell/PictureLog.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "engine/Api.h"
#include "engine/platform/Errors.h"
#include "shell/SceneSwitcher.h"

namespace bw {
namespace {

struct Log {
    std::FILE* file = nullptr;
    std::set<std::pair<std::string, std::string>> noted;
    eng::FrameHandle walk;
};
Log& log() {
    static Log l;
    return l;
}

void note(const eng::DisplayObject& o, const std::string& scene, double parentAlpha) {
    if (o.removed()) return;
    // Drawn as the renderer decides it: visible, and not all but transparent.
    const double alpha = o.isVisible ? parentAlpha * o.alpha : 0;
    // A hidden group hands 0 down, so everything beneath it counts as hidden; alphas of 0.02 in
    // 0.02 give 0.0004, hidden too.
    const bool shown = alpha > 0.0005;
    if (o.kind() == eng::DisplayObject::Kind::Image) {
        const std::string& file = static_cast<const eng::Image&>(o).file();
        if (file.empty() || file[0] == '/') return;  // a picture from outside the game
        // The hidden mark is part of the key, so one picture can get two lines in a scene, one for
        // each state.
        auto put = [&file, shown](const std::string& in) {
            if (in.empty() || !log().noted.emplace(in + (shown ? "" : "\thidden"), file).second) return;
            std::fprintf(log().file, "%s\t%s%s\n", in.c_str(), file.c_str(), shown ? "" : "\thidden");
            std::fflush(log().file);
        };
        put(scene);
        // Outside every scene: also the scene on show, which the player meets it over.
        if (scene == "*") put(switcher.inProgress() && !switcher.incomingName().empty() ? switcher.incomingName()
                                                                                         : switcher.currentName());
        return;
    }
    if (o.kind() != eng::DisplayObject::Kind::Group) return;
    const auto& g = static_cast<const eng::Group&>(o);
    for (size_t i = 0; i < g.numChildren(); ++i) {
        const eng::DisplayObject* c = g.child(i).get();
        std::string in = scene;
        // Matched by pointer; deeper children inherit the name.
        if (c == switcher.currentScene().get()) in = switcher.currentName();
        if (c == switcher.incomingScene().get()) in = switcher.incomingName();
        note(*c, in, alpha);
    }
}

}  // namespace

void startPictureLog() {
    const char* path = std::getenv("BW_PICTURE_LOG");
    if (!path || !*path) return;
    // A later attach keeps the open file and the noted set, so nothing is written again.
    if (!log().file) log().file = std::fopen(path, "a");
    if (!log().file) {
        eng::logLinef("cannot write the picture log %s", path);
        return;
    }
    log().walk = eng::onFrame([] {
        if (eng::engine().stage) note(*eng::engine().stage, "*", 1);
    });
}

}  // namespace bw
