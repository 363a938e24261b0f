// The cheats screen and the answer sheet, the other editions (screen and banner), the more-games
// page and the leaderboard view, and the scroll and web view widgets they stand on.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/Text.h"
#include "engine/display/TextMeasure.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/WebView.h"
#include "run/GameTracker.h"
#include "run/QuestionManager.h"
#include "scenes/questions/Links.h"
#include "services/Editions.h"
#include "services/GameNetworkManager.h"
#include "services/MoreGames.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Hud.h"

using namespace bwtest;

namespace {

void saveShot(const std::string& name) {
    if (const char* dir = std::getenv("BW_SHOTS_DIR")) eng::engine().capture(std::string(dir) + "/" + name + ".png");
}

// Every text measured while a recording is on, with the height it measured.
struct Measured {
    std::string text;
    double h, size;
};
std::vector<Measured>* recording = nullptr;
eng::TextMeasureFn realMeasure = nullptr;
void recordingMeasure(const eng::Text& t, double& w, double& h) {
    realMeasure(t, w, h);
    if (recording) recording->push_back({t.text(), h, t.size()});
}

void collectTexts(const eng::DisplayObject& o, std::set<std::string>& out) {
    if (o.kind() == eng::DisplayObject::Kind::Text) out.insert(static_cast<const eng::Text&>(o).text());
    if (o.kind() != eng::DisplayObject::Kind::Group) return;
    const auto& g = static_cast<const eng::Group&>(o);
    for (size_t i = 0; i < g.numChildren(); ++i) collectTexts(*g.child(i), out);
}

class SideScreens : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        d.wait(100);
    }
    void go(const std::string& scene) {
        ASSERT_TRUE(bw::switcher.gotoScene(scene));
        d.wait(100);
        ASSERT_EQ(d.scene(), scene);
    }
    void tapText(const std::string& text) {
        auto t = d.findText(text);
        ASSERT_FALSE(t.empty()) << "no text " << text;
        d.tap(t[0].x, t[0].y);
    }
    std::shared_ptr<eng::ScrollView> sheet() {
        auto scene = bw::switcher.currentScene();
        for (auto& c : scene->children())
            if (auto v = std::dynamic_pointer_cast<eng::ScrollView>(c)) return v;
        return nullptr;
    }
    // The sheet's texts, top to bottom: the note after a lost mirror run, then one entry a question.
    std::vector<const eng::Text*> lines() {
        std::vector<const eng::Text*> out;
        auto v = sheet();
        for (auto& c : v->content()->children())
            if (auto t = dynamic_cast<const eng::Text*>(c.get())) out.push_back(t);
        return out;
    }
    std::vector<std::string> analytics(const std::string& event) {
        std::vector<std::string> out;
        for (const auto& l : engine->analyticsLog.lines())
            if (l.rfind("event " + event + " ", 0) == 0) out.push_back(l);
        return out;
    }
};

}  // namespace

TEST_F(SideScreens, TheAnswerSheetReturnsToTheScreenThatOpenedIt) {
    for (const char* opener : {"cheatsscreen", "gameover"}) {
        go(opener);
        if (std::string(opener) == "cheatsscreen") {
            saveShot("cheats");
            ASSERT_TRUE(d.tapOn("OverlayAnswers.png"));
        } else {
            ASSERT_TRUE(d.tapOn("OverlayAnswers.png"));
        }
        d.wait(400);
        ASSERT_EQ(d.scene(), "answersscreen") << opener;
        ASSERT_TRUE(d.tapOn("ContinueArrow.png"));
        d.wait(400);
        EXPECT_EQ(d.scene(), opener);
    }
    tapText("Menu");  // from the game over screen, which was the last opener
    d.wait(400);
    go("cheatsscreen");
    tapText("Back");
    d.wait(400);
    EXPECT_EQ(d.scene(), "menu");
}

