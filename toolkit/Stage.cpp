#include "toolkit/Stage.h"

#include <algorithm>

#include "engine/Api.h"
#include "run/GameTracker.h"
#include "shell/Layout.h"
#include "toolkit/Hud.h"
#include "toolkit/Shake.h"

namespace bw {

namespace {
eng::TimerHandle g_wiggleTimer;
}

bool stageMirrored() { return eng::engine().stage && eng::engine().stage->xScale < 0; }

void doMirrorMode() {
    auto& stage = eng::engine().stage;
    if (gametracker.mirrorMode() && stage) {
        screenShake.cancelStageShake();
        stage->xScale = -1;
        stage->x = WIDTH;
    }
    g_wiggleTimer.cancel();
    g_wiggleTimer = eng::timer(30000, 0, [] {
        for (auto& o : hudWiggleTargets()) attentionWiggle(o);
    });
}

void undoMirror() {
    auto& stage = eng::engine().stage;
    if (!stage) return;
    screenShake.cancelStageShake();
    stage->xScale = 1;
    stage->x -= WIDTH;
}

void stopAttentionWiggle() { g_wiggleTimer.cancel(); }

void placeMotionControls() {
    // Read when the buttons show, so that it follows the screen's shape and safe area of that moment.
    eng::engine().motionControlsPlace = [](int buttons) {
        const auto& s = eng::engine().screen();
        const double button = s.pointsToContent(48), gap = s.pointsToContent(6), margin = s.pointsToContent(6);
        const double widest = s.pointsToContent(104), least = s.pointsToContent(44);
        // The side room of a wide screen, between the safe edge and the content area; on a screen
        // without any, the buttons stand in the content area by its left edge, above the answer arms
        // and beside the prompt, where no motion question has a control.
        double room = -layout().minSafeX - 2 * margin;
        double w = room >= least ? std::min(room, widest) : widest;
        double x0 = layout().minSafeX + margin;
        // Below the clock (or, mirrored, the Help button) in the top corner.
        double y0 = layout().minSafeY + 64;
        eng::Bounds b;
        b.add(x0, y0);
        b.add(x0 + w, y0 + buttons * button + (buttons - 1) * gap);
        return b;
    };
}

void showPop(const eng::ObjectPtr& obj, std::function<void()> done) {
    if (!obj) return;
    eng::tweenTo(obj, {.xScale = 0.3, .yScale = 0.3, .time = 50, .delta = true, .onComplete = [obj, done] {
                           if (obj->removed()) return;
                           eng::tweenTo(obj, {.xScale = -0.3, .yScale = -0.3, .time = 50, .delta = true,
                                              .onComplete = [done] {
                                                  if (done) done();
                                              }});
                       }});
}

void attentionWiggle(const eng::ObjectPtr& obj) {
    if (!obj) return;
    double s = obj->xScale;
    eng::after(200, [obj, s] {
        if (obj->removed()) return;
        double r = obj->rotation;
        eng::tweenTo(obj, {.xScale = 0.25, .yScale = 0.25, .time = 100, .delta = true});
        const double rot[] = {r + 20, r + 20, r - 20, r + 20, r - 20, r + 20, 0};
        for (int i = 0; i < 7; ++i)
            eng::tweenTo(obj, {.rotation = rot[i], .time = 100, .delay = i * 120.0});
        eng::tweenTo(obj, {.xScale = s, .yScale = s, .time = 100, .delay = 840});
    });
}

}  // namespace bw
