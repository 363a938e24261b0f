// The first scene of every launch: sounds on or off?
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "scenes/Screen.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Helper.h"

namespace bw {
namespace {

eng::GroupPtr soundsscreen() {
    Screen screen;
    auto* g = screen.group();
    eng::newText(g, "Sounds? ", layout().font, 40, WIDTH / 2 + 3, 40)->color = eng::Color::rgb255(220, 0, 0);

    std::weak_ptr<Slider> onRef, offRef;
    auto choose = [&onRef, &offRef](bool on) {
        return [on, onRef, offRef](eng::ImageButton&) {
            soundmanager.setSoundsChoice(on);
            if (on) {
                soundmanager.loadBackgroundMusic();
                soundmanager.loadSFX();
                soundmanager.playBackgroundMusic();
            }
            for (auto& w : {onRef, offRef})
                if (auto s = w.lock()) s->alpha = 0;  // hidden: no more touches
            soundmanager.playSound();
            switcher.gotoScene("menu", Effect::FromRight);
        };
    };
    // The web page may have drawn this screen itself while the program arrived: its buttons are in
    // place then, and a player who answered there goes on with that answer as if touched here.
    const auto before = soundmanager.takeAskedBefore();  // once: a later visit of this screen asks again
    const bool shown = before != SoundsAskedBefore::No;
    // The handlers need both sliders; make them first, then hand out the references.
    auto on = toolkit.makeNewSingleButtonSlider("On", Slider::Side::Right, nullptr, !shown, 100);
    auto off = toolkit.makeNewSingleButtonSlider("Off", Slider::Side::Left, nullptr, !shown, 0);
    onRef = on;
    offRef = off;
    on->btn->onRelease = choose(true);
    off->btn->onRelease = choose(false);
    on->y = off->y = HEIGHT / 2 + 10;
    g->insert(on);
    g->insert(off);
    if (before == SoundsAskedBefore::On || before == SoundsAskedBefore::Off) {
        on->alpha = off->alpha = 0;
        // Once this screen is in (the switch to it goes on until then).
        auto answer = before == SoundsAskedBefore::On ? on : off;
        switcher.whenIdle([answer, then = answer->btn->onRelease] {
            if (!answer->removed()) then(*answer->btn);
        });
    }
    return screen.done();
}

BW_SCENE("soundsscreen", soundsscreen);

}  // namespace
}  // namespace bw