TEST_F(SideScreens, TheWholeSheetScrollsIntoViewWhileTheBackControlStays) {
    go("answersscreen");  // before any run has been played
    saveShot("answers_top");
    auto b = lines();
    ASSERT_EQ(b.size(), 50u);
    // Fifty entries in order, each under the one before after the same empty line (the blocks of ten
    // end with one too).
    const double gap = b[1]->y - (b[0]->y + b[0]->height());
    EXPECT_GT(gap, 18 * 0.8);
    EXPECT_LT(gap, 18 * 1.6);
    std::map<std::string, const eng::DisplayObject*> controls;
    for (auto& c : sheet()->content()->children()) controls[c->name] = c.get();
    for (size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i]->text().rfind("Q" + std::to_string(i + 1) + ": ", 0), 0u) << b[i]->text();
        if (i > 0) EXPECT_NEAR(b[i]->y, b[i - 1]->y + b[i - 1]->height() + gap, 0.01) << b[i]->text();
        // Its watch control stands in the right margin, level with its first line.
        auto* control = controls["watch" + std::to_string(i + 1)];
        ASSERT_NE(control, nullptr) << i + 1;
        EXPECT_GT(control->y, b[i]->y) << i + 1;
        EXPECT_LT(control->y, b[i]->y + gap) << i + 1;
        EXPECT_GT(control->x, b[i]->x + b[i]->wrapWidth() / 2) << i + 1;
    }
    auto back = d.imageAt("ContinueArrow.png");
    ASSERT_TRUE(back);
    auto last = b.back();
    auto bottomOnScreen = [&] { return last->worldTransform().apply(0, last->height()).y; };
    EXPECT_GT(bottomOnScreen(), bw::layout().maxVisibleY);
    for (int i = 0; i < 30 && bottomOnScreen() > bw::layout().maxVisibleY; ++i) d.drag(200, 280, 200, 40, 150);
    EXPECT_LE(bottomOnScreen(), bw::layout().maxVisibleY);  // the entry of question 50 can be read
    auto backNow = d.imageAt("ContinueArrow.png");
    ASSERT_TRUE(backNow);
    EXPECT_DOUBLE_EQ(backNow->x, back->x);
    EXPECT_DOUBLE_EQ(backNow->y, back->y);
    saveShot("answers_bottom");
    // Dragging down brings the top back.
    // (from the top of the sheet's window, which begins under the back control)
    const double windowTop = sheet()->y - sheet()->viewHeight() / 2 + 4;
    for (int i = 0; i < 30; ++i) d.drag(200, windowTop, 200, 280, 150);
    EXPECT_DOUBLE_EQ(sheet()->scrollY(), 0);
}

// Measuring a text rasterises all of it, so a text measured and never drawn costs what drawing it
// would: building the sheet measures the texts it shows and, beyond them, nothing taller than a line.
// (Laying the entries out a second time inside longer texts, only to place the watch controls, cost
// more than the whole page.)
TEST_F(SideScreens, BuildingTheSheetMeasuresNoTextItDoesNotShowBeyondALine) {
    realMeasure = eng::textMeasurer();
    ASSERT_NE(realMeasure, nullptr);
    for (bool afterMirrorRun : {false, true}) {
        bw::gametracker.setMirrorMode(afterMirrorRun);
        bw::switcher.setBackTo("answersscreen", afterMirrorRun ? "gameover" : "cheatsscreen");
        std::vector<Measured> measured;
        recording = &measured;
        eng::setTextMeasurer(&recordingMeasure);
        auto page = bw::sceneRegistry().at("answersscreen")();
        eng::setTextMeasurer(realMeasure);
        recording = nullptr;
        std::set<std::string> shown;
        collectTexts(*page, shown);
        bw::switcher.currentScene()->insert(bw::HUD);  // the new page took the HUD: the screen on show keeps it
        page->removeSelf();
        EXPECT_EQ(shown.count("In mirror mode, left and right swap."), afterMirrorRun ? 1u : 0u);
        ASSERT_GE(measured.size(), 50u);
        for (const auto& m : measured)
            if (!shown.count(m.text))
                EXPECT_LT(m.h, m.size * 1.5) << "measured, " << m.h << " tall, and not shown: " << m.text.substr(0, 60);
    }
    bw::gametracker.setMirrorMode(false);
}

