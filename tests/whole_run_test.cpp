// The whole run: a fresh game played from the sounds screen through every question there is to the
// end of the run, in normal and in mirror mode, only by touching, moving the device, typing and
// waiting, as a player plays it. Each question has its solver, which finds what is drawn where the
// player sees it (mirrored in a mirror run) and acts on it.
//
// Every action a solver takes is a command of the automation scripts: it is run through the script
// runner as it is recorded, so the recording is exactly what the player did. The recordings are
// committed as tests/scripts/whole_run_normal.txt and whole_run_mirror.txt, and the game binary replays
// them (headless runs are the same for a seed). To record them again after a question changed:
//   BW_RECORD_SCRIPTS=1 bw_tests --gtest_filter='WholeRun*'
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "Harness.h"

#include "app/Globals.h"
#include "app/Hud.h"
#include "app/SceneSwitcher.h"
#include "app/Script.h"
#include "app/Stage.h"
#include "engine/Api.h"
#include "engine/display/Image.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/MedalManager.h"
#include "scenes/questions/Links.h"
#include "store/Settings.h"

using namespace bwtest;

namespace {

constexpr std::uint64_t kSeed = 4242;
const double cx = bw::WIDTH / 2, cy = bw::HEIGHT / 2;

// A solver that cannot go on (what it looks for is not there, the run did not move on).
struct Stuck {
    std::string what;
};

std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.3f", v);
    std::string s = b;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// Plays and records. Every action is one script command, run as the script runner runs it; frames
// that pass are gathered into one `wait`.
class Player {
public:
    explicit Player(bw::Driver& d) : d_(d) {}

    void command(const std::string& line, const std::string& note = "") {
        flush();
        lines_.push_back(note.empty() ? line : line + "  # " + note);
        auto r = bw::runScriptText(line, "whole run", "");
        if (r.status != 0) throw Stuck{"`" + line + "`: " + r.message};
    }
    void note(const std::string& text) {
        flush();
        lines_.push_back("# " + text);
    }
    void blank() {
        flush();
        lines_.push_back("");
    }

    void tap(double x, double y, const std::string& what = "") { command("tap " + num(x) + " " + num(y), what); }
    void tap(const bw::SeenObject& o, const std::string& what = "") { tap(o.x, o.y, what.empty() ? label(o) : what); }
    void down(double x, double y, const std::string& what = "") { command("down " + num(x) + " " + num(y), what); }
    void move(double x, double y) { command("move " + num(x) + " " + num(y)); }
    void up(double x, double y) { command("up " + num(x) + " " + num(y)); }
    void drag(double x1, double y1, double x2, double y2, double ms, const std::string& what = "") {
        command("drag " + num(x1) + " " + num(y1) + " " + num(x2) + " " + num(y2) + " " + num(ms), what);
    }
    void rub(const std::string& image, double ms) { command("rub " + image + " " + num(ms)); }
    void shake() { command("shake"); }
    void pose(const std::string& name) { command("pose " + name); }
    void type(const std::string& text) { command("type " + text); }
    void key(const std::string& name) { command("key " + name); }
    void expect(const std::string& what) { command("expect " + what); }

    void frame() {
        d_.frames(1);
        ++pending_;
    }
    void wait(double ms) {
        for (int i = 0; i < bw::Driver::framesFor(ms); ++i) frame();
    }
    // Lets frames pass until `done` holds; false when `limitMs` ran out first.
    bool waitUntil(const std::function<bool()>& done, double limitMs) {
        for (int f = bw::Driver::framesFor(limitMs); f > 0; --f) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    std::string script() const {
        std::string s;
        for (const auto& l : lines_) s += l + "\n";
        if (pending_) s += "wait " + num(pending_ * 1000.0 / 60) + "\n";
        return s;
    }

private:
    static std::string label(const bw::SeenObject& o) { return o.isText ? "\"" + o.text + "\"" : o.image; }
    void flush() {
        if (pending_) lines_.push_back("wait " + num(pending_ * 1000.0 / 60));
        pending_ = 0;
    }
    bw::Driver& d_;
    std::vector<std::string> lines_;
    int pending_ = 0;
};

// What a player remembers from one question for a later one.
struct Memory {
    std::vector<std::string> robotSaid;  // question 7, for 35
    int goldStamps = 0;                  // question 17, for 19
    std::vector<std::string> lights;     // question 24, for 40: the pictures lit, step by step
    bool saw24 = false;
};

struct Play {
    bw::Driver& d;
    Player& p;
    Memory memory;

