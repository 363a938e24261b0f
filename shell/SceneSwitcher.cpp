/*
 * Carries a scene change through its stages. gotoScene raises the cover, builds the scene into the
 * next layer and hands it to present, whose slide or short timer ends in complete; there the scene
 * moves to the current layer and the queued callbacks run. Two waits can come in between:
 * checkFiles runs before the build and then calls gotoScene afresh, checkPictures runs after it
 * and then calls present. attach must come first, as gotoScene refuses without its layers.
 */
#include "shell/SceneSwitcher.h"

#include <algorithm>
#include <cstdio>

#include "engine/Api.h"
#include "engine/display/Assets.h"
#include "engine/platform/Errors.h"
#include "shell/Layout.h"
#include "shell/PictureLog.h"

namespace bw {

SceneSwitcher switcher;

// A function-local static, so that a scene registering from another file's static initialiser
// finds the map built, whatever order the files initialise in.
std::map<std::string, SceneFactory>& sceneRegistry() {
    static std::map<std::string, SceneFactory> r;
    return r;
}

namespace {
// The pictures a built scene draws (hidden ones too) whose files are still on their way.
std::vector<std::string> picturesOnTheirWay(const eng::DisplayObject& o, double k) {
    std::vector<std::string> out;
    if (o.kind() == eng::DisplayObject::Kind::Group) {
        const auto& g = static_cast<const eng::Group&>(o);
        for (size_t i = 0; i < g.numChildren(); ++i)
            for (auto& f : picturesOnTheirWay(*g.child(i), k)) out.push_back(std::move(f));
    } else if (o.kind() == eng::DisplayObject::Kind::Image) {
        const std::string& file = static_cast<const eng::Image&>(o).file();
        // The variant for scale k is looked at before the plain name, and the break keeps an image
        // from adding both.
        for (const auto& f : {eng::variantName(file, k), file})
            if (eng::fileState(f) == eng::FileState::Pending) {
                out.push_back(f);
                break;
            }
    }
    return out;
}
}  // namespace

void SceneSwitcher::attach(eng::Group* root) {
    currentLayer_ = eng::newGroup(root);
    currentLayer_->name = "currentLayer";
    nextLayer_ = eng::newGroup(root);
    nextLayer_->name = "nextLayer";
    const auto& s = eng::engine().screen();
    // Reaches 50 units past each screen edge; its handler returns true to take the touch.
    cover_ = eng::newTouchArea(root, WIDTH / 2, HEIGHT / 2, s.visibleW() + 100, s.visibleH() + 100);
    cover_->name = "switchCover";
    cover_->onTouch([](const eng::TouchEvent&) { return true; });
    cover_->isVisible = false;
    // Drawn only while a switch waits for files, in the game's look: its font and prompt colour on
    // the paper of its backdrops, at the foot of the screen.
    loadingLayer_ = eng::newGroup(root);
    loadingLayer_->name = "loading";
    auto panel = eng::newRect(loadingLayer_.get(), WIDTH / 2, layout().maxVisibleY - 24, 170, 34);
    panel->setFill(eng::Color::rgb255(255, 248, 234));
    panel->strokeWidth = 2;
    panel->stroke = eng::Color::rgb255(181, 67, 55);
    panel->alpha = 0.92;
    loadingText_ = eng::newText(loadingLayer_.get(), "Loading", layout().font, 18, WIDTH / 2, layout().maxVisibleY - 24);
    loadingText_->color = eng::Color::rgb255(181, 67, 55);
    loadingLayer_->isVisible = false;
    current_.reset();
    incoming_.reset();
    currentName_.clear();
    incomingName_.clear();
    inProgress_ = false;
    loaded_.clear();
    builds_.clear();
    waitingFor_.clear();
    waitingPictures_.clear();
    waits_ = 0;
    startPictureLog();
}

void SceneSwitcher::detach() {
    waitCheck_.cancel();
    // The hold is on just while waitingFor_ is set, so it is released here only in that case, and
    // before the name is cleared.
    if (!waitingFor_.empty()) eng::engine().holdForFiles(false);
    waitingFor_.clear();
    loadingLayer_.reset();
    loadingText_.reset();
    doneTimer_.cancel();
    slideIn_.cancel();
    slideOut_.cancel();
    current_.reset();
    incoming_.reset();
    currentLayer_.reset();
    nextLayer_.reset();
    cover_.reset();
    inProgress_ = false;
    whenIdle_.clear();
}

void SceneSwitcher::whenIdle(std::function<void()> fn) {
    if (!inProgress_) {
        fn();
        return;
    }
    whenIdle_.push_back(std::move(fn));
}

const SceneFactory* SceneSwitcher::find(const std::string& name) const {
    // A scene registered through registerScene hides one of the same name in the registry.
    if (auto it = extra_.find(name); it != extra_.end()) return &it->second;
    auto& r = sceneRegistry();
    if (auto it = r.find(name); it != r.end()) return &it->second;
    return nullptr;
}

bool SceneSwitcher::has(const std::string& name) const { return find(name) != nullptr; }

int SceneSwitcher::builds(const std::string& name) const {
    auto it = builds_.find(name);
    return it == builds_.end() ? 0 : it->second;
}

void SceneSwitcher::building(const eng::GroupPtr& scene) {
    if (constructing_) building_ = scene;
}

void SceneSwitcher::discard(eng::Group& partial) {
    auto kept = kept_.lock();
    // Climbs from the kept object to see whether it sits inside the failed group. If so it is
    // moved to the current scene, or to the stage when there is none, before the group is removed;
    // otherwise it would go with the group.
    for (auto* p = kept ? kept->parent() : nullptr; p; p = p->parent()) {
        if (p != &partial) continue;
        (current_ ? current_.get() : eng::stageGroup())->insert(kept);
        break;
    }
    partial.removeSelf();
}

bool SceneSwitcher::gotoScene(const std::string& name, Effect effect) {
    if (inProgress_ || !currentLayer_) return false;
    const SceneFactory* factory = find(name);
    if (!factory) {
        eng::logLinef("no scene named '%s'; staying on '%s'", name.c_str(), currentName_.c_str());
        return false;
    }
    // Set before the constructor runs, so a gotoScene made from inside it is dropped.
    inProgress_ = true;
    cover_->isVisible = true;
    // True here means the request was accepted: the scene is built later, from checkFiles.
    if (!eng::sceneReady(name)) {
        waitForFiles(name, effect);
        return true;
    }
    eng::GroupPtr built;
    const std::string origin = "scene '" + name + "' constructor";
    constructing_ = true;
    bool ok = eng::guarded(origin.c_str(), [&] { built = (*factory)(); });
    constructing_ = false;
    // Taken and cleared whether or not the build worked, so a group named in this build can't be
    // mistaken for part of a later one.
    auto partial = building_.lock();
    building_.reset();
    if (!ok || !built) {
        if (ok) eng::logLinef("scene '%s' built nothing", name.c_str());
        if (partial) discard(*partial);
        inProgress_ = false;
        cover_->isVisible = false;
        return false;
    }
    ++builds_[name];
    loaded_.insert(name);
    incoming_ = built;
    incomingName_ = name;
    nextLayer_->insert(built);
    // A scene may pick what it shows as it is built (the menu's creature, one of ten): a picture it
    // picked that is still on its way is asked for alone, and the scene shows once it is in.
    waitingPictures_ = picturesOnTheirWay(*built, eng::engine().screen().k);
    if (!waitingPictures_.empty()) {
        for (const auto& f : waitingPictures_) eng::wantFile(f);
        // The layer is hidden, not the scene, so the scene's own isVisible stays as its
        // constructor left it.
        nextLayer_->isVisible = false;
        waitingFor_ = name;
        waitingEffect_ = effect;
        waitedFrames_ = 0;
        // One request can count twice here, once for its packages and once for its pictures.
        ++waits_;
        eng::engine().holdForFiles(true);
        waitCheck_ = eng::onFrame([this] { checkPictures(); });
        return true;
    }
    present(effect);
    return true;
}

void SceneSwitcher::checkPictures() {
    if (waitingFor_.empty()) return;
    // Any state but Pending ends the wait for a file, so one that will not arrive does not hold
    // the switch once its state says so.
    auto& files = waitingPictures_;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::string& f) { return eng::fileState(f) != eng::FileState::Pending; }),
                files.end());
    if (!files.empty()) {
        if (++waitedFrames_ == 6) {
            // Set again because an earlier wait in checkFiles may have left a percentage in the
            // text.
            loadingText_->setText("Loading");
            loadingLayer_->isVisible = true;
        }
        return;
    }
    waitingFor_.clear();
    waitCheck_.cancel();
    loadingLayer_->isVisible = false;
    nextLayer_->isVisible = true;
    eng::engine().holdForFiles(false);
    present(waitingEffect_);
}