TEST_F(SideScreens, TheSheetQuotesTheSharedFactsOfTheQuestions) {
    go("answersscreen");
    auto b = lines();
    ASSERT_EQ(b.size(), 50u);
    auto entry = [&](int q) { return b[static_cast<size_t>(q - 1)]->text(); };
    auto digits = [](const std::string& s) {
        std::string o;
        for (char c : s)
            if (std::isdigit(static_cast<unsigned char>(c))) o += c;
        return o;
    };
    EXPECT_NE(digits(entry(50)).find(bw::links::officeNumber), std::string::npos) << entry(50);
    EXPECT_NE(digits(entry(13)).find(bw::links::officeNumber), std::string::npos) << entry(13);
    size_t at = 0;
    for (const auto& w : bw::links::robotWords) {  // in the order the robot says them
        size_t p = entry(35).find(w, at);
        ASSERT_NE(p, std::string::npos) << w;
        at = p + w.size();
    }
}

// Every button that leads to another screen, touched as the player touches it: the click, then that
// screen; a Back or a back arrow goes to the screen the player came from.
TEST_F(SideScreens, EveryButtonToAnotherScreenClicksAndGoesThere) {
    toMenu(true);
    struct Step {
        const char* text;   // the button's label, or
        const char* image;  // its picture
        const char* scene;
    };
    const Step steps[] = {
        {"Cheats", nullptr, "cheatsscreen"},       {nullptr, "OverlayAnswers.png", "answersscreen"},
        {nullptr, "ContinueArrow.png", "cheatsscreen"}, {"Back", nullptr, "menu"},
        {nullptr, "OverlayInfo.png", "creditsscreen"},  {"Back", nullptr, "menu"},
        {"Play!", nullptr, "pregame"},             {"Medals", nullptr, "medals"},
        {"Back", nullptr, "pregame"},              {" Theme", nullptr, "otherthemes"},
        {"Back", nullptr, "pregame"},              {nullptr, "ContinueArrow.png", "menu"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.text ? s.text : s.image) + " to " + s.scene);
        const int clicks = played("");
        if (s.text)
            tapText(s.text);
        else
            ASSERT_TRUE(d.tapOn(s.image));
        d.wait(700);
        ASSERT_EQ(d.scene(), s.scene);
        EXPECT_EQ(played(""), clicks + 1);
    }
}

TEST_F(SideScreens, EveryEditionTileOpensItsStoreButTheComingSoonOneOnlyTells) {
    bw::switcher.setBackTo("otherthemes", "pregame");
    go("otherthemes");
    saveShot("otherthemes");
    for (const auto& e : bw::editions()) {
        SCOPED_TRACE(e.caption);
        size_t opened = engine->opener.opened().size();
        ASSERT_TRUE(d.tapOn(e.icon));
        auto logged = analytics("Themes_Screen_Tap");
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back(), "event Themes_Screen_Tap name=" + e.caption);
        if (e.comingSoon) {
            ASSERT_TRUE(engine->alerts.open());
            EXPECT_EQ(engine->alerts.current()->title, "Coming Soon");
            EXPECT_EQ(engine->alerts.current()->message,
                      "The " + e.caption +
                          " version of Brainwarp will be out soon!\n\nAllow notifications and we'll tell you when "
                          "it's ready :)");
            EXPECT_EQ(engine->alerts.current()->buttons, std::vector<std::string>{"Dismiss"});
            ASSERT_TRUE(engine->alerts.answer(1));
            EXPECT_EQ(engine->opener.opened().size(), opened);
        } else {
            ASSERT_EQ(engine->opener.opened().size(), opened + 1);
            EXPECT_EQ(engine->opener.opened().back(), e.storeOther);
        }
    }
    EXPECT_EQ(std::count_if(bw::editions().begin(), bw::editions().end(), [](auto& e) { return e.comingSoon; }), 1);
    tapText("Back");
    d.wait(400);
    EXPECT_EQ(d.scene(), "pregame");
}

