// The layout rules that can be read from what is drawn, over every scene, on the three screen shapes
// and on the desktop and Android: no text of a scene touches the HUD's clock or Help button, labels lie
// on their buttons and arms with no word broken, titles stand clear of the report card, and the answer
// sheet's lines never lie over each other and stand clear of its back control. The clock's seconds
// stay in its dial at any count, and so does the run's delta against the best run. On a notched phone
// (19.5:9 with the insets of a notch, rounded corners and a home indicator) as on every shape, the HUD and every button and answer arm lie inside
// the safe area and the visible screen, and the backdrop still fills the whole screen.
// With BW_SHOTS=DIR set, every scene is also saved as DIR/SHAPE-PLATFORM/NAME.png to look at.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "Harness.h"
#include "app/Replays.h"
#include "app/Watch.h"
#include "engine/display/Image.h"
#include "engine/display/TextFit.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Helper.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

struct Layout {
    int w, h;
    const char* shape;
    const char* platform;
    eng::Insets insets{};  // device pixels
    double pointPixels = 1;
};

// A drawn object's box in the scene's content units (every scene here stands unmirrored at the origin).
eng::Bounds boxIn(const eng::DisplayObject& o, const eng::DisplayObject* upTo, const eng::Bounds& local) {
    eng::Affine m = o.localTransform();
    for (const eng::DisplayObject* p = o.parent(); p && p != upTo; p = p->parent()) m = p->localTransform() * m;
    eng::Bounds b;
    for (auto [x, y] : {std::pair{local.x0, local.y0}, {local.x1, local.y0}, {local.x0, local.y1}, {local.x1, local.y1}}) {
        auto pt = m.apply(x, y);
        b.add(pt.x, pt.y);
    }
    return b;
}
eng::Bounds ownBox(const eng::DisplayObject& o) {
    eng::Bounds b;
    b.add(0, 0);
    b.add(o.width(), o.height());
    return b;
}
eng::Bounds textBox(const eng::Text& t, const eng::DisplayObject* upTo) { return boxIn(t, upTo, eng::drawnBounds(t)); }

bool overlap(const eng::Bounds& a, const eng::Bounds& b, double slack = 0) {
    return a.x0 < b.x1 - slack && b.x0 < a.x1 - slack && a.y0 < b.y1 - slack && b.y0 < a.y1 - slack;
}
// At least `margin` apart, side by side or one above the other.
bool apart(const eng::Bounds& a, const eng::Bounds& b, double margin) {
    return a.x1 + margin <= b.x0 || b.x1 + margin <= a.x0 || a.y1 + margin <= b.y0 || b.y1 + margin <= a.y0;
}
bool inside(const eng::Bounds& in, const eng::Bounds& out, double slack = 0.5) {
    return in.x0 >= out.x0 - slack && in.x1 <= out.x1 + slack && in.y0 >= out.y0 - slack && in.y1 <= out.y1 + slack;
}
std::string str(const eng::Bounds& b) {
    std::ostringstream o;
    o << "[" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
    return o.str();
}

bool shown(const eng::DisplayObject& o) {
    double a = 1;
    for (const eng::DisplayObject* p = &o; p; p = p->parent()) {
        if (!p->isVisible || p->removed()) return false;
        a *= p->alpha;
    }
    return a > 0.01;
}
bool within(const eng::DisplayObject& o, const eng::DisplayObject* g) {
    for (const eng::DisplayObject* p = &o; p; p = p->parent())
        if (p == g) return true;
    return false;
}

template <class F>
void walk(const eng::DisplayObject& o, F&& f) {
    f(o);
    if (o.kind() != eng::DisplayObject::Kind::Group) return;
    const auto& g = static_cast<const eng::Group&>(o);
    for (size_t i = 0; i < g.numChildren(); ++i) walk(*g.child(i), f);
}

