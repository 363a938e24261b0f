/*
 * Builds a question's scene and keeps hold of what runs in it. A question starts with create, adds
 * its touches, timers, tweens and bombs through the helpers, and ends with finish, which hands
 * back the scene group. Handles that pass through keep land in running_, and stopAll cancels them
 * together with the bombs, the alarm and the stoppers. That happens on a right answer, before the
 * last life is lost, and when the scene is removed. Grip, Repeat and Chain call back into question
 * code that may end them, so they ask live() again before going on.
 */
#include "scenes/questions/Question.h"

#include <algorithm>
#include <utility>

#include "audio/SoundManager.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"
#include "toolkit/Stage.h"

namespace bw {

namespace {

// The touch in the coordinates of `obj`'s parent (touches come in the stage's own coordinates).
eng::Point inParent(const eng::DisplayObject& obj, const eng::TouchEvent& e) {
    // Parent transforms are multiplied from the innermost outwards, then inverted to bring the
    // point down. The stage group is left out because the touch is already in its coordinates.
    eng::Affine m;
    for (const eng::DisplayObject* p = obj.parent(); p && p != eng::stageGroup(); p = p->parent())
        m = p->localTransform() * m;
    return m.inverse().apply(e.x, e.y);
}

// A held or dragged touch. The object's touch handler holds it; the frame only observes it.
struct Grip : eng::Entry {
    // Weak, because the object's touch handler owns this grip and a strong pointer back would keep
    // both alive for good.
    std::weak_ptr<eng::DisplayObject> obj;
    bool moves = false;    // a drag, not only a hold
    bool passing = false;  // moves of touches that began elsewhere count (Hold::passing)
    Drag how;             // a hold uses its callables only
    int touch = -1;        // the touch held now
    double offX = 0, offY = 0;

    bool handle(const eng::TouchEvent& e) {
        if (!live()) return false;  // what lies below gets the touch
        if (paused()) {
            // A finger lifted during a pause still gives up the focus, or the grip would go on
            // holding a touch that has ended. onRelease isn't called for it.
            if (e.ended() && e.id == touch) letGo();
            return false;
        }
        eng::Entry::Hold running(*this);
        if (e.began()) {
            touch = e.id;
            eng::setFocus(e.target, e.id);
            if (how.onBegin) how.onBegin(e);
            // onBegin may have ended the grip. The offset is taken after it, so a move made there
            // counts: with the touch at 110 and the object at 100 the offset is 10, and a move to
            // 150 puts the object at 140.
            if (moves && live()) {
                eng::Point p = inParent(*e.target, e);
                offX = p.x - e.target->x;
                offY = p.y - e.target->y;
            }
        } else if (e.id != touch) {
            // Not the touch it holds: taken, and ignored, but for the moves of a passing one.
            if (passing && e.moved() && how.onMove) how.onMove(e);
        } else if (e.moved()) {
            // The object moves first, so onMove sees its new position.
            if (moves) follow(*e.target, e);
            if (how.onMove) how.onMove(e);
        } else {
            // The touch is given up before onRelease runs, so that callback finds the grip already
            // free.
            letGo();
            if (how.onRelease) how.onRelease(e);
        }
        return true;
    }

    void follow(eng::DisplayObject& o, const eng::TouchEvent& e) {
        eng::Point p = inParent(o, e);
        double x = p.x - offX, y = p.y - offY;
        if (how.within) {
            const eng::Bounds& b = *how.within;
            // Half the size is kept inside each edge, which fits an object placed by its centre:
            // 40 wide in 0 to 320, x stays in 20 to 300. std::clamp needs low <= high, so the
            // object must not be larger than the area.
            double hw = o.width() / 2, hh = o.height() / 2;
            x = std::clamp(x, b.x0 + hw, b.x1 - hw);
            y = std::clamp(y, b.y0 + hh, b.y1 - hh);
        }
        if (how.along != Axis::Y) o.x = x;
        if (how.along != Axis::X) o.y = y;
    }