TEST_F(SideScreens, OnAndroidTheTilesOpenTheAndroidStore) {
    bw::AppOptions opts;
    opts.platform = "android";
    startGame(opts);
    d.wait(100);
    go("otherthemes");
    for (const auto& e : bw::editions()) {
        if (e.comingSoon) continue;
        ASSERT_TRUE(d.tapOn(e.icon));
        EXPECT_EQ(engine->opener.opened().back(), e.storeAndroid);
    }
}

TEST_F(SideScreens, TheBannerOnTheGameOverScreenActsLikeTheTiles) {
    go("gameover");
    const auto& editions = bw::editions();
    for (const auto& e : editions) EXPECT_TRUE(d.findText(e.caption).empty()) << "the banner shows no captions";
    ASSERT_TRUE(d.tapOn(editions[1].icon));
    EXPECT_EQ(analytics("Themes_Banner_Tap").back(), "event Themes_Banner_Tap name=" + editions[1].caption);
    EXPECT_EQ(engine->opener.opened().back(), editions[1].storeOther);
    size_t opened = engine->opener.opened().size();
    ASSERT_TRUE(d.tapOn(editions.back().icon));
    EXPECT_TRUE(engine->alerts.open());
    EXPECT_EQ(engine->opener.opened().size(), opened);
    EXPECT_TRUE(analytics("Themes_Screen_Tap").empty());
}

TEST_F(SideScreens, ALinkInsideTheMoreGamesPageOpensOutsideAndThePageStays) {
    // A phone shows the page in its native web view.
    bw::AppOptions opts;
    opts.platform = "ios";
    startGame(opts);
    d.wait(100);
    bw::soundmanager.setSoundsChoice(true);
    bw::gametracker.updateTime(400);
    go("gamecomplete");
    tapText("More Games");
    ASSERT_TRUE(bw::moregames.isOpen());
    auto* view = bw::moregames.webView();
    ASSERT_TRUE(view);
    const std::string page = bw::build::moreGamesPage();
    EXPECT_EQ(view->url(), page);
    EXPECT_TRUE(engine->opener.opened().empty());  // headless, the page is only recorded
    EXPECT_FALSE(d.findText("Norvane Games").empty());
    saveShot("moregames");

    const std::string link = "https://norvanegames.example/games/brainwarp-space";
    view->followLink(link);
    ASSERT_EQ(engine->opener.opened().size(), 1u);
    EXPECT_EQ(engine->opener.opened()[0], link);
    EXPECT_EQ(view->url(), page);
    EXPECT_EQ(view->pagesShown(), std::vector<std::string>{page});

    int clicks = bw::soundmanager.playedCounts().count("") ? bw::soundmanager.playedCounts().at("") : 0;
    ASSERT_TRUE(d.tapOn("CloseButtonMoreGames.png"));
    EXPECT_FALSE(bw::moregames.isOpen());
    EXPECT_FALSE(d.imageAt("CloseButtonMoreGames.png"));
    EXPECT_EQ(bw::soundmanager.playedCounts().at(""), clicks + 1);
    EXPECT_EQ(d.scene(), "gamecomplete");
}