class Layouts : public GameTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        autoStart = false;
        GameTest::SetUp();
        bw::AppOptions opts;
        opts.platform = GetParam().platform;
        insets = GetParam().insets;
        pointPixels = GetParam().pointPixels;
        startGame(opts, GetParam().w, GetParam().h);
        if (const char* dir = std::getenv("BW_SHOTS")) {
            shots = std::string(dir) + "/" + GetParam().shape + "-" + GetParam().platform;
            std::filesystem::create_directories(shots);
        }
    }
    void visit(const std::string& scene) {
        showScene(scene);
        d.wait(700);  // arms and buttons have slid in; question 37 has not moved on yet
    }
    const eng::DisplayObject* sceneGroup() const {
        // The scene's group is the HUD's parent: every scene takes the HUD into its own group.
        return bw::HUD ? bw::HUD->parent() : nullptr;
    }
    void leave() {
        if (d.overlay() == "continue") useContinue(d);
    }

    // Rules over the drawn objects of the scene on screen.
    void checkScene(const std::string& name) {
        const eng::DisplayObject* scene = sceneGroup();
        ASSERT_NE(scene, nullptr) << name;
        bool hudShown = !d.findImage("HUD_timeface.png").empty();
        bool android = std::string(GetParam().platform) == "android";
        std::optional<eng::Bounds> card;
        std::vector<std::pair<std::string, eng::Bounds>> texts;
        walk(*scene, [&](const eng::DisplayObject& o) {
            if (!shown(o)) return;
            if (o.kind() == eng::DisplayObject::Kind::Image &&
                static_cast<const eng::Image&>(o).file() == "ReportCard.png")
                card = boxIn(o, scene, ownBox(o));
            if (o.kind() == eng::DisplayObject::Kind::Text && !within(o, bw::HUD.get())) {
                const auto& t = static_cast<const eng::Text&>(o);
                if (t.text().empty()) return;
                auto box = textBox(t, scene);
                texts.push_back({t.text(), box});
                if (hudShown) checkClearOfTheHud(name, t.text(), box, android);
            }
            if (o.kind() == eng::DisplayObject::Kind::Group) checkButton(name, o);
        });
        checkSafeArea(name, *scene, hudShown, android);
        if (card) checkOffTheCardsFrame(name, *card, texts);
        if (name == "Question33") checkCalendarPages(*scene);
        if (name == "answersscreen") checkAnswerSheet(*scene, texts);
    }

    // A scene's text touches neither the HUD's clock nor (but on Android, which has none) its Help button.
    void checkClearOfTheHud(const std::string& name, const std::string& text, const eng::Bounds& box, bool android) {
        auto clock = bw::hudClockBounds(), help = bw::hudHelpBounds();
        EXPECT_FALSE(overlap(box, clock)) << name << ": \"" << text << "\" " << str(box)
                                          << " touches the clock " << str(clock);
        if (!android)
            EXPECT_FALSE(overlap(box, help)) << name << ": \"" << text << "\" " << str(box)
                                             << " touches the Help button " << str(help);
    }

    // No text lies on the card's top frame (between the picture's edge and the paper, 13 of its 257
    // units): a title stands above it or on the paper.
    void checkOffTheCardsFrame(const std::string& name, const eng::Bounds& card,
                               const std::vector<std::pair<std::string, eng::Bounds>>& texts) {
        double unit = card.height() / 257;
        eng::Bounds frame{card.x0 + 20 * unit, card.y0 + 3 * unit, card.x1 - 20 * unit, card.y0 + 13 * unit, false};
        for (auto& [text, box] : texts)
            EXPECT_FALSE(overlap(box, frame, 1)) << name << ": \"" << text << "\" " << str(box)
                                                 << " lies on the card's frame " << str(frame);
    }

    // Each month's name is written on its calendar page.
    void checkCalendarPages(const eng::DisplayObject& scene) {
        int pages = 0;
        walk(scene, [&](const eng::DisplayObject& o) {
            if (o.kind() != eng::DisplayObject::Kind::Group) return;
            const auto& tile = static_cast<const eng::Group&>(o);
            const eng::Image* page = nullptr;
            for (const auto& c : tile.children())
                if (c->kind() == eng::DisplayObject::Kind::Image &&
                    static_cast<const eng::Image&>(*c).file() == "Calendar.png")
                    page = static_cast<const eng::Image*>(c.get());
            if (!page) return;
            ++pages;
            auto pageBox = boxIn(*page, &tile, ownBox(*page));
            // The dark header band runs from 5 to 63 of the page's 68.
            double band = pageBox.width() * 5 / 68;
            pageBox.x0 += band;
            pageBox.x1 -= band;
            for (const auto& c : tile.children())
                if (c->kind() == eng::DisplayObject::Kind::Text) {
                    auto box = textBox(static_cast<const eng::Text&>(*c), &tile);
                    EXPECT_TRUE(inside(box, pageBox, 0)) << static_cast<const eng::Text&>(*c).text() << " "
                                                         << str(box) << " off its page " << str(pageBox);
                }
        });
        EXPECT_EQ(pages, 12);
    }

    // The answer sheet's lines never lie over each other, and the back control stands clear of the page
    // as it opens: of every line and watch control.
    void checkAnswerSheet(const eng::DisplayObject& scene, const std::vector<std::pair<std::string, eng::Bounds>>& texts) {
        ASSERT_GE(texts.size(), 50u);
        const eng::ImageButton* back = nullptr;
        std::vector<std::pair<std::string, eng::Bounds>> page = texts;
        walk(scene, [&](const eng::DisplayObject& o) {
            if (o.name == "answersback") back = dynamic_cast<const eng::ImageButton*>(&o);
            if (shown(o) && o.kind() == eng::DisplayObject::Kind::Image &&
                static_cast<const eng::Image&>(o).file() == "WatchButton.png")
                page.push_back({o.name, boxIn(o, &scene, ownBox(o))});
        });
        ASSERT_TRUE(back && back->normalImage());
        auto backBox = boxIn(*back->normalImage(), &scene, ownBox(*back->normalImage()));
        for (auto& [what, box] : page)
            EXPECT_TRUE(apart(box, backBox, 6)) << "answer sheet: \"" << what.substr(0, 40) << "\" " << str(box)
                                                << " is within 6 units of the back control " << str(backBox);
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(overlap(texts[i].second, texts[j].second, 0.5))
                    << "answer sheet: " << str(texts[i].second) << " and " << str(texts[j].second)
                    << " overlap:\n" << texts[i].first.substr(0, 60) << "\n" << texts[j].first.substr(0, 60);
    }

    // The HUD and the controls by the edges (every button's picture, every answer arm's face once it
    // has slid in) lie inside the safe area, which lies inside the visible screen; the backdrop covers
    // the whole visible screen.
    void checkSafeArea(const std::string& name, const eng::DisplayObject& scene, bool hudShown, bool android) {
        eng::Bounds safe{bw::layout().minSafeX, bw::layout().minSafeY, bw::layout().maxSafeX, bw::layout().maxSafeY, false};
        eng::Bounds visible{bw::layout().minVisibleX, bw::layout().minVisibleY, bw::layout().maxVisibleX, bw::layout().maxVisibleY, false};
        ASSERT_TRUE(inside(safe, visible, 0)) << str(safe) << " " << str(visible);
        // A button's picture has a clear margin of two units about its drawn shape.
        auto mustBeSafe = [&](const std::string& what, const eng::Bounds& box) {
            EXPECT_TRUE(inside(box, safe, 2.5)) << name << ": " << what << " " << str(box) << " is outside the safe area "
                                           << str(safe);
        };
        if (hudShown) {
            mustBeSafe("the clock", bw::hudClockBounds());
            if (!android) mustBeSafe("the Help button", bw::hudHelpBounds());
            for (const auto& o : d.findImage("HUD_livesheart.png"))
                mustBeSafe("the lives", eng::Bounds{o.x - o.w / 2, o.y - o.h / 2, o.x + o.w / 2, o.y + o.h / 2, false});
        }
        walk(scene, [&](const eng::DisplayObject& o) {
            if (!shown(o)) return;
            if (o.kind() == eng::DisplayObject::Kind::Image && static_cast<const eng::Image&>(o).file() == bw::layout().backgroundName &&
                o.parent() == &scene) {
                auto box = boxIn(o, &scene, ownBox(o));
                EXPECT_TRUE(inside(visible, box, 0)) << name << ": the backdrop " << str(box)
                                                     << " leaves some of the screen " << str(visible) << " bare";
            }
            if (auto* arm = dynamic_cast<const bw::Slider*>(&o)) {
                if (!arm->btn || !arm->btn->normalImage()) return;
                auto pic = boxIn(*arm->btn->normalImage(), &scene, ownBox(*arm->btn->normalImage()));
                eng::Bounds face = pic;
                if (arm->side() == bw::Slider::Side::Left)
                    face.x0 = pic.x1 - pic.width() * 186 / 272;
                else
                    face.x1 = pic.x0 + pic.width() * 186 / 272;
                mustBeSafe("the arm \"" + (arm->label ? arm->label->text() : std::string()) + "\"", face);
                return;
            }
            if (auto* b = dynamic_cast<const eng::ImageButton*>(&o);
                b && b->normalImage() && !within(o, bw::HUD.get()) && !dynamic_cast<const bw::Slider*>(o.parent()))
                mustBeSafe("the button \"" + (b->label() ? b->label()->text() : b->name) + "\"",
                           boxIn(*b->normalImage(), &scene, ownBox(*b->normalImage())));
            if (o.name == "demoBack") mustBeSafe(o.name, boxIn(o, &scene, ownBox(o)));
        });
    }

    // A button's label lies on its picture; an answer arm's label on the arm's face; no word broken.
    void checkButton(const std::string& name, const eng::DisplayObject& o) {
        if (auto* arm = dynamic_cast<const bw::Slider*>(&o)) {
            if (!arm->label || !arm->btn) return;
            auto label = textBox(*arm->label, arm);
            auto pic = boxIn(*arm->btn->normalImage(), arm, ownBox(*arm->btn->normalImage()));
            // The face is the part of the arm towards the screen's middle: the outer 186 of its 272.
            eng::Bounds face = pic;
            if (arm->side() == bw::Slider::Side::Left)
                face.x0 = pic.x1 - pic.width() * 186 / 272;
            else
                face.x1 = pic.x0 + pic.width() * 186 / 272;
            EXPECT_TRUE(inside(label, face)) << name << ": arm label \"" << arm->label->text() << "\" " << str(label)
                                             << " is off the arm's face " << str(face);
            EXPECT_TRUE(eng::keepsWordsWhole(*arm->label)) << name << ": \"" << arm->label->text() << "\" breaks a word";
            return;
        }
        auto* b = dynamic_cast<const eng::ImageButton*>(&o);
        if (!b || !b->label() || b->label()->text().empty() || !b->normalImage()) return;
        auto label = textBox(*b->label(), b);
        auto pic = boxIn(*b->normalImage(), b, ownBox(*b->normalImage()));
        EXPECT_TRUE(inside(label, pic)) << name << ": label \"" << b->label()->text() << "\" " << str(label)
                                        << " is off its button " << str(pic);
        EXPECT_TRUE(eng::keepsWordsWhole(*b->label())) << name << ": \"" << b->label()->text() << "\" breaks a word";
    }

    std::string shots;
};

}  // namespace