    void letGo() {
        // The id is cleared before anything else, so a second call, such as release() after a
        // normal lift, does nothing.
        int id = std::exchange(touch, -1);
        if (id < 0) return;
        if (auto o = obj.lock(); o && !o->removed()) eng::setFocus(nullptr, id);
    }

protected:
    void release() override {
        letGo();
        how = {};
    }
};

// A step that schedules itself again through one timer after another.
struct Repeat : eng::Entry {
    // Returns the milliseconds until its next run; a negative value ends the repeat.
    std::function<double()> step;
    eng::TimerHandle next;

    static void schedule(const std::shared_ptr<Repeat>& r, double ms) {
        r->next = eng::after(ms, [r] {
            double again = -1;
            {
                eng::Entry::Hold running(*r);
                again = r->step();
            }
            // The step may have ended this entry itself, for instance by answering the question;
            // then no new timer may start.
            if (!r->live()) return;
            if (again < 0)
                r->end();
            else
                schedule(r, again);
        });
        // The step may have run into a pause, and a fresh timer would otherwise count on through
        // it.
        if (r->paused()) r->next.pause();
    }

protected:
    void release() override {
        next.cancel();
        step = nullptr;
    }
    void pausedChanged() override { paused() ? next.pause() : next.resume(); }
};

// Tweens of one object, each started as the one before ends.
struct Chain : eng::Entry {
    eng::ObjectPtr obj;
    std::function<eng::Tween()> next;
    eng::TweenHandle current;
    eng::Callback<void()> done;  // the running tween's own completion (kept here: its closure stays small)