    // Where a point of the scene is drawn on the screen (the stage's transform: the mirror flip).
    eng::Point at(double sceneX, double sceneY) const {
        return eng::engine().stage->localTransform().apply(sceneX, sceneY);
    }
    // The scene's x of something seen on the screen.
    double sceneX(const bw::SeenObject& o) const {
        return eng::engine().stage->localTransform().inverse().apply(o.x, o.y).x;
    }
    bw::SeenObject image(const std::string& name, int n = 1) const {
        auto o = d.imageAt(name, n);
        if (!o) throw Stuck{"no " + name + " on the screen"};
        return *o;
    }
    // A text of the scene (the HUD's figures are not answers, unless a solver asks for them).
    bw::SeenObject text(const std::string& label) const {
        for (const auto& s : d.findText(label))
            if (!inHud(s)) return s;
        throw Stuck{"no text \"" + label + "\" on the screen"};
    }
    static bool inHud(const bw::SeenObject& s) {
        for (const auto* p = s.object; p; p = p->parent())
            if (p == bw::HUD.get()) return true;
        return false;
    }
    std::optional<bw::SeenObject> textWhere(const std::function<bool(const bw::SeenObject&)>& ok) const {
        for (const auto& s : d.seen())
            if (s.isText && ok(s)) return s;
        return std::nullopt;
    }
    int question() const { return bw::questionmanager.getCurrentQuestionNumber(); }
    void waitFor(const std::function<bool()>& done, double limitMs, const std::string& what) {
        if (!p.waitUntil(done, limitMs)) throw Stuck{"waited " + num(limitMs) + " ms for " + what};
    }
};

float tintOf(const bw::SeenObject& o) { return o.object->tint.r; }
double dist(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

// ---- the solvers, one a question ----

void q1(Play& r) {  // which came first: the picture on the left of the scene (the right one when mirrored)
    auto chicken = r.image("Chicken.png"), egg = r.image("Egg.png");
    r.p.tap(r.sceneX(chicken) < r.sceneX(egg) ? chicken : egg);
}

void q2(Play& r) { r.p.tap(r.image("Ruler_big.png"), "the upper ruler"); }

void q3(Play& r) {
    r.p.wait(600);  // the arms slide in
    r.p.tap(r.text("1"));
}

void q4(Play& r) {  // the code of the prompt on the controller's pads, before it fades
    struct Pad {
        const char* name;
        double dx, dy;
    };
    const Pad up{"up", -60, -70}, down{"down", -60, -15}, left{"left", -88, -41}, right{"right", -32, -40},
        a{"A", 22, -41}, b{"B", 77, -41};
    const double kx = cx, ky = cy - 10;
    for (const Pad& pad : {up, up, down, down, left, right, left, right, b, a}) {
        auto at = r.at(kx + pad.dx, ky + pad.dy);
        r.p.tap(at.x, at.y, pad.name);
    }
}

void q5(Play& r) {  // the yellow lamp while it is lit
    r.waitFor([&] { return tintOf(r.image("TrafficLight_yellow.png")) > 0.99f; }, 6000, "the yellow lamp");
    r.p.tap(r.image("TrafficLight_yellow.png"));
}

void q6(Play& r) { r.p.tap(r.image("CreatureBucky.png")); }

void q7(Play& r) {  // listen to the robot, remember its words, then tap it once it has done
    auto bubble = r.image("Robot_speech.png");
    r.memory.robotSaid.clear();
    r.waitFor(
        [&] {
            if (auto said = r.textWhere([&](const bw::SeenObject& s) {
                    return !s.text.empty() && std::abs(s.x - bubble.x) < bubble.w / 2 &&
                           std::abs(s.y - bubble.y) < bubble.h / 2;
                }))
                if (r.memory.robotSaid.empty() || r.memory.robotSaid.back() != said->text)
                    r.memory.robotSaid.push_back(said->text);
            return !r.d.findText("Tap the robot to continue.").empty();
        },
        8000, "the robot to finish");
    r.p.wait(300);  // it steps to the middle
    r.p.tap(r.image("Robot_face.png"));
}

void q8(Play& r) {  // five blows on each nail, the topmost unfinished one first
    for (int nail = 0; nail < 8; ++nail) {
        std::optional<bw::SeenObject> target;
        for (const auto& n : r.d.findImage("Nail.png"))
            if (tintOf(n) > 0.99f) {
                target = n;
                break;
            }
        if (!target) throw Stuck{"no nail left to hammer after " + std::to_string(nail)};
        for (int blow = 0; blow < 5; ++blow) r.p.tap(target->x, target->y, blow == 0 ? "a nail" : "");
    }
}

void q9(Play& r) {
    r.p.wait(600);
    r.p.tap(r.text("B"));
}

void q10(Play& r) {  // shoot when the potato is well inside the frame
    r.waitFor(
        [&] {
            auto potato = r.image("Potato.png"), frame = r.image("SquareOutlineNew.png");
            return std::abs(potato.x - frame.x) < 20 && std::abs(potato.y - frame.y) < 20;
        },
        8000, "the potato inside the frame");
    r.p.tap(cx, bw::HEIGHT - 25, "the shot");
}

void q11(Play& r) {  // the bowl under the food in the prompt, then a shake
    auto bowl = r.image("FishBowl.png");
    auto under = r.at(348, bowl.y);
    r.p.drag(bowl.x, bowl.y, under.x, bowl.y, 300, "the bowl under the food");
    r.p.shake();
}

void q12(Play& r) {
    auto base = r.image("Siren_base.png");
    r.p.tap(base.x + 20, base.y + 20, "the siren");
}

void q13(Play& r) { r.p.tap(r.image("BusinessCardGreen.png")); }

void q14(Play& r) {  // the question mark that follows the N in the prompt
    r.p.wait(600);
    auto prompt = r.text("What follows the N?");
    auto mark = r.at(cx + 160, prompt.y);
    r.p.tap(mark.x, mark.y, "the prompt's question mark");
}

void q15(Play& r) {  // the arrow on the scene's left (the bus drives away to the left)
    auto arrows = r.d.findImage("CounterButton.png");
    if (arrows.size() != 2) throw Stuck{"two arrows expected"};
    r.p.tap(r.sceneX(arrows[0]) < r.sceneX(arrows[1]) ? arrows[0] : arrows[1], "the arrow to the left");
}

void q16(Play& r) {  // rub out the zeros, then blow 200 bubbles with the soap
    auto zeros = r.text(",000,000");
    r.p.down(zeros.x, zeros.y, "rub the zeros");
    for (int i = 0; i < 80 && r.d.findText("Blow 200 bubbles").empty(); ++i) r.p.move(zeros.x + (i % 2 ? -1 : 1), zeros.y);
    r.p.up(zeros.x, zeros.y);
    if (r.d.findText("Blow 200 bubbles").empty()) throw Stuck{"the zeros did not rub out"};
    auto soap = r.image("Soap_bar.png");
    r.p.down(soap.x, soap.y, "the soap, to and fro");
    for (int i = 0; i < 400 && r.question() == 16; ++i) r.p.move(soap.x + (i % 2 ? 0 : 30), soap.y);
    r.p.up(soap.x, soap.y);
}

void q17(Play& r) {  // watch, counting the gold stamps
    std::set<const eng::DisplayObject*> gold;
    r.waitFor(
        [&] {
            for (const auto& s : r.d.findImage("Stamp_gold.png")) gold.insert(s.object);
            return r.question() != 17;
        },
        9000, "the stamps to end");
    r.memory.goldStamps = static_cast<int>(gold.size());
}

void q18(Play& r) {  // the rewind button with the device upside down
    r.p.pose("upside-down");
    r.p.wait(50);
    auto button = r.at(cx - 107, cy + 15);
    r.p.tap(button.x, button.y, "the rewind button");
    r.p.pose("normal");
}

void q19(Play& r) {  // as many envelopes as there were gold stamps
    r.p.wait(600);
    auto arrows = r.d.findImage("CounterButton.png");
    if (arrows.size() != 2) throw Stuck{"two counter buttons expected"};
    auto plus = r.sceneX(arrows[0]) > r.sceneX(arrows[1]) ? arrows[0] : arrows[1];
    for (int i = 0; i < r.memory.goldStamps; ++i) {
        r.p.tap(plus, "plus");
        r.p.wait(250);
    }
    r.p.tap(r.text("PRESS ME!"));
}

void q20(Play& r) {  // five hits on the glass box, wherever it bounces
    for (int hit = 0; hit < 5; ++hit) r.p.tap(r.image("GlassBox_box.png"));
}

void q21(Play& r) {  // descending: the three big arms, the run clock, the lives, zero
    r.p.wait(600);
    for (const char* arm : {"12,500,000", "350,000", "45,000"}) {
        r.p.tap(r.text(arm));
        r.p.wait(50);
    }
    r.p.tap(r.image("HUD_timeface.png"), "the run clock");
    r.p.wait(50);
    r.p.tap(r.image("HUD_livesheart.png"), "the lives");
    r.p.wait(50);
    r.p.tap(r.text("0.0000"));
}

void q22(Play& r) {  // don't fight the troll: touch nothing until it says so
    r.waitFor([&] { return r.textWhere([](const bw::SeenObject& s) { return s.text.find("Well done!") != std::string::npos; }).has_value(); },
              10000, "the laugh to end");
    r.p.tap(r.image("TrollFace.png"));
}

void q23(Play& r) {  // tap when the cards read 3 4 3
    r.waitFor([&] { return r.d.findImage("Cards_three.png").size() == 2; }, 3000, "3 4 3");
    r.p.tap(cx, 290, "anywhere");
}

void q24(Play& r) {  // watch the lights and remember the sequence
    const std::vector<std::string> names = {"ColouredCircles_red.png", "ColouredCircles_yellow.png",
                                            "ColouredCircles_blue.png"};
    std::string lit;
    int frames = 0;
    r.memory.lights.clear();
    r.memory.saw24 = true;
    auto endRun = [&] {
        if (!lit.empty())
            for (int k = static_cast<int>(std::lround(frames / 60.0)); k > 0; --k) r.memory.lights.push_back(lit);
    };
    r.waitFor(
        [&] {
            std::string now;
            for (const auto& n : names)
                if (auto o = r.d.imageAt(n); o && tintOf(*o) > 0.99f) now = n;
            if (now != lit) {
                endRun();  // a light stays on for a second a step, so a long run is a repeat
                lit = now;
                frames = 0;
            }
            ++frames;
            return r.question() != 24;
        },
        11000, "the lights to end");
}

void q25(Play& r) {  // the twelfth button, whatever it shows
    auto twelfth = r.at(cx + 186, cy - 9);
    r.p.tap(twelfth.x, twelfth.y, "the twelfth button");
}

void q26(Play& r) {  // the 1 written in the sum
    r.p.wait(600);
    auto one = r.at(cx - 40, bw::questionTitlePosition + 10);
    r.p.tap(one.x, one.y, "the term 1 of the sum");
}

void q27(Play& r) {
    for (int punch = 0; punch < 3; ++punch) {
        r.p.shake();
        r.p.wait(200);
    }
}

void q28(Play& r) {  // catch every paper ball before it lands, the lowest first
    r.waitFor(
        [&] {
            if (r.question() != 28) return true;
            auto balls = r.d.findImage("CrumpledPaper.png");
            if (!balls.empty()) {
                auto lowest = *std::max_element(balls.begin(), balls.end(),
                                                [](const auto& a, const auto& b) { return a.y < b.y; });
                r.p.tap(lowest);
            }
            return false;
        },
        12000, "the floor to stay clean");
}

void q29(Play& r) {  // hold a finger down and keep it away from the creature for five turns
    const std::vector<std::pair<double, double>> spots = {{40, 70}, {440, 70}, {40, 290}, {440, 290}};
    auto farthest = [&](const bw::SeenObject& c) {
        auto best = spots[0];
        for (const auto& s : spots)
            if (dist(s.first, s.second, c.x, c.y) > dist(best.first, best.second, c.x, c.y)) best = s;
        return best;
    };
    std::pair<double, double> finger{40, cy};
    r.p.down(finger.first, finger.second, "hold");
    r.waitFor(
        [&] {
            if (r.question() != 29) return true;
            auto c = r.image("SpikeEnemyNew.png");
            if (dist(c.x, c.y, finger.first, finger.second) < 160) {
                finger = farthest(c);
                r.p.move(finger.first, finger.second);
            }
            return false;
        },
        9000, "five turns");
    r.p.up(finger.first, finger.second);
}

void q30(Play& r) {
    r.p.tap(r.image("SecretsBook.png"), "open the book");
    r.p.wait(200);
    r.p.tap(r.image("SecretsBookOpen.png"), "look inside");
}

void q31(Play& r) {  // the run clock of the HUD
    auto clock = r.at(bw::minVisibleX + 30, bw::minVisibleY + 30);
    r.p.tap(clock.x, clock.y, "the run clock");
}

void q32(Play& r) {  // rub away the bars, then the ghost
    r.p.rub("Cage_bars.png", 2500);
    r.p.wait(300);
    r.p.rub("Ghost.png", 2500);
}

void q33(Play& r) {  // every month has 28 days
    auto tiles = r.d.findImage("Calendar.png");
    if (tiles.size() != 12) throw Stuck{"twelve months expected"};
    for (const auto& t : tiles) r.p.tap(t);
}

void q34(Play& r) {
    r.p.tap(r.image("TextFieldBackground.png"), "the field");
    r.p.type("the secret word");
    r.p.key("Return");
}

void q35(Play& r) {  // what the robot said in question 7
    std::string said;
    for (const auto& w : r.memory.robotSaid) said += (said.empty() ? "" : " ") + w;
    r.p.wait(600);
    r.p.tap(r.text(said));
}

void q36(Play& r) {
    r.p.wait(600);
    r.p.tap(r.text("Beating every Brainwarp"));
}

void q37(Play& r) {  // take the crown from the centre of the black hole, then wait out the fuse
    auto prompt = r.textWhere([](const bw::SeenObject& s) { return s.text.rfind("This is the hardest", 0) == 0; });
    if (!prompt) throw Stuck{"no long prompt"};
    auto spot = r.at(cx, prompt->y + prompt->h / 2 - 8);
    r.p.tap(spot.x, spot.y, "the centre of the black hole");
    r.p.expect("setting GotCrown 1");
}

void q38(Play& r) {
    r.p.wait(600);
    r.p.tap(r.text("+1 life"));
}

void q39(Play& r) {
    auto heli = r.image("Helicopter1.png");
    for (int i = 0; i < 25; ++i) r.p.tap(heli.x, heli.y, i == 0 ? "the helicopter" : "");
}

void q40(Play& r) {  // the lights of question 24, by colour
    std::vector<std::string> lights = r.memory.lights;
    if (!r.memory.saw24) {
        // A build without question 24: nothing was blinked, so the player goes by what it would have shown.
        using bw::links::Light;
        for (Light l : bw::links::lightSequence)
            lights.push_back(l == Light::Red      ? "ColouredCircles_red.png"
                             : l == Light::Yellow ? "ColouredCircles_yellow.png"
                                                  : "ColouredCircles_blue.png");
    }
    if (lights.size() != bw::links::lightSequence.size()) throw Stuck{"question 24 blinked " + std::to_string(lights.size()) + " steps"};
    for (const auto& light : lights) r.p.tap(r.image(light));
}

void q41(Play& r) {  // the room goes dark face down; then the bat comes out
    r.p.pose("face-down");
    r.waitFor([&] { return r.d.imageAt("Bat.png") && r.d.imageAt("Bat.png")->alpha > 0.99; }, 1000, "the bat");
    r.p.tap(r.image("Bat.png"));
    r.p.pose("normal");
}

void q42(Play& r) {  // one press for each m of the hum, then hands off
    auto prompt = r.textWhere([](const bw::SeenObject& s) { return std::regex_match(s.text, std::regex("Hm+\\.\\.\\.")); });
    if (!prompt) throw Stuck{"no hum"};
    auto button = r.image("DeadlyButton.png");
    for (char c : prompt->text)
        if (c == 'm') {
            r.p.tap(button);
            r.p.wait(100);
        }
}

void q43(Play& r) {
    r.p.wait(600);
    r.p.tap(r.text("150"));
}

void q44(Play& r) {  // shoot the targets that do not spin
    std::set<const eng::DisplayObject*> shot;
    r.waitFor(
        [&] {
            if (r.question() != 44) return true;
            for (const auto& t : r.d.findImage("Target.png"))
                if (!shot.count(t.object) && std::abs(t.rotation) < 0.5 && t.alpha > 0.99 &&
                    t.x > bw::minVisibleX + 30 && t.x < bw::maxVisibleX - 30) {
                    shot.insert(t.object);
                    r.p.tap(t, "a target that does not spin");
                    break;
                }
            return false;
        },
        15000, "three odd targets");
}

void q45(Play& r) {  // the enemy's lower-left square, twice
    auto square = r.at(cx - 58, cy + 56);
    r.p.tap(square.x, square.y, "the lower-left square");
    r.p.tap(square.x, square.y, "and again");
}

void q46(Play& r) {  // up, then stop while 8 shows
    auto shownAt = r.at(cx, cy - 82);
    auto floor = [&] {
        auto t = r.textWhere([&](const bw::SeenObject& s) { return dist(s.x, s.y, shownAt.x, shownAt.y) < 2; });
        return t ? t->text : std::string();
    };
    auto up = r.at(cx + 83, cy - 38), stop = r.at(cx + 83, cy + 10);
    r.p.tap(up.x, up.y, "up");
    r.waitFor([&] { return floor() == "8"; }, 3000, "floor 8");
    r.p.tap(stop.x, stop.y, "stop");
}

void q47(Play& r) {  // drag the bomb off the button, then press it
    auto bomb = r.image("Bomb_bomb.png");
    r.p.drag(bomb.x, bomb.y, bomb.x - 150, bomb.y + 60, 300, "the bomb aside");
    r.p.tap(r.image("ContinueArrow.png"), "the button under the bomb");
}

void q48(Play& r) {  // poke each creature while its eyes are shut
    std::set<const eng::DisplayObject*> poked;
    r.waitFor(
        [&] {
            if (r.question() != 48) return true;
            for (const auto& c : r.d.findImage("Creature_eyesclosed.png"))
                if (!poked.count(c.object->parent())) {
                    poked.insert(c.object->parent());
                    r.p.tap(c, "shut eyes");
                    break;
                }
            return false;
        },
        6000, "three pokes");
}

void q49(Play& r) {  // pull the background down, let go, tap the green light
    auto bare = r.at(30, 100);
    r.p.drag(bare.x, bare.y, bare.x, bare.y + 170, 200, "pull the background down");
    r.p.tap(r.image("TrafficLight_green.png"));
}

void q50(Play& r) {  // dial the office number of question 13's card
    const std::string keys = "123456789*0#";
    for (char digit : bw::links::officeNumber) {
        auto i = static_cast<double>(keys.find(digit));
        auto key = r.at(cx - 52 + 35 / 2.0 + 42 * std::fmod(i, 3), cy - 8 + 22 / 2.0 + 26 * std::floor(i / 3));
        r.p.tap(key.x, key.y, std::string("key ") + digit);
    }
}

struct Solver {
    void (*solve)(Play&) = nullptr;
    int livesGiven = 0;
};
// Indexed by question number.
const Solver kSolvers[bw::QuestionManager::kRunLength + 1] = {
    {},      {q1},  {q2},  {q3},  {q4},  {q5},  {q6},  {q7},  {q8},  {q9},  {q10}, {q11}, {q12},
    {q13},   {q14}, {q15}, {q16}, {q17}, {q18}, {q19}, {q20, 1}, {q21}, {q22}, {q23}, {q24}, {q25},
    {q26},   {q27}, {q28}, {q29}, {q30}, {q31}, {q32}, {q33}, {q34}, {q35}, {q36}, {q37}, {q38, 1},
    {q39},   {q40}, {q41}, {q42}, {q43}, {q44}, {q45}, {q46}, {q47}, {q48}, {q49}, {q50},
};

std::string modeName(bool mirror) { return mirror ? "mirror" : "normal"; }

// The medal a finished run is given: M in a mirror run, else the first rank whose time holds.
std::string medalFor(int seconds, bool mirror) {
    if (mirror) return "RankM";
    for (const char* rank : {"RankS", "RankA", "RankB", "RankC", "RankD"})
        if (seconds <= bw::medalmanager.seconds(rank)) return rank;
    return "RankZ";
}

class WholeRun : public GameTest, public ::testing::WithParamInterface<bool> {
protected:
    WholeRun() { autoStart = false; }

    void tapText(const std::string& label) {
        auto seen = d.findText(label);
        if (seen.empty()) throw Stuck{"no \"" + label + "\" on the screen"};
        player.tap(seen[0].x, seen[0].y, "\"" + label + "\"");
    }

    // From the first screen to the end of the run.
    void play(bool mirror) {
        Play run{d, player, {}};
        player.note("The whole run in " + modeName(mirror) + " mode, as a player plays it: from the sounds screen");
        player.note("through every question to the end of the run. Recorded from the solvers of");
        player.note("tests/whole_run_test.cpp. Run with --seed " + std::to_string(kSeed) + ".");
        player.blank();
        player.wait(600);  // the sliders come in
        player.expect("scene soundsscreen");
        tapText("Off");
        player.wait(400);
        player.expect("scene menu");
        tapText("Play!");
        player.wait(400);
        player.expect("scene pregame");
        tapText(mirror ? " Mirror" : " Normal");

        int lives = 10;
        for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
            const std::string scene = bw::QuestionManager::sceneName(n);
            if (!bw::switcher.has(scene)) {
                skipped.push_back(n);
                continue;  // not in this build: the run passes over it
            }
            stage = "question " + std::to_string(n);
            if (!player.waitUntil([&] { return !bw::switcher.inProgress(); }, 1000)) throw Stuck{"the switch never ends"};
            player.blank();
            player.note("Question " + std::to_string(n));
            // On this question with every life so far, no overlay, the stage as the mode wants it.
            player.expect("scene " + scene);
            player.expect("question " + std::to_string(n));
            player.expect("lives " + std::to_string(lives));
            player.expect("overlay none");
            if (bw::stageMirrored() != mirror) throw Stuck{"the stage is not as the mode wants it"};
            if (!kSolvers[n].solve) throw Stuck{"no solver"};
            kSolvers[n].solve(run);
            lives += kSolvers[n].livesGiven;
            // The run moves on by itself from the last action.
            player.waitUntil([&] { return bw::switcher.currentName() != scene && !bw::switcher.inProgress(); }, 12000);
            if (bw::switcher.currentName() == scene) throw Stuck{"still on " + scene + " with " + std::to_string(bw::getLives()) + " lives, overlay " + d.overlay()};
            ++played;
        }

        stage = "the end";
        player.blank();
        player.note("The end of the run: the medal and the best time are stored");
        player.wait(200);
        player.expect("scene gamecomplete");
        player.expect("lives " + std::to_string(lives));
        const int t = bw::gametracker.getTime();
        endTime = t;
        player.expect("time " + std::to_string(t));
        const std::string medal = medalFor(t, mirror);
        player.expect("setting " + medal + " 1");
        for (const char* other : {"RankS", "RankA", "RankB", "RankC", "RankD", "RankZ", "RankM"})
            if (medal != other) player.expect(std::string("setting ") + other + " -");
        player.expect("setting BestTime " + std::to_string(t));
        player.expect(mirror ? "setting BestTimeMirror " + std::to_string(t) : "setting BestTimeMirror -");
        if (!d.imageAt("Certificate" + medal.substr(4) + ".png")) throw Stuck{"the report card shows no " + medal};
        if (bw::stageMirrored()) throw Stuck{"the result screen is mirrored"};
    }

    void saveRecording(bool mirror) {
        std::string name = "whole_run_" + modeName(mirror) + ".txt";
        std::ofstream(freshDir("recording") + "/" + name) << player.script();
        if (std::getenv("BW_RECORD_SCRIPTS")) std::ofstream(std::string(BW_SCRIPTS_DIR) + "/" + name) << player.script();
    }

    Player player{d};
    std::string stage = "the first screens";
    std::vector<int> skipped;
    int played = 0;
    int endTime = 0;
};

TEST_P(WholeRun, EveryQuestionFromTheSoundsScreenToTheEnd) {
    const bool mirror = GetParam();
    bw::AppOptions opts;
    opts.seed = kSeed;
    startGame(opts);
    try {
        play(mirror);
    } catch (const Stuck& s) {
        ADD_FAILURE() << modeName(mirror) << " run, at " << stage << ": " << s.what;
    }
    saveRecording(mirror);
    EXPECT_EQ(played + static_cast<int>(skipped.size()), bw::QuestionManager::kRunLength);
    if (!skipped.empty()) {
        std::string list;
        for (int n : skipped) list += " " + std::to_string(n);
        std::printf("[ whole run ] questions not in this build, passed over:%s\n", list.c_str());
    }
    std::printf("[ whole run ] %s run: %d questions in %d seconds of game time\n", modeName(mirror).c_str(), played,
                endTime);
}

INSTANTIATE_TEST_SUITE_P(NormalAndMirror, WholeRun, ::testing::Bool(),
                         [](const auto& info) { return modeName(info.param); });

// The committed recordings, replayed by the game binary with the seed their header names.
TEST(WholeRunScripts, TheGameBinaryPlaysEachRecordedRunToTheEnd) {
    // The recordings play all fifty questions; a build that still lacks some cannot replay them.
    std::string missing;
    for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n)
        if (!bw::sceneRegistry().count(bw::QuestionManager::sceneName(n))) missing += " " + std::to_string(n);
    if (!missing.empty()) GTEST_SKIP() << "questions not in this build:" << missing;
    for (const char* mode : {"normal", "mirror"}) {
        SCOPED_TRACE(mode);
        std::string path = std::string(BW_SCRIPTS_DIR) + "/whole_run_" + mode + ".txt";
        std::ifstream f(path);
        ASSERT_TRUE(f) << path;
        std::string body((std::istreambuf_iterator<char>(f)), {});
        std::smatch seed;
        ASSERT_TRUE(std::regex_search(body, seed, std::regex("--seed (\\d+)"))) << "the header names no seed";
        std::string dir = freshDir(std::string("replay-") + mode);
        std::string cmd = std::string(BW_BINARY) + " --script " + path + " --seed " + seed[1].str() + " --data-dir " +
                          dir + " --temp-dir " + dir + " --state " + dir + "/state.json 2>" + dir + "/stderr.txt >/dev/null";
        int rc = std::system(cmd.c_str());
        std::ifstream errFile(dir + "/stderr.txt");
        std::string err((std::istreambuf_iterator<char>(errFile)), {});
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 0) << err;
        std::ifstream stateFile(dir + "/state.json");
        std::string state((std::istreambuf_iterator<char>(stateFile)), {});
        EXPECT_NE(state.find("\"scene\": \"gamecomplete\""), std::string::npos) << "the replay ends elsewhere";
    }
}

}  // namespace
