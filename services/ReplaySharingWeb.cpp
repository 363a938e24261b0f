// The browser's share of a replay: the page's share sheet (the Web Share API, where the browser can
// share files) or a link to the page that holds the replay, copied to the clipboard (the page's side is
// engine/platform/web/library_brainwarp.js). A browser allows either only inside a touch's own event,
// so a Share button's replay is handed to the page while the button shows (offerReplayShare), with the
// button's place on the screen, kept up to date each frame; the page shares it in the event of a
// touch that ends on the button, and the button's own shareReplay, a frame later, reports that share.
// It never shares a replay the game would refuse to play.
#ifdef __EMSCRIPTEN__
#include "services/ReplaySharing.h"

#include <emscripten.h>

#include <ctime>
#include <map>
#include <memory>

#include "engine/Api.h"
#include "engine/Engine.h"

extern "C" {
void bw_web_share_offer(const char* bytes, int size, const char* name, double x0, double y0, double x1, double y1,
                        int screenW, int screenH);
void bw_web_share_area(double x0, double y0, double x1, double y1);
void bw_web_share(int id, const char* bytes, int size, const char* name);
}

namespace bw {
namespace {

std::map<int, std::function<void(const ShareResult&)>>& asked() {
    static std::map<int, std::function<void(const ShareResult&)>> a;
    return a;
}
int g_nextShare = 1;
int g_offer = 0;  // the offer now on the page (0: none)
eng::FrameHandle g_follow;

void withdraw(int offer) {
    if (offer != g_offer) return;  // a later offer took its place
    g_offer = 0;
    g_follow.cancel();
    bw_web_share_offer(nullptr, 0, "", 0, 0, 0, 0, 0, 0);
}

}  // namespace

void shareReplay(const std::string& path, std::function<void(const ShareResult&)> done) {
    std::string bytes;
    eng::Replay replay;
    ShareResult refused;
    if (!readReplayToShare(path, bytes, replay, refused.message)) {
        if (done) done(refused);
        return;
    }
    const int id = g_nextShare++;
    asked()[id] = std::move(done);
    const std::string name = sharedReplayName(replay.header(), replayKeptAt(path));
    bw_web_share(id, bytes.data(), static_cast<int>(bytes.size()), name.c_str());
}

void offerReplayShare(const std::string& path, const eng::ObjectPtr& button) {
    if (g_offer) withdraw(g_offer);
    std::string bytes, why;
    eng::Replay replay;
    if (!button || !readReplayToShare(path, bytes, replay, why)) return;
    const int offer = g_offer = g_nextShare++;
    const eng::Bounds at = shareButtonOnScreen(*button);
    const eng::Screen& s = eng::engine().screen();
    const std::string name = sharedReplayName(replay.header(), replayKeptAt(path));
    bw_web_share_offer(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), at.x0, at.y0, at.x1, at.y1, s.pixelW,
                       s.pixelH);
    // The button's place, as the screen moves it (a slide in, a scroll); gone with the button.
    std::weak_ptr<eng::DisplayObject> watched = button;
    auto last = std::make_shared<eng::Bounds>(at);
    g_follow = eng::onFrame([watched, last] {
        auto b = watched.lock();
        if (!b) return;
        const eng::Bounds now = shareButtonOnScreen(*b);
        if (now.x0 == last->x0 && now.y0 == last->y0 && now.x1 == last->x1 && now.y1 == last->y1 &&
            now.empty == last->empty)
            return;
        *last = now;
        bw_web_share_area(now.x0, now.y0, now.empty ? now.x0 : now.x1, now.empty ? now.y0 : now.y1);
    });
    button->onRemove([offer] { withdraw(offer); });
}

}  // namespace bw

// The page's answer to bw_web_share, posted onto the event queue: it runs at the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_share_done(int id, int ok, const char* message) {
    auto it = bw::asked().find(id);
    if (it == bw::asked().end()) return;
    auto done = std::move(it->second);
    bw::asked().erase(it);
    bw::ShareResult r{ok != 0, message ? message : ""};
    eng::engine().post([done = std::move(done), r] {
        if (done) done(r);
    });
}

// How far the replay the page plays (a shared link's) has come, for the page: the frames played,
// -2 once it was played to its end, -1 when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE int bw_web_replay_played() {
    const eng::Replay* r = eng::engine().replay();
    if (!r) return -1;
    return r->over() ? -2 : static_cast<int>(r->played());
}
#endif