TEST_P(Layouts, EveryScene) {
    std::vector<std::string> names;
    for (auto& [name, f] : bw::sceneRegistry()) names.push_back(name);
    ASSERT_GE(names.size(), 60u);
    bw::gametracker.setMirrorMode(false);
    for (const auto& name : names) {
        visit(name);
        ASSERT_EQ(d.scene(), name);
        checkScene(name);
        if (!shots.empty()) engine->capture(shots + "/" + name + ".png");
        leave();
    }
}

// The run's delta against the best run, shown in the clock's dial for a second after each question,
// lies inside the dial (as the seconds do) at its widest, so it is over nothing the clock is not: no
// text or control of any question touches it, nor the Help button, on every shape.
TEST_P(Layouts, TheLiveDeltaLiesInTheDialOverNoQuestionAndNotOverTheHelpButton) {
    bw::gametracker.setMirrorMode(false);
    auto onHud = [&](const std::string& text) {
        size_t n = 0;
        for (const auto& o : d.findText(text)) n += within(*o.object, bw::HUD.get());
        return n;
    };
    for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
        const std::string name = bw::QuestionManager::sceneName(n);
        visit(name);
        ASSERT_EQ(d.scene(), name);
        const eng::DisplayObject* scene = sceneGroup();
        for (long long tenths : {-12LL, 8LL, -99999LL}) {
            bw::hudShowDelta(tenths);
            const std::string shownText = tenths == -12 ? "-1.2" : tenths == 8 ? "+0.8" : "-9999.9";
            ASSERT_EQ(onHud(shownText), 1u) << name << " " << shownText;
            EXPECT_EQ(onHud(std::to_string(bw::getTime())), 0u) << name << ": the delta stands in for the seconds";
            auto delta = bw::hudDeltaBounds(), face = bw::hudClockBounds();
            const double cx = (face.x0 + face.x1) / 2, cy = (face.y0 + face.y1) / 2, r = face.width() * 0.74 / 2;
            for (auto [x, y] : {std::pair{delta.x0, delta.y0}, {delta.x1, delta.y0}, {delta.x0, delta.y1}, {delta.x1, delta.y1}})
                EXPECT_LE(std::hypot(x - cx, y - cy), r + 0.01) << name << ": " << shownText << " " << str(delta) << " leaves the dial";
            EXPECT_FALSE(overlap(delta, bw::hudHelpBounds())) << name;
            walk(*scene, [&](const eng::DisplayObject& o) {
                if (!shown(o) || within(o, bw::HUD.get())) return;
                if (o.kind() == eng::DisplayObject::Kind::Text) {
                    auto box = textBox(static_cast<const eng::Text&>(o), scene);
                    EXPECT_FALSE(overlap(delta, box)) << name << ": the delta lies over \""
                                                      << static_cast<const eng::Text&>(o).text() << "\" " << str(box);
                }
                if (auto* b = dynamic_cast<const eng::ImageButton*>(&o); b && b->normalImage()) {
                    auto box = boxIn(*b->normalImage(), scene, ownBox(*b->normalImage()));
                    EXPECT_FALSE(overlap(delta, box)) << name << ": the delta lies over the button " << b->name << " " << str(box);
                }
            });
        }
        d.wait(1100);
        EXPECT_EQ(onHud("-9999.9"), 0u) << name << ": the delta is gone after a second";
        EXPECT_EQ(onHud(std::to_string(bw::getTime())), 1u) << name << ": and the seconds are back";
        if (!shots.empty() && n == 2) {
            bw::hudShowDelta(-12);
            engine->capture(shots + "/live-delta-" + name + ".png");
        }
        leave();
    }
}