TEST_F(SideScreens, OnTheDesktopMoreGamesOpensThePageInTheBrowserAndSaysSo) {
    bw::soundmanager.setSoundsChoice(true);
    bw::gametracker.updateTime(400);
    go("gamecomplete");
    tapText("More Games");
    ASSERT_TRUE(bw::moregames.isOpen());
    EXPECT_EQ(bw::moregames.webView(), nullptr);  // no stand-in page inside the game
    // Handed to the opener, which checks the address (headless it only records it).
    ASSERT_EQ(engine->opener.opened().size(), 1u);
    EXPECT_EQ(engine->opener.opened()[0], bw::build::moreGamesPage());
    EXPECT_FALSE(d.findText("The Norvane Games page is open in your browser.").empty());
    saveShot("moregames_desktop");
    // Our own editions are there meanwhile, and they open their store pages.
    auto tile = d.findText("Halloween");
    ASSERT_FALSE(tile.empty());
    d.tap(tile[0].x, tile[0].y - 30);
    ASSERT_EQ(engine->opener.opened().size(), 2u);
    EXPECT_EQ(engine->opener.opened()[1], bw::storeAddress(bw::editions()[1]));
    // Nothing of the screen beneath takes a touch while the overlay is open.
    tapText("Menu");
    d.wait(400);
    EXPECT_EQ(d.scene(), "gamecomplete");
    ASSERT_TRUE(d.tapOn("CloseButtonMoreGames.png"));
    EXPECT_FALSE(bw::moregames.isOpen());
    EXPECT_TRUE(d.findText("The Norvane Games page is open in your browser.").empty());
}

TEST_F(SideScreens, TheLeaderboardsListBothBoardsFewestSecondsFirst) {
    ASSERT_TRUE(bw::gameNetwork.isLoggedIn());
    const std::string prefix = bw::build::gameNetworkIdPrefix();
    const std::pair<const char*, long> entries[] = {{"Ada", 300}, {"Bo", 120}, {"Cy", 200}};
    for (const auto& [player, seconds] : entries) {
        bw::gameNetwork.local()->playerName = player;
        bw::gameNetwork.setHighScore(prefix + ".besttime50", seconds);
    }
    bw::gameNetwork.setHighScore(prefix + ".besttime50mirror", 250);
    go("menu");
    bw::gameNetwork.showLeaderboards();
    ASSERT_TRUE(bw::gameNetwork.leaderboardsOpen());
    saveShot("leaderboards");
    auto row = [&](const std::string& s) {
        auto t = d.findText(s);
        return t.empty() ? -1.0 : t[0].y;
    };
    double first = row("1. Bo  120 s"), second = row("2. Cy  200 s"), third = row("3. Ada  300 s");
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    EXPECT_GT(row("1. Cy  250 s"), 0);
    d.tap(bw::WIDTH / 2, bw::HEIGHT / 2 - 130);  // the dim layer: the menu underneath is not touched
    EXPECT_TRUE(bw::gameNetwork.leaderboardsOpen());
    tapText("Close");
    EXPECT_FALSE(bw::gameNetwork.leaderboardsOpen());
    EXPECT_LT(row("1. Bo  120 s"), 0);

    // Not logged in: nothing opens, and a report is dropped.
    bw::gameNetwork.local()->answer = eng::LocalGameNetwork::LoginAnswer::Refused;
    engine->system.emit(eng::SystemEvent::Resume);
    d.wait(50);
    ASSERT_FALSE(bw::gameNetwork.isLoggedIn());
    int submissions = bw::gameNetwork.local()->submissions();
    bw::gameNetwork.setHighScore(prefix + ".besttime50", 10);
    EXPECT_EQ(bw::gameNetwork.local()->submissions(), submissions);
    bw::gameNetwork.showLeaderboards();
    EXPECT_FALSE(bw::gameNetwork.leaderboardsOpen());
}

// ---- the widgets ----

namespace {
// The colour of one pixel of a saved screen.
SDL_Color pixelAt(const std::string& path, int x, int y) {
    SDL_Color c{0, 0, 0, 0};
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return c;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return c;
    auto* p = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
    c = {p[0], p[1], p[2], p[3]};
    SDL_FreeSurface(rgba);
    return c;
}
}  // namespace

