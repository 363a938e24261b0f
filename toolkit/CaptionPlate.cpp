#include "toolkit/CaptionPlate.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "shell/Layout.h"

namespace bw {

namespace {
constexpr double kTextSize = 14, kNoteSize = 10;
constexpr double kWrap = 200;  // a longer caption takes two lines: a narrow plate finds room beside the finger
constexpr double kKeyW = 52;
constexpr double kPad = 10, kPicture = 30, kRing = 13;
constexpr double kMargin = 8;   // between the plate and the edges
constexpr double kClear = 10;   // between the plate and what it keeps clear of
constexpr double kSettleMs = 1000;  // a plate that moved stays a moment at least
const eng::Color kInk{0.29f, 0.18f, 0.12f, 1};  // the dark warm outline of the game's art

// Inside [lo, hi], or its middle when the room is too small.
double within(double v, double lo, double hi) { return lo > hi ? (lo + hi) / 2 : std::clamp(v, lo, hi); }
double insideX(double x, double half) { return within(x, layout().minSafeX + half, layout().maxSafeX - half); }
double insideY(double y, double half) { return within(y, layout().minSafeY + half, layout().maxSafeY - half); }

bool overlaps(const eng::Bounds& a, const eng::Bounds& b, double margin) {
    if (a.empty || b.empty) return false;
    return a.x0 < b.x1 + margin && b.x0 < a.x1 + margin && a.y0 < b.y1 + margin && b.y0 < a.y1 + margin;
}
}  // namespace

CaptionPlate::~CaptionPlate() { group_->removeSelf(); }

CaptionPlate::CaptionPlate(eng::Group* layer) {
    group_ = eng::newGroup(layer);
    group_->name = "demoCaption";
    plate_ = eng::newRect(group_.get(), 0, 0, 10, 10);
    plate_->name = "demoCaptionPlate";
    plate_->setFill({1.0f, 0.98f, 0.92f, 1});
    plate_->alpha = 0.94;
    plate_->strokeWidth = 2;
    plate_->stroke = kInk;
    words_ = eng::newText(group_.get(), "", layout().font, kTextSize, 0, 0, kWrap, eng::Align::Center);
    words_->name = "demoCaptionText";
    words_->color = kInk;
    note_ = eng::newText(group_.get(), "", layout().font, kNoteSize);
    note_->name = "demoCaptionNote";
    note_->color = questionColour();
    ring_ = eng::newCircle(group_.get(), 0, 0, kRing);
    ring_->fill = {1, 1, 1, 1};
    ring_->strokeWidth = 3;
    ring_->stroke = questionColour();
    seconds_ = eng::newText(group_.get(), "", layout().font, 13);
    seconds_->name = "demoCountdown";
    seconds_->color = questionColour();
    bar_ = eng::newRect(group_.get(), 0, 0, 10, 3);
    bar_->setFill(questionColour());
    bar_->anchorX = 0;
    picture_ = eng::newImage(group_.get(), "MotionShake.png", kPicture, kPicture);
    picture_->name = "demoMotion";
    key_ = eng::newGroup(group_.get());
    key_->name = "demoKey";
    auto cap = eng::newRect(key_.get(), 0, 0, kKeyW, kPicture - 4);
    cap->setFill({0.93f, 0.92f, 0.9f, 1});
    cap->strokeWidth = 2;
    cap->stroke = kInk;
    keyName_ = eng::newText(key_.get(), "", layout().font, 10);
    keyName_->color = kInk;
    key_->isVisible = false;
    group_->isVisible = false;
}

void CaptionPlate::key(std::string_view name, bool pressed) {
    if (name != keyName_->text() || key_->isVisible == name.empty()) {
        keyName_->setText(name);
        key_->isVisible = !name.empty();
        layOut();
    }
    key_->setScale(pressed ? 0.86 : 1.0);
}

bool CaptionPlate::shown() const { return !words_->text().empty() && !noRoom_; }

void CaptionPlate::say(std::string_view words, std::string_view note, std::string_view picture) {
    const bool same = words == words_->text() && note == note_->text() && picture == pictureFile_;
    if (same) return;
    words_->setText(words);
    note_->setText(note);
    if (picture != pictureFile_) {
        pictureFile_ = std::string(picture);
        if (!picture.empty()) {
            auto fresh = eng::newImage(group_.get(), pictureFile_, kPicture, kPicture);
            fresh->name = "demoMotion";
            picture_->removeSelf();
            picture_ = fresh;
        }
    }
    layOut();
}

void CaptionPlate::newStep() { stale_ = true; }

void CaptionPlate::countdown(double left, double whole) {
    const bool counting = left > 0 && whole > 0;
    if (counting != counting_) {
        counting_ = counting;
        layOut();
    }
    if (!counting) return;
    seconds_->setText(std::to_string(static_cast<int>(std::ceil(left / 1000.0))));
    bar_->xScale = std::clamp(left / whole, 0.0, 1.0);
}

// The plate's size from what it holds: [picture] words [ring], the note under the words.
void CaptionPlate::layOut() {
    group_->isVisible = shown();
    if (words_->text().empty()) return;
    const auto& l = layout();
    const bool withKey = key_->isVisible;
    const bool withPicture = !pictureFile_.empty() && !withKey, withNote = !note_->text().empty();
    const double side = withKey ? kKeyW : withPicture ? kPicture : 0;  // what stands at the left
    const double extras = (side > 0 ? side + 6 : 0) + (counting_ ? 2 * kRing + 8 : 0);
    const double most = (l.maxVisibleX - l.minVisibleX) - 2 * kMargin;
    const double textW = std::min(std::max(words_->width(), note_->width()), most - extras - 2 * kPad);
    w_ = std::max(textW + extras + 2 * kPad, 120.0);
    const double textH = words_->height() + (withNote ? note_->height() + 1 : 0);
    h_ = std::max(textH, side > 0 || counting_ ? kPicture : 0.0) + 12;
    plate_->setSize(w_, h_);
    const double left = -w_ / 2 + kPad + (side > 0 ? side + 6 : 0);
    const double right = w_ / 2 - kPad - (counting_ ? 2 * kRing + 8 : 0);
    const double mid = (left + right) / 2;
    words_->x = mid;
    words_->y = withNote ? -h_ / 2 + 6 + words_->height() / 2 : 0;
    note_->x = mid;
    note_->y = words_->y + words_->height() / 2 + note_->height() / 2 + 1;
    note_->isVisible = withNote;
    picture_->isVisible = withPicture;
    picture_->x = -w_ / 2 + kPad + kPicture / 2;
    picture_->y = 0;
    key_->x = -w_ / 2 + kPad + kKeyW / 2;
    key_->y = 0;
    ring_->isVisible = seconds_->isVisible = bar_->isVisible = counting_;
    ring_->x = seconds_->x = w_ / 2 - kPad - kRing;
    ring_->y = seconds_->y = 0;
    bar_->x = -w_ / 2 + 4;
    bar_->y = h_ / 2 - 4;
    bar_->setSize(w_ - 8, 3);
    if (placed_) {  // the size changed: the place may no longer be inside
        goalX_ = insideX(goalX_, w_ / 2 + kMargin);
        goalY_ = insideY(goalY_, h_ / 2 + kMargin);
        group_->x = insideX(group_->x, w_ / 2 + kMargin);
        group_->y = insideY(group_->y, h_ / 2 + kMargin);
    }
}

eng::Bounds CaptionPlate::boxAt(double x, double y) const {
    eng::Bounds b;
    b.add(x - w_ / 2, y - h_ / 2);
    b.add(x + w_ / 2, y + h_ / 2);
    return b;
}

eng::Bounds CaptionPlate::box() const {
    if (!shown()) return {};
    return boxAt(group_->x, group_->y);
}

bool CaptionPlate::covers(const eng::Bounds& b) const { return shown() && overlaps(box(), b, 0); }

void CaptionPlate::keepClear(const std::vector<eng::Bounds>& must, const std::vector<eng::Bounds>& hud,
                             const std::vector<eng::Bounds>& rather) {
    if (words_->text().empty()) return;
    const auto& l = layout();
    auto clearOf = [&](const eng::Bounds& here, const std::vector<eng::Bounds>& boxes) {
        for (const auto& b : boxes)
            if (overlaps(here, b, kClear)) return false;
        return true;
    };
    // Bottom middle first, the corners of the bottom, the sides; over the prompt at the top only when
    // nothing else is clear of what it must not cover.
    const double hw = w_ / 2 + kMargin, hh = h_ / 2 + kMargin;
    const double x0 = l.minSafeX + hw, x1 = l.maxSafeX - hw, xm = (l.minSafeX + l.maxSafeX) / 2;
    const double y0 = l.minSafeY + hh, y1 = l.maxSafeY - hh, ym = (l.minSafeY + l.maxSafeY) / 2;
    const eng::Point places[] = {{xm, y1}, {x0, y1}, {x1, y1}, {xm, ym + 50}, {x0, ym}, {x1, ym}, {xm, y0 + 52}, {xm, y0}};
    constexpr int kFirstAbove = 6, kTiers = 3, kNone = 2 * kTiers;
    auto room = [this](bool none) {
        noRoom_ = none;
        group_->isVisible = shown();
    };
    // How good a place is: clear of everything (0), of what it must not cover and the HUD (1), of what
    // it must not cover (2), each below the prompt; the same above it (3, 4, 5); or not clear (kNone).
    auto level = [&](double x, double y, bool above) {
        const eng::Bounds here = boxAt(x, y);
        if (!clearOf(here, must)) return kNone;
        const int tier = !clearOf(here, hud) ? 2 : !clearOf(here, rather) ? 1 : 0;
        return above ? kTiers + tier : tier;
    };
    int best = -1, bestLevel = kNone;
    for (int i = 0; i < static_cast<int>(std::size(places)); ++i) {
        const int v = level(insideX(places[i].x, hw), insideY(places[i].y, hh), i >= kFirstAbove);
        if (v < bestLevel) {
            best = i;
            bestLevel = v;
        }
    }
    // It stays while its place is as good as any, and for a moment after it moved even when an earlier
    // place is as good: a new step chooses afresh.
    if (placed_ && !stale_) {
        const int here = level(goalX_, goalY_, placeIndex_ >= kFirstAbove);
        const bool settled = eng::now() - placedAt_ >= kSettleMs;
        if (here < kNone && (here < bestLevel || (here == bestLevel && (!settled || placeIndex_ <= best)))) return room(false);
    }
    stale_ = false;
    // Nowhere clear: the lesson comes first, and the plate stands aside until there is room.
    room(best < 0);
    if (best < 0) return;
    placeIndex_ = best;
    const eng::Point* bestPlace = &places[best];
    const double x = insideX(bestPlace->x, hw), y = insideY(bestPlace->y, hh);
    if (placed_ && x == goalX_ && y == goalY_) return;
    placedAt_ = eng::now();
    goalX_ = x;
    goalY_ = y;
    if (!placed_) {
        placed_ = true;
        group_->x = x;
        group_->y = y;
        return;
    }
    // It moves at once and fades in there: a glide would cross what it keeps clear of.
    group_->x = x;
    group_->y = y;
    group_->alpha = 0.2;
    fade_.cancel();
    fade_ = eng::tweenTo(group_, {.alpha = 1.0, .time = 200, .ease = eng::ease::outQuad});
}

}  // namespace bw
