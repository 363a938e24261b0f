#pragma once
// Switches between scenes by name. A scene is a constructor that builds one display group. While a
// switch runs, a cover takes every touch and further requests are ignored; the new scene is built at
// once, during the request, and the old one is destroyed when the switch completes.
//
// A scene whose files are still on their way (the web build brings them scene by scene:
// engine/display/Assets.h) is not built until they are here: the switch waits over the current screen
// under a "Loading" of the game's own, with game time held (no run clock, timer or tween counts the
// wait), and goes on by itself once they have arrived. Never a scene built without its pictures.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Scheduler.h"
#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

namespace bw {

using SceneFactory = std::function<eng::GroupPtr()>;

enum class Effect { None, FromRight, FromLeft, FromTop, FromBottom };

// Scenes register themselves by name from their own files (see BW_SCENE).
std::map<std::string, SceneFactory>& sceneRegistry();
struct SceneRegistration {
    SceneRegistration(const char* name, SceneFactory f) { sceneRegistry()[name] = std::move(f); }
};
#define BW_SCENE_CAT2(a, b) a##b
#define BW_SCENE_CAT(a, b) BW_SCENE_CAT2(a, b)
#define BW_SCENE(name, factory) \
    static ::bw::SceneRegistration BW_SCENE_CAT(bwSceneRegistration_, __LINE__)(name, factory)

class SceneSwitcher {
public:
    // Builds the layers into `root` (the scene root group on the stage).
    void attach(eng::Group* root);
    void detach();

    bool has(const std::string& name) const;
    // Returns false when the request was dropped (a switch runs, no such scene, or its constructor failed).
    bool gotoScene(const std::string& name, Effect effect = Effect::None);
    bool inProgress() const { return inProgress_; }
    const std::string& currentName() const { return currentName_; }
    eng::GroupPtr currentScene() const { return current_; }
    const std::string& incomingName() const { return incomingName_; }
    eng::GroupPtr incomingScene() const { return incoming_; }
    // Runs `fn` at once when no switch runs, otherwise as soon as the running one completes (so a
    // request made from `fn` is carried out, not dropped). Detaching drops what still waits.
    void whenIdle(std::function<void()> fn);
    // Scene modules loaded now (a module is dropped when the game leaves its scene for another).
    const std::set<std::string>& loadedModules() const { return loaded_; }
    // Every scene built so far, counted by name (tests read it).
    int builds(const std::string& name) const;
    // The scene a switch waits for (its files are on their way), or "" when none; how many switches
    // have waited so far.
    const std::string& waitingFor() const { return waitingFor_; }
    int waits() const { return waits_; }

    // A scene's constructor names its group here as soon as the group exists (the question frame
    // does): when the constructor throws after that, the switcher removes the group, so that nothing
    // it started runs on, and takes back the object kept across scenes (the HUD) if it was in it.
    // Outside a switch it does nothing.
    void building(const eng::GroupPtr& scene);
    // Where a scene's way back leads (the answer sheet back to the screen that opened it): set by the
    // screen that goes there, "" until one does.
    void setBackTo(const std::string& scene, const std::string& to) { backTo_[scene] = to; }
    std::string backTo(const std::string& scene) const {
        auto it = backTo_.find(scene);
        return it == backTo_.end() ? std::string() : it->second;
    }
    // The object that outlives every scene that takes it in (the HUD, which sets it when it is built).
    void keepWhenDiscarding(const eng::GroupPtr& kept) { kept_ = kept; }

    // Scenes registered by tests or tools in addition to the game's own.
    void registerScene(const std::string& name, SceneFactory f) { extra_[name] = std::move(f); }
    void clearExtraScenes() { extra_.clear(); }

private:
    const SceneFactory* find(const std::string& name) const;
    void discard(eng::Group& partial);
    void complete();
    void waitForFiles(const std::string& name, Effect effect);
    void checkFiles();
    void present(Effect effect);
    void checkPictures();

    eng::GroupPtr currentLayer_, nextLayer_;
    std::shared_ptr<eng::Rect> cover_;
    eng::GroupPtr current_, incoming_;
    std::string currentName_, incomingName_;
    bool inProgress_ = false;
    bool constructing_ = false;
    std::weak_ptr<eng::Group> building_;
    std::weak_ptr<eng::Group> kept_;
    std::map<std::string, std::string> backTo_;
    std::set<std::string> loaded_;
    std::map<std::string, int> builds_;
    std::map<std::string, SceneFactory> extra_;
    eng::TimerHandle doneTimer_;
    eng::TweenHandle slideIn_, slideOut_;
    std::vector<std::function<void()>> whenIdle_;
    eng::GroupPtr loadingLayer_;  // the "Loading" over the current screen
    std::shared_ptr<eng::Text> loadingText_;
    std::string waitingFor_;
    Effect waitingEffect_ = Effect::None;
    int waitedFrames_ = 0, waits_ = 0;
    eng::FrameHandle waitCheck_;
    std::vector<std::string> waitingPictures_;  // a built scene's pictures still on their way
};

extern SceneSwitcher switcher;

}  // namespace bw