// A replay watched (app/Watch.h): its controls (the back arrow, the speed, Skip) and its strip of the
// fifty questions lie in the safe area, clear of each other, of the clock and of the lives; the strip
// lies under no text or button of any question. With BW_SHOTS, the watch at 2x is saved.
TEST_P(Layouts, TheWatchsControlsAndItsStripStandClearOfEachOtherTheHudAndEveryQuestion) {
    // The strip's place, over every question of a run.
    bw::gametracker.setMirrorMode(false);
    const eng::Bounds strip = bw::watchProgressBounds();
    for (int n = 1; n <= bw::QuestionManager::kRunLength; ++n) {
        const std::string name = bw::QuestionManager::sceneName(n);
        visit(name);
        ASSERT_EQ(d.scene(), name);
        const eng::DisplayObject* scene = sceneGroup();
        walk(*scene, [&](const eng::DisplayObject& o) {
            if (!shown(o) || within(o, bw::HUD.get())) return;
            if (o.kind() == eng::DisplayObject::Kind::Text && !static_cast<const eng::Text&>(o).text().empty()) {
                auto box = textBox(static_cast<const eng::Text&>(o), scene);
                EXPECT_FALSE(overlap(strip, box)) << name << ": the watch's strip lies over \""
                                                  << static_cast<const eng::Text&>(o).text() << "\" " << str(box);
            }
            if (auto* b = dynamic_cast<const eng::ImageButton*>(&o); b && b->normalImage()) {
                auto box = boxIn(*b->normalImage(), scene, ownBox(*b->normalImage()));
                EXPECT_FALSE(overlap(strip, box, 2)) << name << ": the watch's strip lies over the button " << b->name << " "
                                                     << str(box);
            }
        });
        for (const auto& o : d.findImage("HUD_livesheart.png"))
            EXPECT_FALSE(overlap(strip, eng::Bounds{o.x - o.w / 2, o.y - o.h / 2, o.x + o.w / 2, o.y + o.h / 2, false}))
                << name << ": the strip lies over the lives";
        leave();
    }

    // The watch itself, of a session of this shape into its first question.
    recordSession = true;
    bw::AppOptions opts;
    opts.platform = GetParam().platform;
    startGame(opts, GetParam().w, GetParam().h);
    d.wait(600);
    for (const char* word : {"Off", "Play!", "*Normal"}) {
        auto found = d.findText(word[0] == '*' ? " Normal" : word);
        ASSERT_FALSE(found.empty()) << word;
        d.tap(found[0].x, found[0].y);
        d.wait(500);
    }
    d.wait(1500);
    auto replay = std::make_unique<eng::Replay>();
    std::string error;
    ASSERT_TRUE(replay->read(bw::sessionReplay(*engine), error)) << error;
    ASSERT_TRUE(bw::watchReplay(std::move(replay), {}));
    d.wait(1900);
    ASSERT_TRUE(bw::watching());
    ASSERT_EQ(d.scene(), "Question1");
    auto speed = seen("speedControl");
    ASSERT_TRUE(speed);
    d.tap(speed->x, speed->y);
    EXPECT_EQ(bw::watchSpeed(), 2);
    eng::Bounds safe{bw::layout().minSafeX, bw::layout().minSafeY, bw::layout().maxSafeX, bw::layout().maxSafeY, false};
    std::vector<std::pair<std::string, eng::Bounds>> controls;
    for (const char* name : {"watchBack", "speedControl", "watchSkip"}) {
        auto o = named(*engine->stage, name);
        ASSERT_TRUE(o && shown(*o)) << name;
        const auto& face = *static_cast<const eng::Group&>(*o).child(0);
        controls.push_back({name, boxIn(face, nullptr, ownBox(face))});
    }
    controls.push_back({"the strip", bw::watchProgressBounds()});
    for (size_t i = 0; i < controls.size(); ++i) {
        const auto& [what, box] = controls[i];
        EXPECT_TRUE(inside(box, safe, 2.5)) << what << " " << str(box) << " is outside the safe area " << str(safe);
        EXPECT_FALSE(overlap(box, bw::hudClockBounds())) << what << " " << str(box) << " is over the clock";
        for (const auto& o : d.findImage("HUD_livesheart.png"))
            EXPECT_FALSE(overlap(box, eng::Bounds{o.x - o.w / 2, o.y - o.h / 2, o.x + o.w / 2, o.y + o.h / 2, false}))
                << what << " is over the lives";
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(overlap(box, controls[j].second)) << what << " and " << controls[j].first << " overlap";
    }
    if (!shots.empty()) engine->capture(shots + "/watch-2x.png");
    bw::endWatch();
    d.wait(100);
    EXPECT_FALSE(bw::watching());
}

