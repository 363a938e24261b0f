#include "services/NorvanePromos.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "engine/Api.h"
#include "engine/anim/Easing.h"
#include "engine/display/Utf8.h"
#include "engine/platform/Device.h"
#include "engine/platform/Opener.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "store/Settings.h"

namespace bw {

NorvanePromos norvanepromos;

struct NorvanePromos::State {
    std::string imageAddress, linkAddress, valueAddress;
    std::unique_ptr<eng::Http> http;
    eng::FakeHttp* fake = nullptr;
    std::unique_ptr<eng::PictureDecoder> decoder;
    bool started = false;
    bool settled = false;  // nothing of this launch's promotion is still on its way
    std::string imagePath;
    std::optional<std::string> link, value;
    bool failed = false;
    bool shown = false;  // this launch's pop-up has been put up
    std::vector<eng::ObjectPtr> popup;  // dim layer, picture, no badge, yes badge
};

namespace {

const std::string kEmpty;

eng::Tween fadeTo(double alpha, double time, double delay = 0) {
    eng::Tween t;
    t.alpha = alpha;
    t.time = time;
    t.delay = delay;
    return t;
}

std::string storedText(const char* key) {
    auto v = settings.loadVar(key);
    if (!v) return "";
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return "";
}

// One quiet line on standard output (the console's log in a page), never an error.
void note(const std::string& what) {
    std::printf("promotion: %s\n", what.c_str());
    std::fflush(stdout);
}

// Cancels this launch's promotion.
void cancel(NorvanePromos::State& s) {
    s.failed = true;
    s.settled = true;
}

// A failed fetch: quiet, but a server that gave no answer at all is said once, the other files not
// asked for.
void fetchFailed(NorvanePromos::State& s, const char* file, const eng::HttpResult& r) {
    if (r.status == 0) note("no answer from the promotion server (" + std::string(file) + ": " + r.message + "); none this launch");
    cancel(s);
}

void closePopup(NorvanePromos::State& s) {
    for (auto& o : s.popup)
        if (o) o->removeSelf();
    s.popup.clear();
}

// The pop-up, put directly on the stage over whatever shows. False when the picture cannot be shown.
bool openPopup(const std::shared_ptr<NorvanePromos::State>& state) {
    auto& e = eng::engine();
    eng::ImageEntry* entry = e.images.get(state->imagePath);
    if (!entry || entry->missing || entry->pw <= 0 || entry->ph <= 0) return false;
    const auto& screen = e.screen();
    // The picture is drawn at its pixel size over 3.5, made smaller if need be so that it and both
    // badges fit on the screen, whatever its shape.
    const PromoLayout at = promoLayout(entry->pw, entry->ph, layout().minSafeX, layout().minSafeY, layout().maxSafeX, layout().maxSafeY);  // its badges inside the safe area
    const double w = at.w, h = at.h, cx = at.cx, cy = at.cy;
    auto* stage = eng::stageGroup();
    std::weak_ptr<NorvanePromos::State> weak = state;

    // The dim layer takes every touch, so nothing under the pop-up can be touched; it closes nothing.
    auto dim = eng::newRect(stage, cx, cy, screen.visibleW() + 10, screen.visibleH() + 10);
    dim->name = "promoDim";
    dim->setFill(eng::Color{0.05f, 0.05f, 0.05f, 0.8f});
    dim->alpha = 0;
    dim->isHitTestable = true;
    dim->onTouch([](const eng::TouchEvent&) { return true; });
    eng::tweenTo(dim, fadeTo(0.7, 200));

    // The picture starts with its top edge on the bottom of the visible area and slides to the centre.
    auto picture = eng::newImage(stage, state->imagePath, w, h, cx, layout().maxVisibleY + h / 2);
    picture->name = "promoPicture";
    auto openLink = [weak](const eng::TouchEvent& t) {
        if (!t.began()) return true;
        auto s = weak.lock();
        if (!s) return true;
        std::string link = s->link.value_or("");
        closePopup(*s);
        eng::engine().opener.open(link);  // checked before the pop-up was shown
        return true;
    };
    picture->onTouch(openLink);
    eng::Tween slide;
    slide.y = cy;
    slide.time = 200;
    slide.ease = eng::ease::outCirc;
    eng::tweenTo(picture, slide);

    // The badges sit 20 units in from the bottom corners of the picture where it comes to rest.
    auto no = eng::newImage(stage, "NorvanePromo_no.png", 32, 32, at.noX, at.badgeY);
    no->name = "promoNo";
    no->alpha = 0;
    no->onTouch([weak](const eng::TouchEvent& t) {
        if (t.began())
            if (auto s = weak.lock()) closePopup(*s);
        return true;
    });
    // A touch on the yes badge is a touch on the picture, also where a narrow picture leaves the badge
    // beside it rather than on it.
    auto yes = eng::newImage(stage, "NorvanePromo_yes.png", 32, 32, at.yesX, at.badgeY);
    yes->name = "promoYes";
    yes->onTouch(openLink);
    yes->alpha = 0;
    eng::tweenTo(no, fadeTo(1, 200, 200));
    eng::tweenTo(yes, fadeTo(1, 200, 200));

    state->popup = {dim, picture, no, yes};
    return true;
}

// The picture is in the image cache: the pop-up goes up, and the promotion is remembered as seen.
void showPicture(const std::shared_ptr<NorvanePromos::State>& s) {
    s->settled = true;
    if (s->failed || s->shown) return;
    if (!openPopup(s)) {
        s->failed = true;  // a picture that cannot be shown cancels like a failed download
        return;
    }
    s->shown = true;
    settings.saveVar(NorvanePromos::kSeenKey, *s->link + *s->value);
}

// The link and the value are in: a promotion not seen and not refused before has its picture fetched
// and decoded.
void fetchPicture(const std::shared_ptr<NorvanePromos::State>& state) {
    const std::string promo = *state->link + *state->value;
    if (storedText(NorvanePromos::kSeenKey) == promo) {
        state->settled = true;
        return;
    }
    if (storedText(NorvanePromos::kRefusedKey) == promo) {
        note("this promotion's picture was refused at an earlier launch; it is not fetched again");
        state->settled = true;
        return;
    }
    std::weak_ptr<NorvanePromos::State> weak = state;
    state->http->download(state->imageAddress, eng::engine().tempDir(), NorvanePromos::kImageFile,
                          [weak, promo](const eng::HttpResult& r) {
        auto s = weak.lock();
        if (!s) return;
        if (r.isError) {
            fetchFailed(*s, "image.png", r);
            return;
        }
        // The picture is read from exactly where it was written, whatever the working folder.
        std::error_code ec;
        auto absolute = std::filesystem::absolute(r.path, ec);
        s->imagePath = ec ? r.path : absolute.lexically_normal().string();
        s->decoder->decode(s->imagePath, [weak, promo](const eng::PictureDecoder::Result& d) {
            auto s = weak.lock();
            if (!s) return;
            if (!d.ok) {
                note("the promotion's picture is refused: " + d.reason);
                if (!d.noThread) settings.saveVar(NorvanePromos::kRefusedKey, promo);
                cancel(*s);
                return;
            }
            showPicture(s);
        });
    });
}

// One of the promotion's two text files, fetched: its own line end and spaces are not part of the
// text; a text past the bound, or one that `take` refuses, cancels the promotion before anything shows.
using StatePtr = std::shared_ptr<NorvanePromos::State>;
using TakeText = bool (*)(const StatePtr&, const std::string&);
void fetchText(const std::shared_ptr<NorvanePromos::State>& state, const std::string& address, const char* file,
               TakeText take) {
    std::weak_ptr<NorvanePromos::State> weak = state;
    state->http->get(address, [weak, file, take](const eng::HttpResult& r) {
        auto s = weak.lock();
        if (!s) return;
        if (r.isError) {
            fetchFailed(*s, file, r);
            return;
        }
        const std::string text = trimPromoText(r.text);
        if (utf8Length(text) > NorvanePromos::kMaxTextLength || !take(s, text)) cancel(*s);
    });
}

// The second: an address the opener would refuse cancels the promotion.
void fetchLink(const std::shared_ptr<NorvanePromos::State>& state) {
    fetchText(state, state->linkAddress, "link.txt", [](const StatePtr& s, const std::string& link) {
        if (!promoLinkOpens(link)) return false;
        s->link = link;
        fetchPicture(s);
        return true;
    });
}

// The first of the three: the value names the promotion, and a server that cannot be reached is
// found out with a single request.
void fetchValue(const std::shared_ptr<NorvanePromos::State>& state) {
    fetchText(state, state->valueAddress, "value.txt", [](const StatePtr& s, const std::string& value) {
        s->value = value;
        fetchLink(s);
        return true;
    });
}

}  // namespace

std::string promoPlatformSegment(bool android, bool inPage) {
    if (inPage) return "Web";  // a page opens web addresses only, and shows what the web is given
    return android ? "Android" : "iOS";
}

PromoLayout promoLayout(int pixelW, int pixelH, double minX, double minY, double maxX, double maxY) {
    PromoLayout l;
    l.cx = WIDTH / 2;
    l.cy = HEIGHT / 2;
    const double w = pixelW / 3.5, h = pixelH / 3.5;
    // Room for the picture: the screen less a margin on each side, centred on the content area.
    const double roomW = 2 * std::min(l.cx - minX, maxX - l.cx) - 2 * kPromoMargin;
    const double roomH = 2 * std::min(l.cy - minY, maxY - l.cy) - 2 * kPromoMargin;
    const double fit = std::min({1.0, roomW / w, roomH / h});
    l.w = w * fit;
    l.h = h * fit;
    // 20 units in from the bottom corners; a picture narrower than the two badges keeps them 40 units
    // apart, one on each side of its middle, and a very flat one keeps them on its middle line.
    l.noX = std::min(l.cx - l.w / 2 + 20, l.cx - 20);
    l.yesX = std::max(l.cx + l.w / 2 - 20, l.cx + 20);
    l.badgeY = std::max(l.cy + l.h / 2 - 20, l.cy);
    return l;
}

std::string trimPromoText(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool promoLinkOpens(const std::string& link) {
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7F) return false;  // no spaces or control characters inside an address
    return eng::Opener::allowed(link);
}

std::size_t utf8Length(const std::string& text) { return eng::utf8::length(text); }

void NorvanePromos::create(const PromoOptions& options, std::unique_ptr<eng::Http> http,
                           std::unique_ptr<eng::PictureDecoder> decoder) {
    destroy();
    auto s = std::make_shared<State>();
    if (http) {
        s->fake = dynamic_cast<eng::FakeHttp*>(http.get());
        s->http = std::move(http);
    } else if (!eng::engine().headless()) {
        s->http = eng::networkHttp(eng::engine());
    } else {
        auto fake = std::make_unique<eng::FakeHttp>();
        s->fake = fake.get();
        s->http = std::move(fake);
    }
    s->decoder = decoder ? std::move(decoder) : std::make_unique<eng::PictureDecoder>(eng::engine());
    std::string base = build::promoServerBase();
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string folder = base + "/NorvanePromos/" + options.gameName + "/" + promoPlatformSegment(layout().android(), eng::runsInPage()) + "/";
    const std::string stamp = "?timeStamp=" + std::to_string(static_cast<long long>(std::time(nullptr)));
    s->imageAddress = folder + "image.png" + stamp;
    s->linkAddress = folder + "link.txt" + stamp;
    s->valueAddress = folder + "value.txt" + stamp;
    s_ = std::move(s);
}

void NorvanePromos::show() {
    if (!s_ || s_->started) return;
    s_->started = true;
    // At the next frame the launch has been counted (start-up counts it after starting the fetcher): a
    // new player sees the game first, and the maker's server hears nothing of the very first launch.
    std::weak_ptr<State> weak = s_;
    eng::engine().post([weak] {
        auto s = weak.lock();
        if (!s) return;
        if (settings.number("AppLaunchCount", 0) < 2) {
            s->settled = true;
            return;
        }
        fetchValue(s);
    });
}

void NorvanePromos::destroy() {
    if (!s_) return;
    closePopup(*s_);
    s_->http.reset();     // stops a worker before anything it could post to is gone
    s_->decoder.reset();  // as does the decoder, whose completions are dropped
    s_.reset();
}

const std::string& NorvanePromos::imageAddress() const { return s_ ? s_->imageAddress : kEmpty; }
const std::string& NorvanePromos::linkAddress() const { return s_ ? s_->linkAddress : kEmpty; }
const std::string& NorvanePromos::valueAddress() const { return s_ ? s_->valueAddress : kEmpty; }
eng::FakeHttp* NorvanePromos::fakeHttp() const { return s_ ? s_->fake : nullptr; }
bool NorvanePromos::failed() const { return s_ && s_->failed; }
bool NorvanePromos::settled() const { return !s_ || s_->settled; }

bool NorvanePromos::popupOpen() const {
    if (!s_) return false;
    for (auto& o : s_->popup)
        if (o && !o->removed()) return true;
    return false;
}

}  // namespace bw
