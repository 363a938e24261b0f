#include "toolkit/Helper.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/TextFit.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Shake.h"

namespace bw {

Toolkit toolkit;

bool Toolkit::pointInObject(double x, double y, const eng::DisplayObject& obj, double inset) const {
    double hw = obj.width() / 2 - inset, hh = obj.height() / 2 - inset;
    return x >= obj.x - hw && x <= obj.x + hw && y >= obj.y - hh && y <= obj.y + hh;
}

double Toolkit::distanceBetweenPoints(double x1, double y1, double x2, double y2) const {
    return std::hypot(x2 - x1, y2 - y1);
}

void Toolkit::showPop(const eng::ObjectPtr& obj, std::function<void()> done, double amount) {
    if (!obj || (obj->userFlags & kPopping)) return;
    obj->userFlags |= kPopping;
    eng::tweenTo(obj, {.xScale = amount, .yScale = amount, .time = 50, .delta = true,
                       .onComplete = [obj, done, amount] {
                           if (obj->removed()) return;
                           eng::tweenTo(obj, {.xScale = -amount, .yScale = -amount, .time = 50, .delta = true,
                                              .onComplete = [obj, done] {
                                                  obj->userFlags &= ~kPopping;
                                                  if (done) done();
                                              }});
                       }});
}

// ---- bomb ----

namespace {
void explode() {
    const auto& s = eng::engine().screen();
    auto flash = eng::newRect(eng::stageGroup(), WIDTH / 2, HEIGHT / 2, s.visibleW() + 50, s.visibleH() + 50);
    flash->setFill({1, 1, 1, 1});
    eng::tweenTo(flash, {.alpha = 0.0, .time = 1000, .delay = 90, .onComplete = [flash] { flash->removeSelf(); }});
    screenShake.start({.duration = 999000, .amount = 7, .autoSlowDown = true, .slowSpeed = 0.96});
    soundmanager.playSound("bomb");
}
}  // namespace

BombPtr Toolkit::makeNewBomb(int seconds, std::function<void()> atZero, bool explodeAtZero) {
    auto b = std::make_shared<Bomb>();
    b->name = "bomb";
    // Parts are laid out about the body's centre; the inner group is shifted so that the bomb's
    // position is the centre of what it shows.
    b->inner_ = eng::newGroup(b.get());
    b->inner_->x = -11.25;
    b->inner_->y = 18.75;
    auto* in = b->inner_.get();
    b->wick_ = eng::newImage(in, "Bomb_wick.png", 33, 31, 16.5, -30.5);
    b->body_ = eng::newImage(in, "Bomb_bomb.png", 59, 56, 0, 0);
    b->spark_ = eng::newImage(in, "Bomb_fuse.png", 38, 39, 33, -46);
    b->spark_->rotation = randomInt(1, 360);
    b->count_ = eng::newText(in, std::to_string(seconds), layout().font, 50, 0, 3);
    b->left_ = seconds;
    b->counting_ = seconds > 0;

    double fuseMs = seconds * 1000.0;
    b->wickTween_ = eng::tweenTo(b->wick_, {.x = -15.0, .y = 20.0, .time = fuseMs, .delta = true});
    b->sparkTween_ = eng::tweenTo(b->spark_, {.x = -15.0, .y = 20.0, .time = fuseMs, .delta = true});

    std::weak_ptr<Bomb> weak = b;
    b->jitter_ = eng::timer(30, 0, [weak] {
        auto bomb = weak.lock();
        if (!bomb) return;
        bomb->rotation = randomInt(-1, 1);
        bomb->spark_->rotation = randomInt(1, 360);
        static const double scales[] = {0.9, 1.0, 1.1};
        bomb->spark_->setScale(scales[randomInt(0, 2)]);
    });
    // The countdown keeps the bomb alive: its timers belong to the question, which stops them.
    Bomb* raw = b.get();
    auto keep = b;
    b->countdown_ = eng::timer(1000, seconds, [raw, keep, atZero, explodeAtZero] {
        Bomb& bomb = *raw;
        if (!bomb.counting_) return;
        --bomb.left_;
        bomb.count_->setText(std::to_string(bomb.left_));
        toolkit.showPop(keep, {}, 0.2);
        bomb.count_->rotation = randomInt(-70, 70);
        bomb.count_->setScale(2);
        eng::tweenTo(bomb.count_, {.xScale = 1.0, .yScale = 1.0, .rotation = 0.0, .time = 500});
        if (bomb.left_ <= 0) {
            bomb.counting_ = false;
            bomb.jitter_.cancel();
            if (explodeAtZero) eng::after(1, [] { explode(); });
            if (atZero) atZero();
        }
    });
    return b;
}

void Bomb::stopBomb() {
    if (!counting_) return;
    counting_ = false;
    countdown_.cancel();
    jitter_.cancel();
    wickTween_.cancel();
    sparkTween_.cancel();
}

// ---- slider ----

namespace {
// The arm's face (the red part) holds the label: 155 wide, two lines' worth high.
constexpr eng::FitBox kArmLabelBox{155, 46};
constexpr double kArmLabelMin = 9;

// A one-line label grows from 13 while it is at most half the button's height less 10 tall: the
// size at which it stops is the largest an arm label is drawn at.
double armLabelCap() {
    static double cap = 0, capScale = 0;
    static std::string capFont;
    double k = eng::engine().texts.scale();
    if (cap > 0 && capScale == k && capFont == layout().font) return cap;
    eng::Text line("Ag", layout().font, 13, 0);
    const double limit = 80 / 2.0 - 10;
    const int first = 13, last = 80;
    // The first size past the limit (the last size when none is). A line's height grows with its size,
    // nearly in proportion: start from the proportional guess and step from there, the same answer as
    // growing one size at a time in three or four measurements instead of fifteen (each one opens the
    // font at a new size, at the first screen of every launch).
    auto tooTall = [&](int size) {
        line.setTextSize(size);
        return line.height() > limit;
    };
    double h = line.height();
    int size = h > 0 ? std::clamp(static_cast<int>(first * limit / h) + 1, first, last) : first;
    if (tooTall(size)) {
        while (size > first && tooTall(size - 1)) --size;
    } else {
        while (size < last && !tooTall(size)) ++size;
    }
    cap = size;
    capScale = k;
    capFont = layout().font;
    return cap;
}
}  // namespace

double fitArmLabel(eng::Text& label, double maxSize) {
    double cap = armLabelCap();
    return eng::fitText(label, kArmLabelBox, maxSize > 0 ? std::min(maxSize, cap) : cap, kArmLabelMin);
}

void sameArmLabelSize(const std::vector<SliderPtr>& arms) {
    double size = 1e9;
    for (auto& a : arms)
        if (a && a->label) size = std::min(size, a->label->size());
    for (auto& a : arms)
        if (a && a->label) a->label->setTextSize(size);
}

double Slider::offX() const {
    double w = width();
    return side_ == Side::Left ? layout().minVisibleX - w - 20 : layout().maxVisibleX + w + 20;
}

void Slider::customScale(double f) { setScale(f); }

void Slider::setEdgeOffset(double d) {
    homeX_ = side_ == Side::Left ? layout().minSafeX + d : layout().maxSafeX - d;
    if (slide_.active()) {
        // Still sliding in: aim the slide at the new place.
        slide_.cancel();
        double delay = std::max(0.0, slideStart_ - eng::now());
        auto self = std::static_pointer_cast<Slider>(shared_from_this());
        x = offX();
        slide_ = eng::tweenTo(self, {.x = homeX_, .time = 400, .delay = delay, .ease = eng::ease::outBack});
    } else {
        x = homeX_;
    }
}

void Slider::animateOff() {
    slide_.cancel();
    auto self = std::static_pointer_cast<Slider>(shared_from_this());
    eng::tweenTo(self, {.x = offX(), .time = 400, .ease = eng::ease::inBack});
}

SliderPtr Toolkit::makeNewSingleButtonSlider(const std::string& text, Slider::Side side,
                                                     std::function<void(eng::ImageButton&)> onRelease, bool slideIn,
                                                     double slideDelay) {
    auto s = std::make_shared<Slider>();
    s->side_ = side;
    bool left = s->side_ == Slider::Side::Left;
    s->name = "slider:" + text;
    s->btn = eng::ImageButton::create(s.get(), {"SingleButtonArm.png", "SingleButtonArmDown.png", 272, 80});
    if (!left) s->btn->mirror();
    s->btn->onRelease = std::move(onRelease);
    s->label = eng::newText(s.get(), text, layout().font, 13, left ? 37 : -37, -3, 155, eng::Align::Center);
    fitArmLabel(*s->label);
    s->homeX_ = left ? layout().minSafeX + 95 : layout().maxSafeX - 95;
    s->x = s->homeX_;
    if (slideIn) {
        s->x = s->offX();
        s->slideStart_ = eng::now() + slideDelay;
        s->slide_ = eng::tweenTo(s, {.x = s->homeX_, .time = 400, .delay = slideDelay, .ease = eng::ease::outBack});
    }
    return s;
}

}  // namespace bw