TEST_F(SideScreens, AScrollViewDrawsAndTakesTouchesOnlyInsideItsWindow) {
    go("cheatsscreen");
    // A window of 200 x 100 at the centre onto a red strip 400 tall with a touchable square.
    auto view = eng::ScrollView::create(eng::stageGroup(), 200, 100, 240, 160);
    auto strip = eng::newRect(view->content(), 100, 200, 200, 400);
    strip->setFill({1, 0, 0, 1});
    int touched = 0;
    auto square = eng::newRect(view->content(), 100, 150, 40, 40);  // below the window at first
    square->setFill({0, 0, 1, 1});
    square->onTouch([&](const eng::TouchEvent& e) {
        if (e.began()) ++touched;
        return true;
    });
    view->setScrollHeight(400);
    std::string path = tempDir + "/clip.png";
    ASSERT_TRUE(engine->capture(path));
    EXPECT_EQ(pixelAt(path, 240, 150).r, 255);  // inside the window: red
    EXPECT_EQ(pixelAt(path, 240, 150).g, 0);
    EXPECT_NE(pixelAt(path, 240, 250).g, 0);  // the strip goes on below the window, unseen
    d.tap(240, 260);  // where the square's content lies, outside the window
    EXPECT_EQ(touched, 0);

    // Dragging up by 100 brings the square into the window; the view cannot scroll past its end.
    d.drag(240, 200, 240, 100, 200);
    EXPECT_NEAR(view->scrollY(), 100, 0.01);
    d.tap(240, 160);
    EXPECT_EQ(touched, 1);
    d.drag(240, 200, 240, -300, 200);
    EXPECT_DOUBLE_EQ(view->scrollY(), view->maxScroll());
    EXPECT_DOUBLE_EQ(view->maxScroll(), 300);
    d.drag(240, 120, 240, 600, 200);
    EXPECT_DOUBLE_EQ(view->scrollY(), 0);
    view->removeSelf();
}

TEST_F(SideScreens, AWebViewAsksItsHookBeforeEveryAddressAndStopKeepsThePage) {
    auto view = eng::WebView::create(eng::stageGroup(), 300, 200, 240, 160);
    std::vector<std::string> asked;
    view->onUrlRequest = [&](eng::WebView& v, const std::string& url) {
        asked.push_back(url);
        if (url.find("stay") == std::string::npos) v.stop();
    };
    view->request("https://example.test/stay.html");
    view->followLink("https://example.test/elsewhere.html");
    EXPECT_EQ(asked, (std::vector<std::string>{"https://example.test/stay.html", "https://example.test/elsewhere.html"}));
    EXPECT_EQ(view->url(), "https://example.test/stay.html");
    EXPECT_EQ(view->pagesShown(), std::vector<std::string>{"https://example.test/stay.html"});
    EXPECT_TRUE(engine->opener.opened().empty());  // nothing is handed to a browser headless
    view->followLink("https://example.test/stay-too.html");
    EXPECT_EQ(view->url(), "https://example.test/stay-too.html");
    view->removeSelf();
}

TEST_F(SideScreens, AfterALostMirrorRunTheSheetSaysFirstThatLeftAndRightSwap) {
    for (bool mirror : {false, true}) {
        startRun(mirror);
        bw::loseLife(bw::getLives());
        d.wait(600);
        auto no = d.findText("No");
        ASSERT_FALSE(no.empty());
        d.tap(no[0].x, no[0].y);
        d.wait(400);
        ASSERT_EQ(d.scene(), "gameover");
        ASSERT_TRUE(d.tapOn("OverlayAnswers.png"));
        d.wait(400);
        ASSERT_EQ(d.scene(), "answersscreen");
        auto texts = lines();
        ASSERT_EQ(texts.size(), mirror ? 51u : 50u) << (mirror ? "mirror" : "normal");
        EXPECT_EQ(texts[0]->text().rfind("In mirror mode, left and right swap.", 0) == 0, mirror);
        EXPECT_EQ(texts.back()->text().rfind("Q50: ", 0), 0u);
        // The note is one line, and the first entry begins under it.
        if (mirror) {
            shot("answers_after_mirror_run");
            EXPECT_LT(texts[0]->height(), 18 * 1.5);
            EXPECT_GE(texts[1]->y, texts[0]->y + 2 * texts[0]->height() - 0.5);  // and an empty line
        }
        ASSERT_TRUE(d.tapOn("ContinueArrow.png"));
        d.wait(400);
        tapText("Menu");
        d.wait(400);
    }
}
