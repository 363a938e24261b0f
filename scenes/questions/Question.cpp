#include "scenes/questions/Question.h"

#include "audio/SoundManager.h"
#include "run/QuestionManager.h"
#include "shell/Globals.h"
#include "shell/Hud.h"
#include "shell/SceneSwitcher.h"
#include "shell/Stage.h"

namespace bw {

Q Question::create(int number, const Prompt& p, Stray stray) {
    Q q(new Question());
    q->number_ = number;
    q->group_ = eng::newGroup();
    q->group_->name = "Question" + std::to_string(number);
    q->background_ = eng::newImage(q->g(), BG_NAME, BG_WIDTH, BG_HEIGHT, WIDTH / 2, HEIGHT / 2);
    double size = questionTextSize + p.sizeOffset, wrap = p.width;
    fitBesideHud(p.text, TEXT, size, wrap);
    q->prompt_ = eng::newText(q->g(), p.text, TEXT, size, WIDTH / 2, questionTitlePosition, wrap, eng::Align::Center);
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
    std::vector<SliderPtr> arms;
    const char* sides[] = {"left", "left", "right", "right"};
    double ys[] = {multChoiceTopY, multChoiceBottomY, multChoiceTopY, multChoiceBottomY};
    auto q = shared_from_this();
    for (size_t i = 0; i < labels.size() && i < 4; ++i) {
        bool isRight = static_cast<int>(i) == right;
        auto arm = helper.makeNewSingleButtonSlider(labels[i], sides[i], [q, isRight](eng::ImageButton&) {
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

eng::TimerHandle Question::timer(double ms, int iterations, std::function<void()> fn) {
    auto h = eng::timer(ms, iterations, std::move(fn));
    timers_.push_back(h);
    return h;
}

eng::TweenHandle Question::tween(const eng::ObjectPtr& obj, eng::Tween t) {
    auto h = eng::tweenTo(obj, std::move(t));
    tweens_.push_back(h);
    return h;
}

eng::FrameHandle Question::onFrame(std::function<void()> fn) {
    auto h = eng::onFrame(std::move(fn));
    frames_.push_back(h);
    return h;
}

eng::AccelHandle Question::onAccelerometer(std::function<void(const eng::AccelEvent&)> fn) {
    auto h = eng::onAccelerometer(std::move(fn));
    accels_.push_back(h);
    return h;
}

BombPtr Question::bomb(int seconds, std::function<void()> atZero, bool explode, double x, double y) {
    auto b = helper.makeNewBomb(seconds, std::move(atZero), explode);
    b->x = x > -1e8 ? x : bombXPosition;
    b->y = y > -1e8 ? y : bombYPosition;
    g()->insert(b);
    bombs_.push_back(b);
    return b;
}

void Question::playAlarm() {
    alarm_ = true;
    soundmanager.playAlarmLoop();
}

void Question::stopAll() {
    for (auto& t : timers_) t.cancel();
    for (auto& t : tweens_) t.cancel();
    for (auto& f : frames_) f.cancel();
    for (auto& a : accels_) a.cancel();
    for (auto& b : bombs_) b->stopBomb();
    if (alarm_) soundmanager.stopAlarmLoop();
    alarm_ = false;
    auto stoppers = std::move(stoppers_);
    stoppers_.clear();
    for (auto& s : stoppers) s();
    timers_.clear();
    tweens_.clear();
    frames_.clear();
    accels_.clear();
}

void Question::right(const std::string& sound) {
    if (answered_) return;
    answered_ = true;
    stopAll();
    if (sound != "-") soundmanager.playSound(sound);
    // Touches wait for the switch into this question to end, the device and the timers do not: a
    // right answer given meanwhile still counts, and the move on waits for the switch to complete.
    if (switcher.inProgress() && switcher.incomingScene() == group_) {
        std::weak_ptr<eng::Group> scene = group_;
        switcher.whenIdle([scene] {
            if (auto g = scene.lock(); g && g == switcher.currentScene()) questionmanager.gotoNextQuestion();
        });
        return;
    }
    questionmanager.gotoNextQuestion();
}

void Question::wrong() {
    if (answered_) return;
    if (getLives() == 1) stopAll();
    loseLife(1);
}

void Question::loseAll() {
    stopAll();
    loseLife(getLives());
}

eng::GroupPtr Question::finish() {
    g()->insert(HUD);
    doMirrorMode();
    return group_;
}

}  // namespace bw