// The new scene starts one screen away and the old one leaves the opposite way. With a visible
// width of 480, FromRight moves the next layer from 480 to 0 and the current one from 0 to -480.
// None puts the new scene in place at once but still completes 50 ms later, so the switch is in
// progress when gotoScene returns.
void SceneSwitcher::present(Effect effect) {
    const auto& s = eng::engine().screen();
    double dx = 0, dy = 0;
    switch (effect) {
        case Effect::FromRight: dx = s.visibleW(); break;
        case Effect::FromLeft: dx = -s.visibleW(); break;
        case Effect::FromTop: dy = -s.visibleH(); break;
        case Effect::FromBottom: dy = s.visibleH(); break;
        case Effect::None: break;
    }
    if (effect == Effect::None) {
        doneTimer_ = eng::after(50, [this] { complete(); });
    } else {
        nextLayer_->x = dx;
        nextLayer_->y = dy;
        slideIn_ = eng::tweenTo(nextLayer_, {.x = 0.0, .y = 0.0, .time = 300, .ease = eng::ease::outCirc,
                                             .onComplete = [this] { complete(); }});
        slideOut_ = eng::tweenTo(currentLayer_, {.x = -dx, .y = -dy, .time = 300, .ease = eng::ease::outCirc});
    }
}


// The switch holds game time and waits under "Loading" until the scene's packages are here, then
// goes on as if it had just been asked for.
void SceneSwitcher::waitForFiles(const std::string& name, Effect effect) {
    waitingFor_ = name;
    waitingEffect_ = effect;
    waitedFrames_ = 0;
    ++waits_;
    eng::engine().holdForFiles(true);
    waitCheck_ = eng::onFrame([this] { checkFiles(); });
}