    static void start(const std::shared_ptr<Chain>& c) {
        eng::Tween t;
        {
            eng::Entry::Hold running(*c);
            t = c->next();
        }
        if (!c->live()) return;
        // The tween's own completion is set aside and replaced by one that runs it first and then
        // starts the next tween, if the chain is still live.
        c->done = std::move(t.onComplete);
        t.onComplete = [c] {
            // Moved to a local first: the completion may end the chain, and release() clears the
            // member while the function is still running.
            if (auto done = std::move(c->done)) done();
            if (c->live()) start(c);
        };
        c->current = eng::tweenTo(c->obj, std::move(t));
        if (c->paused()) c->current.pause();
    }

protected:
    void release() override {
        current.cancel();
        next = nullptr;
        done = nullptr;
        obj.reset();
    }
    void pausedChanged() override { paused() ? current.pause() : current.resume(); }
};

}  // namespace

eng::Bounds visibleArea(double foot) {
    eng::Bounds b;
    // Two opposite corners span the area; `foot` units are taken off its maxVisibleY side.
    b.add(layout().minVisibleX, layout().minVisibleY);
    b.add(layout().maxVisibleX, layout().maxVisibleY - foot);
    return b;
}

Q Question::create(int number, const Prompt& p, Stray stray) {
    Q q(new Question());
    q->number_ = number;
    q->group_ = eng::newGroup();
    q->group_->name = "Question" + std::to_string(number);
    switcher.building(q->group_);  // a constructor that throws later leaves nothing behind
    q->background_ = eng::newImage(q->g(), layout().backgroundName, layout().backgroundWidth, layout().backgroundHeight, WIDTH / 2, HEIGHT / 2);
    q->background_->hitsFullWidth = true;  // a touch anywhere across the screen reaches the backdrop's listener
    double size = layout().questionTextSize + p.sizeOffset, wrap = p.width;
    fitBesideHud(p.text, layout().font, size, wrap);
    q->prompt_ = eng::newText(q->g(), p.text, layout().font, size, WIDTH / 2, layout().questionTitlePosition, wrap, eng::Align::Center);
    q->prompt_->anchorY = 0;  // its top edge sits at the title position
    q->prompt_->color = questionColour();
    if (stray == Stray::Background) {
        q->background_->onTouch([q](const eng::TouchEvent& e) {
            if (e.began()) q->wrong();
            return true;
        });
    }
    // The scene owns its question: it lives as long as the scene group, and whatever way the scene
    // goes, nothing it started runs on.
    q->group_->onRemove([q] { q->stopAll(); });
    return q;
}

void Question::onTap(const eng::ObjectPtr& obj, std::function<void()> fn) {
    obj->onTouch([fn = std::move(fn)](const eng::TouchEvent& e) {
        // Acts as the finger lands, not on the lift. The later phases are taken as well, so they
        // don't reach what lies below.
        if (e.began()) fn();
        return true;
    });
}

std::shared_ptr<eng::Rect> Question::catchArea() {
    const auto& s = eng::engine().screen();
    auto area = eng::newTouchArea(g(), WIDTH / 2, HEIGHT / 2, s.visibleW() + 20, s.visibleH() + 20);
    area->name = "catchArea";
    area->onTouch([q = shared_from_this()](const eng::TouchEvent& e) {
        if (e.began()) q->wrong();
        return true;
    });
    return area;
}

std::vector<SliderPtr> Question::answerArms(const std::vector<std::string>& labels, int right, double scale,
                                            double edge) {
    // Labels go top left, bottom left, top right, bottom right, and `right` is an index in that
    // order: 2 makes the top right arm the correct one. Labels past the fourth are dropped, and a
    // negative `edge` leaves the arms' offset as it is.
    std::vector<SliderPtr> arms;
    const Slider::Side sides[] = {Slider::Side::Left, Slider::Side::Left, Slider::Side::Right, Slider::Side::Right};
    double ys[] = {layout().multChoiceTopY, layout().multChoiceBottomY, layout().multChoiceTopY, layout().multChoiceBottomY};
    auto q = shared_from_this();
    for (size_t i = 0; i < labels.size() && i < 4; ++i) {
        bool isRight = static_cast<int>(i) == right;
        auto arm = toolkit.makeNewSingleButtonSlider(labels[i], sides[i], [q, isRight](eng::ImageButton&) {
            if (isRight)
                q->right();
            else
                q->wrong();
        }, true);
        arm->y = ys[i];
        if (scale != 1) arm->customScale(scale);
        if (edge >= 0) arm->setEdgeOffset(edge);
        g()->insert(arm);
        arms.push_back(arm);
    }
    sameArmLabelSize(arms);
    return arms;
}

eng::Handle Question::keep(eng::Handle h) {
    // Finished handles are dropped on each call, so a question that starts many short timers
    // doesn't pile them up.
    std::erase_if(running_, [](const eng::Handle& r) { return !r.active(); });
    running_.push_back(h);
    return h;
}

eng::TimerHandle Question::timer(double ms, int iterations, eng::Callback<void()> fn) {
    return keep(eng::timer(ms, iterations, std::move(fn)));
}

eng::TweenHandle Question::tween(const eng::ObjectPtr& obj, eng::Tween t) {
    return keep(eng::tweenTo(obj, std::move(t)));
}

eng::FrameHandle Question::onFrame(eng::Callback<void()> fn) { return keep(eng::onFrame(std::move(fn))); }

eng::AccelHandle Question::onAccelerometer(eng::Callback<void(const eng::AccelEvent&)> fn, unsigned wants) {
    return keep(eng::onAccelerometer(std::move(fn), wants));
}

eng::Handle Question::hold(const eng::ObjectPtr& obj, Hold h) {
    // Only the callables are carried over; with `moves` false, the grip never reads the drag's
    // limits or axis.
    Drag d{.onBegin = std::move(h.onBegin), .onMove = std::move(h.onMove), .onRelease = std::move(h.onRelease)};
    return grip(obj, std::move(d), false, h.passing);
}

eng::Handle Question::drag(const eng::ObjectPtr& obj, Drag d) { return grip(obj, std::move(d), true, false); }

eng::Handle Question::grip(const eng::ObjectPtr& obj, Drag d, bool moves, bool passing) {
    auto g = std::make_shared<Grip>();
    g->obj = obj;
    g->moves = moves;
    g->passing = passing;
    g->how = std::move(d);
    // The handler keeps the grip alive with the object, while the kept handle lets stopAll end it.
    obj->onTouch([g](const eng::TouchEvent& e) { return g->handle(e); });
    return keep(eng::Handle(g));
}

eng::Handle Question::repeat(double firstMs, std::function<double()> step) {
    auto r = std::make_shared<Repeat>();
    r->step = std::move(step);
    Repeat::schedule(r, firstMs);
    return keep(eng::Handle(r));
}

eng::Handle Question::sequence(std::vector<Step> steps, bool loop) {
    // An empty list would make front() undefined, so it gives back an empty handle.
    if (steps.empty()) return {};
    double first = steps.front().wait;
    // A step's wait comes before that step. With waits of 500 and 200, the first runs at 500 ms
    // and the second at 700; a loop then waits 500 again before the first.
    return repeat(first, [steps = std::move(steps), loop, i = size_t{0}]() mutable {
        steps[i].run();
        if (++i == steps.size()) {
            if (!loop) return -1.0;
            i = 0;
        }
        return steps[i].wait;
    });
}

eng::Handle Question::chain(const eng::ObjectPtr& obj, std::function<eng::Tween()> next) {
    auto c = std::make_shared<Chain>();
    c->obj = obj;
    c->next = std::move(next);
    // The first tween is asked for right here, before chain returns, so whatever `next` uses must
    // already be set up.
    Chain::start(c);
    return keep(eng::Handle(c));
}

BombPtr Question::bomb(int seconds, std::function<void()> atZero, bool explode, double x, double y) {
    auto b = toolkit.makeNewBomb(seconds, std::move(atZero), explode);
    // A coordinate at or below -1e8 stands for the layout's own place; x and y fall back
    // separately.
    b->x = x > -1e8 ? x : layout().bombXPosition;
    b->y = y > -1e8 ? y : layout().bombYPosition;
    g()->insert(b);
    bombs_.push_back(b);
    return b;
}

void Question::playAlarm() {
    // Remembered so that stopAll ends the loop only if this question started it.
    alarm_ = true;
    soundmanager.playAlarmLoop();
}

void Question::stopAll() {
    // What a stop starts is kept for the next one.
    auto running = std::move(running_);
    running_.clear();
    for (auto& h : running) h.cancel();
    for (auto& b : bombs_) b->stopBomb();
    if (alarm_) soundmanager.stopAlarmLoop();
    alarm_ = false;
    // Stoppers run last, when timers and bombs have been stopped. The list is emptied first, so a
    // stopper runs once although stopAll comes again when the scene is removed.
    auto stoppers = std::move(stoppers_);
    stoppers_.clear();
    for (auto& s : stoppers) s();
}

void Question::right(const std::string& sound) {
    if (answered_) return;
    // Set before stopAll, so a stopper that calls right() or wrong() has no effect.
    answered_ = true;
    stopAll();
    // A sound name of "-" means a silent right answer.
    if (sound != "-") soundmanager.playSound(sound);
    // Touches wait for the switch into this question to end, the device and the timers do not: a
    // right answer given meanwhile still counts, and the move on waits for the switch to complete.
    if (switcher.inProgress() && switcher.incomingScene() == group_) {
        std::weak_ptr<eng::Group> scene = group_;
        switcher.whenIdle([scene] {
            // The scene may have been replaced while waiting; the move on happens only if it is
            // still the current one.
            if (auto g = scene.lock(); g && g == switcher.currentScene()) questionmanager.gotoNextQuestion();
        });
        return;
    }
    questionmanager.gotoNextQuestion();
}

void Question::wrong() {
    if (answered_) return;
    // On the last life everything is stopped before loseLife; with lives to spare the question
    // runs on and can be answered again.
    if (getLives() == 1) stopAll();
    loseLife(1);
}

void Question::loseAll() {
    stopAll();
    loseLife(getLives());
}

eng::GroupPtr Question::finish() {
    // The HUD goes in after the question's own objects, so finish is the last call when building a
    // scene.
    g()->insert(HUD);
    doMirrorMode();
    return group_;
}

}  // namespace bw