TEST_P(Layouts, TheClockShowsEveryCountOnItsFace) {
    jumpToQuestion(1);
    for (int seconds : {9, 99, 100, 999, 1000, 9999, 99999, 999999, bw::GameTracker::kLongestTime}) {
        bw::gametracker.updateTime(seconds - 1 - bw::gametracker.getTime());
        d.wait(1000);  // the run clock counts the next second and shows it
        ASSERT_EQ(bw::getTime(), seconds);
        auto face = bw::hudClockBounds();
        auto shown = d.findText(std::to_string(seconds));
        ASSERT_EQ(shown.size(), 1u) << seconds;
        auto box = textBox(*static_cast<const eng::Text*>(shown[0].object), bw::HUD.get());
        // Inside the face's inner dial (74 % of the face), corners and all: never on the rim.
        const double cx = (face.x0 + face.x1) / 2, cy = (face.y0 + face.y1) / 2, r = face.width() * 0.74 / 2;
        for (auto [x, y] : {std::pair{box.x0, box.y0}, {box.x1, box.y0}, {box.x0, box.y1}, {box.x1, box.y1}})
            EXPECT_LE(std::hypot(x - cx, y - cy), r + 0.01) << seconds << " " << str(box) << " face " << str(face);
        if (!shots.empty() && (seconds == 1000 || seconds == bw::GameTracker::kLongestTime))
            engine->capture(shots + "/clock-" + std::to_string(seconds) + ".png");
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Layouts,
                         ::testing::Values(Layout{480, 320, "3x2", "desktop"}, Layout{1136, 640, "16x9", "desktop"},
                                           Layout{1024, 768, "4x3", "desktop"}, Layout{480, 320, "3x2", "android"},
                                           Layout{1136, 640, "16x9", "android"}, Layout{1024, 768, "4x3", "android"},
                                           // A notched phone held sideways at 3 pixels a point: the notch's
                                           // side, the rounded corners' other side, the home indicator.
                                           Layout{2532, 1170, "19x9notch", "desktop", {141, 0, 141, 63}, 3},
                                           Layout{2532, 1170, "19x9notch", "android", {141, 0, 141, 63}, 3}),
                         [](const auto& info) { return std::string(info.param.shape) + "_" + info.param.platform; });

// The fitting itself, measured with the game's font.
TEST_F(GameTest, AFittedTextIsTheLargestSizeThatLiesInItsBoxWithNoWordBroken) {
    struct Case {
        const char* text;
        double maxSize, wrap;
        eng::FitBox box;
        bool shrinks;
    };
    const Case cases[] = {
        {"Short", 20, 0, {200, 40}, false},                        // fits as asked: kept
        {"A line far too long for its little box", 20, 0, {120, 0}, true},
        {"OPQRSTUVWXYZ", 30, 155, {155, 46}, true},                // one word wider than the wrap
        {"Two short lines of words here", 24, 150, {150, 30}, true},  // too tall at 24 on three lines
        {"1000", 24, 0, {38, 30}, true},                           // the clock's face
    };
    for (const auto& c : cases) {
        double s = eng::fittedSize(c.text, bw::layout().font, c.maxSize, 6, c.wrap, c.box);
        EXPECT_EQ(s < c.maxSize, c.shrinks) << c.text;
        eng::Text t(c.text, bw::layout().font, s, c.wrap);
        auto ink = eng::drawnBounds(t);
        EXPECT_LE(ink.width(), c.box.w + 1e-6) << c.text;
        if (c.box.h > 0) EXPECT_LE(t.height(), c.box.h + 1e-6) << c.text;
        EXPECT_TRUE(eng::keepsWordsWhole(t)) << c.text;
        // One step larger would not fit: the size is the largest.
        if (c.shrinks) {
            eng::Text bigger(c.text, bw::layout().font, s + 1, c.wrap);
            bool fitsBigger = eng::drawnBounds(bigger).width() <= c.box.w + 1e-6 &&
                              (c.box.h <= 0 || bigger.height() <= c.box.h + 1e-6) && eng::keepsWordsWhole(bigger);
            EXPECT_FALSE(fitsBigger) << c.text;
        }
    }
    // A centred text of two lines draws narrower than its wrap: its ink is its longest line.
    eng::Text two("A few words\nhere", bw::layout().font, 20, 300);
    auto ink = eng::drawnBounds(two);
    eng::Text first("A few words", bw::layout().font, 20);
    EXPECT_NEAR(ink.width(), first.width(), 1);
    EXPECT_NEAR(ink.x0, (300 - first.width()) / 2, 1);
}