void SceneSwitcher::checkFiles() {
    if (waitingFor_.empty()) return;
    if (!eng::sceneReady(waitingFor_)) {
        // A wait of a few frames shows nothing; a longer one says so, with how far its files have come.
        if (++waitedFrames_ == 6 || (waitedFrames_ > 6 && waitedFrames_ % 15 == 0)) {
            // The text is refreshed at frame 6, then at 15, 30, 45 and so on. 30 arrived of 40
            // reads "Loading 75 %"; with no known total the number is left out.
            double arrived = 0, total = 0;
            eng::packageProgress(waitingFor_, arrived, total);
            std::string words = "Loading";
            if (total > 0) words += " " + std::to_string(static_cast<int>(100 * std::min(1.0, arrived / total))) + " %";
            loadingText_->setText(words);
            loadingLayer_->isVisible = true;
        }
        return;
    }
    // Copied because waitingFor_ is cleared before the name is used again.
    const std::string name = waitingFor_;
    const Effect effect = waitingEffect_;
    waitingFor_.clear();
    waitCheck_.cancel();
    loadingLayer_->isVisible = false;
    eng::engine().holdForFiles(false);
    // gotoScene refuses while a switch is in progress, so the flag is dropped just before the
    // call, which sets it and the cover again.
    inProgress_ = false;
    cover_->isVisible = false;
    gotoScene(name, effect);
}

void SceneSwitcher::complete() {
    if (!inProgress_) return;
    // Stopped so that the old layer's slide can't move it after its position is reset below.
    slideOut_.cancel();
    if (current_) current_->removeSelf();  // destroys the old scene with its touch handlers
    // Switching to the same scene keeps its name loaded.
    if (!currentName_.empty() && currentName_ != incomingName_) loaded_.erase(currentName_);
    loaded_.insert(incomingName_);
    current_ = incoming_;
    currentName_ = incomingName_;
    incoming_.reset();
    incomingName_.clear();
    // The current layer has slid away with the old scene, so it goes back to 0 before it takes the
    // new one.
    currentLayer_->x = currentLayer_->y = 0;
    nextLayer_->x = nextLayer_->y = 0;
    if (current_ && !current_->removed()) currentLayer_->insert(current_);
    cover_->isVisible = false;
    inProgress_ = false;
    // What waited for this switch; one of them may start the next switch, which the rest then wait for.
    auto waiting = std::move(whenIdle_);
    whenIdle_.clear();
    // If the first of three callbacks starts a switch, the other two go back in the queue in their
    // order and run when that switch completes.
    for (auto& fn : waiting) {
        if (inProgress_)
            whenIdle_.push_back(std::move(fn));
        else
            eng::guarded("after a scene switch", fn);
    }
}

}  // namespace bw
