// The promotion pop-up (fetched at start-up from the maker's server, shown once from the second launch
// on) and the HTTP service under it: the local fake the tests and headless runs use, and the libcurl
// worker against a small loopback server.
#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "Harness.h"
#include "RunProcess.h"
#include "HostilePictures.h"
#include "app/TempDir.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/PictureCheck.h"
#include "engine/display/PictureDecoder.h"
#include "engine/platform/CurlHttp.h"
#include "engine/platform/FakeHttp.h"
#include "services/NorvanePromos.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "store/Settings.h"

using namespace bwtest;
using bw::HEIGHT;
using bw::layout;
using bw::WIDTH;

namespace {

// The variable is tested for null before a string is built from it, since constructing std::string
// from a null pointer is undefined. Unset and empty both mean no pictures are written, so ordinary
// runs leave no files. The result of capture is dropped: a picture that could not be saved does
// not fail a test.
void saveShot(const std::string& name) {
    std::string dir = std::getenv("BW_SHOTS_DIR") ? std::getenv("BW_SHOTS_DIR") : "";
    if (!dir.empty()) eng::engine().capture(dir + "/" + name + ".png");
}

// Opened in binary mode so that PNG and JPEG bytes come through unchanged. A file that cannot be
// opened gives an empty string rather than an error, which is why callers that depend on the bytes
// check for empty or compare the whole content.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A promotion picture of 980 x 700 pixels (280 x 200 units on screen): a sky, a hill and a sun.
std::string promoPicturePng(const std::string& scratchDir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 980, 700, 32, SDL_PIXELFORMAT_ARGB8888);
    // Paints straight onto the surface, so the calls below depend on their order: the frame fills
    // everything, the sky leaves a border of 14 pixels, and what follows covers parts of the sky.
    // The hill ends exactly where the sky does, 470 + 216 = 14 + 672 = 686.
    auto fill = [&](int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
        SDL_Rect rc{x, y, w, h};
        SDL_FillRect(s, &rc, SDL_MapRGB(s->format, r, g, b));
    };
    fill(0, 0, 980, 700, 60, 40, 30);          // frame
    fill(14, 14, 952, 672, 90, 170, 220);      // sky
    fill(14, 470, 952, 216, 100, 170, 80);     // hill
    fill(700, 90, 160, 160, 250, 200, 60);     // sun
    fill(120, 200, 420, 120, 181, 67, 55);     // a title plate
    // The PNG is written to a scratch file and read back, because the fake server needs the
    // encoded bytes and not the surface.
    std::string path = scratchDir + "/promo-source.png";
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return readFile(path);
}

// A launch is one startGame on the same documents, so what the game stored carries over from
// launch to launch while the fetcher and its list of requests start anew. The base SetUp makes
// launch 1, which asks the server for nothing; a test therefore relaunches first, then calls
// serve, then settle, and only after that looks at the screen, the requests and the stored keys.
class Promotions : public GameTest {
protected:
    // Left as it is, this describes a promotion that succeeds, with each answer due after one
    // frame. Tests change just the field they are about, usually the value, because link and value
    // together decide whether a promotion is new.
    struct Files {
        std::string link = "https://norvanegames.example/store/brainwarp4";
        std::string value = "spring-1";
        bool imageFails = false, linkFails = false, valueFails = false;
        int imageDelay = 1, linkDelay = 1, valueDelay = 1;  // frames
    };

    eng::FakeHttp& fake() {
        auto* f = bw::norvanepromos.fakeHttp();
        EXPECT_NE(f, nullptr) << "a headless game must fetch from the local fake";
        static eng::FakeHttp none;
        return f ? *f : none;
    }

    // Puts the three files of this launch on the fake server (before the fetches complete).
    void serve(const Files& f) {
        auto& http = fake();
        // The default picture is drawn once for a test and then reused. A test that wants other
        // bytes assigns picture_ before it calls serve, and the check for empty leaves those bytes
        // alone.
        if (picture_.empty()) picture_ = promoPicturePng(dataDir);
        auto put = [&](const std::string& url, bool fails, const std::string& body, int delay) {
            if (fails)
                http.fail(url, delay);
            else
                http.respond(url, body, delay);
        };
        // The addresses carry the time stamp of the running launch, so answers registered before a
        // relaunch would not match the requests made after it. Call serve again after each
        // relaunch, before any frame runs.
        put(bw::norvanepromos.imageAddress(), f.imageFails, picture_, f.imageDelay);
        put(bw::norvanepromos.linkAddress(), f.linkFails, f.link, f.linkDelay);
        put(bw::norvanepromos.valueAddress(), f.valueFails, f.value, f.valueDelay);
    }

    // The next launch of the game on the same documents: the launch count goes up by one.
    void relaunch(bw::AppOptions opts = {}) { startGame(opts); }

    // Launches until the launch count is n (SetUp was the first).
    void launchNumber(int n) {
        while (bw::settings.number("AppLaunchCount", 0) < n) relaunch();
        // The loop only counts upwards. If the count is already past n it launches nothing and
        // this assertion reports it; launchNumber(1) is thus a plain check that SetUp made the one
        // launch so far.
        ASSERT_EQ(bw::settings.number("AppLaunchCount", 0), n);
    }

    // Lets this launch's promotion come to its end as a player's game does, frame after frame (the
    // picture is decoded off the game thread, in real time), then the pop-up's own animations.
    void settle() {
        // The limit is taken from the real clock, not from game time, because the decoder works on
        // a thread of its own. The sleep of a millisecond between frames gives that thread time to
        // run; without it the loop would race through frames while the decode was still going on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!bw::norvanepromos.settled() && std::chrono::steady_clock::now() < until) {
            d.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(bw::norvanepromos.settled()) << "the promotion never came to an end";
        // Settled says that the fetch has ended, in a pop-up or in a failure; the slide of the
        // picture and the fade of the badges come after it. Positions and alphas are final only
        // once this wait is over.
        d.wait(600);
    }

    // The full path of the downloaded file identifies the picture on screen. A built-in image with
    // a similar name is therefore not mistaken for the download, and popupShown rests on the same
    // comparison.
    std::string picturePath() const { return tempDir + "/" + bw::NorvanePromos::kImageFile; }
    std::optional<bw::SeenObject> picture() { return d.imageAt(picturePath()); }
    bool popupShown() { return picture().has_value(); }

    // Turns the three possible states of a key into one string: the stored text, "-" when nothing
    // is stored, "(a number)" when the value has another type. Tests can then compare in one step,
    // and a failure prints what was really there.
    std::string saved(const char* key = bw::NorvanePromos::kSeenKey) {
        auto v = bw::settings.loadVar(key);
        if (!v) return "-";
        auto* s = std::get_if<std::string>(&*v);
        return s ? *s : "(a number)";
    }
    // Refused promotions have a key apart from the seen ones. A picture that cannot be decoded
    // sets this key and leaves the seen key alone, and a failed request sets neither, so that
    // promotion is tried again.
    std::string refused() { return saved(bw::NorvanePromos::kRefusedKey); }
    // Whether this launch asked the server for the picture.
    bool pictureAskedFor() {
        // Compares whole addresses, time stamp included, so the answer concerns the present launch
        // alone. Ask before the next relaunch.
        for (const auto& url : fake().requested())
            if (url == bw::norvanepromos.imageAddress()) return true;
        return false;
    }

    // Every object of the pop-up that is still on the stage.
    int popupObjectsOnStage() {
        // The pop-up's objects are recognised by names beginning with "promo"; rfind with position
        // 0 is a test for that prefix. Objects marked as removed do not count even if they are
        // still in the list. An open pop-up gives 4: the dim layer, the picture and the two
        // badges.
        int n = 0;
        for (auto& c : engine->stage->children())
            if (c->name.rfind("promo", 0) == 0 && !c->removed()) ++n;
        return n;
    }

    // The bytes served as the promotion's image. Empty means that serve draws the default picture.
    std::string picture_;
};

TEST_F(Promotions, AddressesNameTheGamePlatformAndLaunchTime) {
    struct Case {
        const char* platform;
        const char* segment;
    } cases[] = {{"desktop", "iOS"}, {"ios", "iOS"}, {"android", "Android"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        // The two clock readings enclose the relaunch, in which the addresses get their stamp. The
        // stamp must lie between them, both ends included, so the check holds however long the
        // launch takes.
        long long before = std::time(nullptr);
        bw::AppOptions opts;
        opts.platform = c.platform;
        relaunch(opts);  // a later launch: the first asks for nothing
        long long after = std::time(nullptr);
        Files f;
        // With the value of the previous pass the promotion would already be seen, the picture
        // would not be requested, and the count below would be 2 instead of 3.
        f.value = "address-" + std::to_string(++n);  // a new promotion, so its picture is asked for too
        serve(f);
        settle();
        const auto& asked = fake().requested();
        // Stops the test here if the count is wrong, because the loop below reads asked[0] to
        // asked[2] without a further check.
        ASSERT_EQ(asked.size(), 3u);
        // One after the other: the value, the link, and only then the picture.
        std::string folder = bw::build::promoServerBase() + "/NorvanePromos/Brainwarp3/" + c.segment + "/";
        const char* files[] = {"value.txt", "link.txt", "image.png"};
        for (int i = 0; i < 3; ++i) {
            std::string prefix = folder + files[i] + "?timeStamp=";
            ASSERT_EQ(asked[i].rfind(prefix, 0), 0u) << asked[i] << " is not " << prefix;
            // std::stoll stops quietly at the first character that is not a digit: "1700000000&x"
            // gives 1700000000 and would pass both range checks. Rebuilding the address from the
            // number and comparing it whole is what catches anything after the seconds.
            long long stamp = std::stoll(asked[i].substr(prefix.size()));
            EXPECT_GE(stamp, before);
            EXPECT_LE(stamp, after);
            EXPECT_EQ(asked[i], prefix + std::to_string(stamp)) << "nothing after the seconds";
        }
        EXPECT_TRUE(popupShown());
    }
    // The web build asks in a folder of its own (the browser test sees it asked for there).
    EXPECT_EQ(bw::promoPlatformSegment(false, true), "Web");
    // The second argument decides alone: "Web" comes back whether the first is true or false.
    EXPECT_EQ(bw::promoPlatformSegment(true, true), "Web");
    // With nothing on the fake server the first request fails and the others are not made: no pop-up
    // and nothing stored.
    relaunch();
    settle();
    // The value is requested first, and its failure ends the chain, so one request is all there
    // is. Nothing is stored under the refused key either, since no picture was judged.
    EXPECT_EQ(fake().requested().size(), 1u);
    EXPECT_TRUE(bw::norvanepromos.failed());
    EXPECT_EQ(popupObjectsOnStage(), 0);
    EXPECT_EQ(refused(), "-") << "a server without the files refuses no picture";
}

TEST_F(Promotions, TheFirstLaunchAsksForNothing) {
    // Rests on SetUp having made exactly one launch on fresh documents. The files are then served
    // although nobody should ask, so an empty request list shows that the game held back, not that
    // the server had nothing to give.
    ASSERT_EQ(bw::settings.number("AppLaunchCount", 0), 1);
    serve({});
    settle();
    EXPECT_TRUE(fake().requested().empty()) << "a new player's first launch went to the maker's server";
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(popupObjectsOnStage(), 0);
    EXPECT_EQ(saved(), "-") << "an unshown promotion is not remembered";

    relaunch();  // the same files on the second launch do show
    serve({});
    settle();
    EXPECT_EQ(fake().requested().size(), 3u);
    EXPECT_TRUE(popupShown());
    // The remembered key is the link directly followed by the value, with nothing between them. A
    // change in either one makes a different string and so a new promotion.
    EXPECT_EQ(saved(), "https://norvanegames.example/store/brainwarp4spring-1");
}

// The last entry shows "spring-1" a second time because one string is remembered, the latest
// promotion shown. Once "spring-2" has replaced it, the older value counts as new again.
TEST_F(Promotions, ShowsOncePerPromotionAndAgainWhenTheValueChanges) {
    struct Launch {
        const char* value;
        bool shows;
    } launches[] = {{"spring-1", true}, {"spring-1", false}, {"spring-2", true}, {"spring-2", false}, {"spring-1", true}};
    launchNumber(2);
    int n = 2;
    for (const auto& l : launches) {
        SCOPED_TRACE("launch " + std::to_string(n) + " value " + l.value);
        Files f;
        f.value = l.value;
        serve(f);
        settle();
        EXPECT_EQ(popupShown(), l.shows);
        // Holds for the launches without a pop-up too: the key was written when this promotion was
        // shown earlier, and a launch that recognises it leaves the key as it is.
        EXPECT_EQ(saved(), f.link + l.value);
        if (l.shows) {
            d.tapOn("NorvanePromo_no.png");
            d.wait(100);
        }
        d.wait(2000);
        EXPECT_FALSE(popupShown()) << "at most one pop-up a launch";
        EXPECT_EQ(pictureAskedFor(), l.shows) << "the picture of a promotion seen is not fetched again";
        // The relaunch comes at the end of the pass, so every pass begins on a launch that has not
        // run yet; launchNumber(2) prepared the first one.
        relaunch();
        ++n;
    }
}

TEST_F(Promotions, LinkAndValueLongerThan200CharactersCancel) {
    struct Case {
        const char* what;
        size_t linkLength, valueLength;
        bool multiByte;  // the value is made of two-byte characters
        bool shows;
    } cases[] = {
        {"200-character link", 200, 8, false, true},
        {"201-character link", 201, 8, false, false},
        {"200-character value", 40, 200, false, true},
        {"201-character value", 40, 201, false, false},
        {"200 two-byte characters", 40, 200, true, true},
    };
    launchNumber(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        relaunch();
        Files f;
        f.link = "https://norvanegames.example/";
        // Pads the link to the exact length. The fixed part has 29 characters, so a 200-character
        // link gets 171 letters and a 40-character one gets 11.
        f.link += std::string(c.linkLength - f.link.size(), 'a');
        // A new promotion every time (its first letter), so only the length decides.
        f.value = std::string(1, static_cast<char>('A' + (&c - cases)));
        // Starts at 1 because the distinguishing first letter is already there. In the two-byte
        // case the value becomes 1 + 199 * 2 = 399 bytes but still 200 characters, and it must
        // show: the bound counts characters, not bytes.
        for (size_t i = 1; i < c.valueLength; ++i) f.value += c.multiByte ? "\xC3\xA9" : "v";
        ASSERT_EQ(f.link.size(), c.linkLength);
        ASSERT_EQ(bw::utf8Length(f.value), c.valueLength);
        serve(f);
        // Earlier cases may have stored a promotion of their own, so a cancelled one is checked
        // against what was there before and not against "-".
        std::string before = saved();
        settle();
        EXPECT_EQ(popupShown(), c.shows);
        EXPECT_EQ(bw::norvanepromos.failed(), !c.shows);
        EXPECT_EQ(saved(), c.shows ? f.link + f.value : before) << "a cancelled promotion stores nothing";
    }
}

TEST_F(Promotions, AnyFailureCancelsWhateverArrivedFirst) {
    struct Case {
        const char* what;
        Files files;
    };
    // The delays set how long each answer takes, not the order of the requests. With a link delay
    // of 1 and a value delay of 2 the value is still asked for first, because the link is
    // requested only after the value has come. The asked column follows from that: a failing value
    // gives 1 request, a failing link 2, a failing picture 3.
    auto make = [](bool imageFails, bool linkFails, bool valueFails, int imageDelay, int linkDelay, int valueDelay) {
        Files f;
        f.imageFails = imageFails, f.linkFails = linkFails, f.valueFails = valueFails;
        f.imageDelay = imageDelay, f.linkDelay = linkDelay, f.valueDelay = valueDelay;
        return f;
    };
    const struct {
        const char* what;
        Files files;
        size_t asked;  // requests made before the failure ended it
    } cases[] = {
        {"the link fails after the value arrived", make(false, true, false, 1, 20, 2), 2},
        {"the picture fails after the link and the value arrived", make(true, false, false, 20, 1, 2), 3},
        {"the value fails first", make(false, false, true, 20, 10, 1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        relaunch();
        serve(c.files);
        settle();
        EXPECT_TRUE(bw::norvanepromos.failed());
        EXPECT_EQ(fake().requested().size(), c.asked);
        EXPECT_FALSE(popupShown());
        EXPECT_EQ(popupObjectsOnStage(), 0);
        EXPECT_EQ(saved(), "-");
        EXPECT_EQ(refused(), "-") << "a failed answer is tried again at the next launch";
    }
    // No case above stored anything, so the same promotion is still new here and shows as soon as
    // all three answers succeed.
    relaunch();  // the next launch tries again
    serve({});
    settle();
    EXPECT_TRUE(popupShown());
}

TEST_F(Promotions, PictureThatDoesNotDecodeCancelsQuietly) {
    launchNumber(2);
    // All three requests succeed here; it is the content of the picture that is wrong. That is the
    // difference from a failed request: the promotion is written under the refused key, as link
    // plus value, while the seen key stays empty.
    auto& http = fake();
    http.respond(bw::norvanepromos.imageAddress(), "<html>not a picture</html>");
    http.respond(bw::norvanepromos.linkAddress(), "https://norvanegames.example/a");
    http.respond(bw::norvanepromos.valueAddress(), "1");
    settle();
    EXPECT_EQ(popupObjectsOnStage(), 0) << "no empty pop-up that swallows every touch";
    EXPECT_EQ(saved(), "-");
    EXPECT_EQ(refused(), "https://norvanegames.example/a1");
}

TEST_F(Promotions, PopUpSlidesInWithItsBadges) {
    launchNumber(2);
    serve({});
    // The first frames with the pop-up up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Runs single frames instead of calling settle, which would wait until the slide was over. The
    // loop ends on the first frame with the pop-up open, so the checks that follow still see the
    // start of the animation.
    while (!bw::norvanepromos.popupOpen() && std::chrono::steady_clock::now() < until) {
        d.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    d.frames(1);
    auto early = picture();
    ASSERT_TRUE(early);
    EXPECT_GT(early->y, HEIGHT / 2 + 20) << "the picture comes up from below";
    auto badge = d.seen();
    for (auto& o : badge)
        if (o.image == "NorvanePromo_no.png") EXPECT_LT(o.alpha, 0.05) << "the badges wait for the picture";
    saveShot("promo_sliding");
    d.wait(600);
    auto p = picture();
    ASSERT_TRUE(p);
    // The picture is drawn at its pixels divided by 3.5: 980 x 700 pixels become 280 x 200 units,
    // centred on the screen.
    EXPECT_NEAR(p->w, 980 / 3.5, 0.01);
    EXPECT_NEAR(p->h, 700 / 3.5, 0.01);
    EXPECT_NEAR(p->x, WIDTH / 2, 0.01);
    EXPECT_NEAR(p->y, HEIGHT / 2, 0.01);
    auto no = d.imageAt("NorvanePromo_no.png"), yes = d.imageAt("NorvanePromo_yes.png");
    ASSERT_TRUE(no && yes);
    // Each badge's centre lies 20 units inside a lower corner of the picture. For 280 x 200 units
    // that puts the no badge 140 - 20 = 120 to the left of the centre and 100 - 20 = 80 below it,
    // and the yes badge as far to the right.
    EXPECT_NEAR(no->x, p->x - p->w / 2 + 20, 0.01);
    EXPECT_NEAR(no->y, p->y + p->h / 2 - 20, 0.01);
    EXPECT_NEAR(yes->x, p->x + p->w / 2 - 20, 0.01);
    EXPECT_NEAR(yes->y, no->y, 0.01);
    EXPECT_NEAR(no->w, 32, 0.01);
    EXPECT_NEAR(yes->alpha, 1, 0.01);
    for (auto& c : engine->stage->children())
        if (c->name == "promoDim") {
            EXPECT_NEAR(c->alpha, 0.7, 0.01);
            // The dim layer is 10 units wider and higher than the visible area, so no undimmed
            // strip remains at the edges.
            EXPECT_NEAR(c->width(), engine->screen().visibleW() + 10, 0.01);
            EXPECT_NEAR(c->height(), engine->screen().visibleH() + 10, 0.01);
        }
    EXPECT_EQ(engine->stage->children().back()->name, "promoYes") << "the pop-up lies over everything";
    saveShot("promo_open");
}

TEST_F(Promotions, DimLayerSwallowsTouchesAndOnlyTheBadgeOrPictureClose) {
    // The pop-up arrives over the menu, after the sounds screen was answered.
    launchNumber(2);
    Files f;
    // Holds the picture back for 90 frames, so that toMenu can answer the sounds screen before the
    // pop-up is there to take its touches.
    f.imageDelay = 90;
    serve(f);
    toMenu();
    settle();
    ASSERT_TRUE(popupShown());
    saveShot("promo_over_menu");
    // Every menu button lies under the dim layer; tap each of them and the empty corners.
    std::vector<std::pair<double, double>> spots = {{layout().minVisibleX + 8, layout().minVisibleY + 8}, {layout().maxVisibleX - 8, layout().maxVisibleY - 8}};
    // Collects the centre of everything on screen that does not belong to the pop-up. The list
    // comes from what is actually drawn, so a button added to the menu is tapped here without a
    // change to the test.
    for (const auto& o : d.seen())
        if (o.object != picture()->object && o.image.rfind("NorvanePromo", 0) != 0 && o.image != picturePath())
            spots.push_back({o.x, o.y});
    const auto soundsBefore = bw::soundmanager.playedCounts();
    int tapped = 0;
    for (auto [x, y] : spots) {
        auto p = picture();
        // A tap on the picture opens the link and closes the pop-up, which is its proper effect,
        // so spots under the picture are left out. The badges need no check of their own, as their
        // centres lie within the picture.
        if (p && std::abs(x - p->x) < p->w / 2 && std::abs(y - p->y) < p->h / 2) continue;  // on the picture
        ++tapped;
        d.tap(x, y);
        d.wait(600);  // long enough for a scene switch or an alert to show
        ASSERT_EQ(popupObjectsOnStage(), 4) << "a tap at " << x << "," << y << " closed the pop-up";
        ASSERT_EQ(d.scene(), "menu") << "a tap at " << x << "," << y << " reached the menu";
        ASSERT_FALSE(engine->alerts.open()) << "a tap at " << x << "," << y << " reached the menu";
    }
    // Guards against a pass without content: if nearly every spot fell under the picture, the loop
    // above would have checked almost nothing.
    EXPECT_GE(tapped, 4);
    EXPECT_EQ(bw::soundmanager.playedCounts(), soundsBefore) << "no button under the dim layer clicked";
    EXPECT_TRUE(engine->opener.opened().empty());

    ASSERT_TRUE(d.tapOn("NorvanePromo_no.png"));
    d.wait(100);
    EXPECT_EQ(popupObjectsOnStage(), 0) << "the no badge removes all four objects";
    EXPECT_FALSE(bw::norvanepromos.popupOpen());
    EXPECT_TRUE(engine->opener.opened().empty());
}

TEST_F(Promotions, PictureAndYesBadgeOpenTheLinkThroughTheOpener) {
    struct Case {
        const char* tapOn;
        const char* link;
    } cases[] = {
        {"picture", "https://norvanegames.example/store/brainwarp4"},
        {"NorvanePromo_yes.png", "itms-apps://itunes.apple.com/app/id000000001"},
        {"NorvanePromo_yes.png", "market://details?id=com.norvane.brainwarp4"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tapOn) + " " + c.link);
        Files f;
        f.link = c.link;
        // A new value makes each case a new promotion. The links differ as well, but the test does
        // not have to rely on that.
        f.value = "v" + std::to_string(++n);
        relaunch();
        serve(f);
        settle();
        ASSERT_TRUE(popupShown());
        std::string target = std::string(c.tapOn) == "picture" ? picturePath() : c.tapOn;
        ASSERT_TRUE(d.tapOn(target));
        d.wait(100);
        EXPECT_EQ(popupObjectsOnStage(), 0);
        // Compares the whole list, so one touch must open exactly one address, and in the form the
        // server gave it. Store links with their own schemes have to come through unchanged, like
        // the https one.
        EXPECT_EQ(engine->opener.opened(), std::vector<std::string>{c.link});
        EXPECT_EQ(d.scene(), "soundsscreen") << "the touch stays on the pop-up";
    }
}

TEST_F(Promotions, LinkAndValueAreTrimmedAndALinkThatCannotOpenShowsNothing) {
    struct Case {
        std::string link, value;
        bool shows;
        std::string opened, stored;  // when it shows: what the opener gets, what is remembered
    } cases[] = {
        {"https://norvanegames.example/b4\n", "summer\r\n", true, "https://norvanegames.example/b4",
         "https://norvanegames.example/b4summer"},
        {"  \thttps://norvanegames.example/b5 \r\n", " autumn\n", true, "https://norvanegames.example/b5",
         "https://norvanegames.example/b5autumn"},
        {"javascript:alert(1)", "w1", false, "", ""},
        {"file:///etc/passwd", "w2", false, "", ""},
        {"norvanegames.example/b4", "w3", false, "", ""},
        {"https://norvanegames.example/a b", "w4", false, "", ""},
        {"https://norvanegames.example/a\nhttps://elsewhere.example/", "w5", false, "", ""},
        {"https://norvanegames.example/\x01", "w6", false, "", ""},
        {" \r\n", "w7", false, "", ""},
        // The bound counts what is left once the line end is gone.
        {"https://norvanegames.example/" + std::string(200 - 29, 'a') + "\n", "w8", true,
         "https://norvanegames.example/" + std::string(200 - 29, 'a'), "https://norvanegames.example/" + std::string(200 - 29, 'a') + "w8"},
    };
    launchNumber(1);
    for (const auto& c : cases) {
        SCOPED_TRACE("link '" + c.link + "'");
        relaunch();
        Files f;
        f.link = c.link;
        f.value = c.value;
        serve(f);
        // Taken after the relaunch and before settle, so it holds whatever the last case that
        // showed has stored.
        const std::string before = saved();
        settle();
        EXPECT_EQ(popupShown(), c.shows);
        EXPECT_EQ(bw::norvanepromos.failed(), !c.shows);
        if (!c.shows) {
            EXPECT_EQ(popupObjectsOnStage(), 0);
            EXPECT_EQ(saved(), before) << "a promotion that cannot open is not marked seen";
            continue;
        }
        EXPECT_EQ(saved(), c.stored);
        ASSERT_TRUE(d.tapOn(picturePath()));
        d.wait(100);
        EXPECT_EQ(engine->opener.opened(), std::vector<std::string>{c.opened});
    }
}

// A picture of w x h pixels in one colour, as the bytes of a PNG (or a JPEG, or a BMP) file.
std::string plainPicture(const std::string& scratchDir, int w, int h, Uint8 r, Uint8 g, Uint8 b,
                         const std::string& format = "png") {
    // The surface is filled in one colour, written in the chosen format and read back as bytes. A
    // format other than "jpg" or "bmp" is saved as a PNG. Size and format are part of the file
    // name, so pictures that differ in either do not overwrite each other in the scratch folder.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
    std::string path = scratchDir + "/plain-" + std::to_string(w) + "x" + std::to_string(h) + "." + format;
    if (format == "jpg")
        IMG_SaveJPG(s, path.c_str(), 90);
    else if (format == "bmp")
        SDL_SaveBMP(s, path.c_str());
    else
        IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return readFile(path);
}
std::string plainPng(const std::string& scratchDir, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    return plainPicture(scratchDir, w, h, r, g, b);
}

// A valid PNG of side x side black pixels, one bit a pixel, compressed to a few hundred kilobytes: the
// deflate stream is written by hand (fixed codes: one zero, then runs of 258 from one byte back).
std::string hugeBlackPng(unsigned side) {
    // Collects bits into bytes in the order DEFLATE wants, filling each byte from its lowest bit.
    // acc holds the bits not yet written and n says how many there are, from 0 to 7 between calls.
    // The first bits written below are 1, then 1 0, then 0 0 1 1 0 of the first code, which makes
    // the byte 0x63.
    struct Bits {
        std::string out;
        unsigned acc = 0, n = 0;
        void bit(unsigned b) {
            acc |= (b & 1u) << n;
            if (++n == 8) out += static_cast<char>(acc), acc = 0, n = 0;
        }
        // Bits of v above count are ignored, because bit() masks its argument to the lowest bit.
        void value(unsigned v, int count) {  // header fields: least significant bit first
            for (int i = 0; i < count; ++i) bit(v >> i);
        }
        void code(unsigned c, int count) {  // Huffman codes: most significant bit first
            for (int i = count - 1; i >= 0; --i) bit(c >> i);
        }
        // The last byte is padded with zero bits. It must run after the end-of-block code and
        // before the checksum, which starts on a whole byte.
        void flush() {
            if (n) out += static_cast<char>(acc), acc = 0, n = 0;
        }
    } z;
    // The size before compression: each row is one filter byte plus its pixels at eight to a byte,
    // rounded up. For a side of 16000 that is 1 + 2000 = 2001 bytes a row and 32,016,000 in all.
    // The cast comes first so that the product is computed in 64 bits for larger sides too.
    const unsigned long long raw = static_cast<unsigned long long>(side) * (1 + (side + 7) / 8);
    z.value(1, 1);  // the last block
    z.value(1, 2);  // fixed codes
    z.code(0x30, 8);  // literal 0
    // One byte is already out as the literal that the runs copy from. For a side of 16000 the
    // remaining 32,015,999 bytes become 124,093 runs of 258 and 5 single literals. A run costs 8 +
    // 5 = 13 bits, which is what keeps the file small.
    unsigned long long left = raw - 1;
    for (; left >= 258; left -= 258) {
        // Length 258 has a code of its own without extra bits, and so has distance 1, so these two
        // calls are the complete run.
        z.code(0xC5, 8);  // length 258
        z.code(0, 5);     // distance 1
    }
    for (; left > 0; --left) z.code(0x30, 8);
    z.code(0, 7);  // end of block
    z.flush();
    // PNG lengths, sizes and checksums, and the checksum that ends a zlib stream, are stored with
    // the highest byte first.
    auto be32 = [](std::string& s, unsigned long v) {
        for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string zlib = "\x78\x01" + z.out;
    // Adler-32 starts with a = 1 and b = 0. Zero bytes leave a at 1, and b grows by a for each
    // byte, so b is the count modulo 65521: 41,752 for 32,016,000 bytes. It goes in the upper
    // half, with a in the lower.
    be32(zlib, ((raw % 65521) << 16) | 1);  // Adler-32 of zeros: a = 1, b = count
    // The CRC-32 that PNG uses, computed bit by bit without a table. 0 - (c & 1) is a mask of all
    // ones when the lowest bit is set and zero otherwise, so the polynomial is applied exactly
    // when a one is shifted out.
    auto crc = [](const std::string& bytes) {
        unsigned long c = 0xFFFFFFFFul;
        for (unsigned char ch : bytes) {
            c ^= ch;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320ul & (0ul - (c & 1)));
        }
        return c ^ 0xFFFFFFFFul;
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length field counts the data alone, while the CRC covers the four letters of the type
    // and the data. Mixing up the two would make the file invalid, and it would then be refused
    // for the wrong reason.
    auto chunk = [&](const char* type, const std::string& data) {
        be32(png, data.size());
        std::string body = std::string(type) + data;
        png += body;
        be32(png, crc(body));
    };
    std::string ihdr;
    be32(ihdr, side);
    be32(ihdr, side);
    // The explicit length of 5 is needed because the text contains zero bytes; without it the
    // string would end after the first byte.
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, not interlaced
    chunk("IHDR", ihdr);
    chunk("IDAT", zlib);
    chunk("IEND", "");
    return png;
}

// On Linux ru_maxrss is given in kilobytes, hence the division. It is the highest use since the
// process started and does not go down when memory is freed, so a difference between two readings
// shows only a new peak.
long peakMemoryMB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

TEST_F(Promotions, PicturesPastThePixelBoundAreRefusedBeforeTheyAreDecoded) {
    // 2048 pixels is the largest side allowed, and each side is tested by itself: 2049 x 100 is
    // refused although it has far fewer pixels than 2048 x 2048, which shows.
    struct Case {
        int w, h;
        const char* format;
        bool shows;
    } cases[] = {
        {2048, 2048, "png", true}, {2049, 100, "png", false}, {100, 2049, "png", false}, {1, 1, "png", true},
        {980, 700, "jpg", true},   {3000, 200, "jpg", false}, {200, 2500, "jpg", false},
        // Other formats say their size in ways of their own: a download must be a PNG or a JPEG.
        {98, 70, "bmp", false},
    };
    launchNumber(1);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " " + c.format);
        relaunch();
        picture_ = plainPicture(dataDir, c.w, c.h, 90, 170, 220, c.format);
        ASSERT_FALSE(picture_.empty());
        Files f;
        f.value = "bound-" + std::to_string(++n);
        serve(f);
        settle();
        EXPECT_EQ(popupShown(), c.shows);
        EXPECT_EQ(bw::norvanepromos.failed(), !c.shows);
        // One comparison covers both outcomes: a promotion that showed must be the one stored, and
        // a refused one must not be. The value is new in every pass, so an older entry cannot
        // match by chance.
        EXPECT_EQ(saved() == f.link + f.value, c.shows);
        if (!c.shows) EXPECT_EQ(popupObjectsOnStage(), 0);
    }

    // The picture that took 2 GB: a 250 KB file of 16000 x 16000 pixels.
    relaunch();
    picture_ = hugeBlackPng(16000);
    // The file has to be small for the test to mean anything: it must be the size stated in its
    // header that gets it refused, not the length of the download.
    ASSERT_LT(picture_.size(), 400u * 1024);
    Files f;
    f.value = "huge";
    const long before = peakMemoryMB();
    serve(f);
    settle();
    EXPECT_FALSE(popupShown());
    EXPECT_TRUE(bw::norvanepromos.failed());
    EXPECT_EQ(popupObjectsOnStage(), 0);
    // Decoded at four bytes a pixel, 16000 x 16000 pixels would take 1,024,000,000 bytes, so a
    // rise of less than 100 MB shows that no such surface was made. The first reading is taken
    // before serve, ahead of the fetch.
    EXPECT_LT(peakMemoryMB() - before, 100) << "the picture was decoded before it was refused";
}

// The pictures a careless or hostile server could serve, as the game meets them at launch: the game
// goes on (its frames run and the player's touches reach the screen on show), a bad picture shows
// nothing and is remembered as refused, and the next launch does not fetch it again; good ones show.
TEST_F(Promotions, HostilePicturesCancelThePromotionAndAreNotFetchedAgain) {
    namespace pic = bwtest::pictures;
    // The two good pictures are the raw material for the cut and damaged ones, and they are served
    // whole as well. That they show proves that it was the damage, and not the size or the
    // encoder, that got the others refused.
    const std::string goodPng = pic::encodedPng(700, 420, 90, 170, 220);
    const std::string goodJpeg = pic::encodedJpeg(700, 420, 220, 170, 90);
    const struct {
        const char* what;
        std::string bytes;
        bool shows;
    } cases[] = {
        {"a text chunk claiming two gigabytes", pic::pngTextBomb(), false},
        {"a progressive JPEG of 40000 tiny scans", pic::progressiveJpeg(700, 420, 40000), false},
        {"a JPEG of one scan more than the bound", pic::progressiveJpeg(700, 420, eng::kMaxJpegScans), false},
        {"a PNG cut short", pic::cut(goodPng, 30), false},
        {"a JPEG cut short", pic::cut(goodJpeg, 30), false},
        {"a JPEG cut inside its frame header", pic::jpegCutInFrameHeader(9), false},
        {"a PNG with a damaged CRC", pic::damagedCrc(goodPng), false},
        {"a PNG chunk past the end", pic::chunkPastTheEnd(goodPng), false},
        {"a good PNG", goodPng, true},
        {"a good JPEG", goodJpeg, true},
        {"a good progressive JPEG", pic::progressiveJpeg(700, 420, 9), true},
    };
    launchNumber(1);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        relaunch();
        picture_ = c.bytes;
        Files f;
        f.value = "picture-" + std::to_string(++n);
        // Both keys are read before the fetch, since earlier cases have left their own entries
        // there. The checks below need to know which of the two has changed.
        const std::string promo = f.link + f.value, seenBefore = saved(), refusedBefore = refused();
        serve(f);
        const long frames = engine->frames();
        settle();
        EXPECT_GT(engine->frames() - frames, 30);
        EXPECT_TRUE(pictureAskedFor());
        EXPECT_EQ(popupShown(), c.shows);
        EXPECT_EQ(bw::norvanepromos.failed(), !c.shows);
        if (c.shows) {
            EXPECT_EQ(saved(), promo);
            saveShot("promo_picture_" + std::to_string(n));
            ASSERT_TRUE(d.tapOn("NorvanePromo_no.png"));
            d.wait(100);
        } else {
            EXPECT_EQ(popupObjectsOnStage(), 0);
            EXPECT_EQ(saved(), seenBefore) << "a refused picture is not a promotion seen";
            EXPECT_EQ(refused(), promo);
            toMenu();  // the game answers its player
            EXPECT_EQ(d.scene(), "menu");
        }
        // The next launch hears the same promotion and leaves its picture alone.
        relaunch();
        // The same files go out again at the addresses of the new launch. Value and link are heard
        // again, and they are enough for the game to recognise a promotion it has already shown or
        // refused without asking for the picture.
        serve(f);
        settle();
        EXPECT_FALSE(pictureAskedFor()) << "the picture was fetched again";
        EXPECT_FALSE(popupShown());
        // Showing a good picture leaves the refused key as it was, so the entry of the last
        // refused promotion outlives a later success.
        EXPECT_EQ(refused(), c.shows ? refusedBefore : promo);
    }
}

// A decode that never ends (a decoder stuck in a file the check let through) does not hold the game:
// the player plays on, the promotion is given up when its time is out and not fetched again.
TEST_F(Promotions, APictureThatTakesTooLongToDecodeIsGivenUp) {
    // Shared between the test and the decoding thread. released is guarded by m and announced
    // through cv; entered and done are atomics because the test polls them between frames. It is
    // held by a shared_ptr that the decode function copies, so it lives on if the decoder outlasts
    // the test body.
    struct Stall {
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
        std::atomic<bool> entered{false}, done{false};
    };
    auto stall = std::make_shared<Stall>();
    relaunch();
    // This launch's fetcher, with a decoder whose decode waits until the test lets it go.
    bw::norvanepromos.create({"Brainwarp3"}, nullptr,
                             std::make_unique<eng::PictureDecoder>(*engine, std::chrono::milliseconds(2000),
                                                                   [stall](const std::string& path, std::string& why) {
                                                                       // Set before the wait, so the test knows that the
                                                                       // decode has really begun and is stuck, and not
                                                                       // merely that it was requested.
                                                                       stall->entered = true;
                                                                       std::unique_lock<std::mutex> lock(stall->m);
                                                                       // The predicate makes the wait immune to spurious
                                                                       // wake-ups, and to a release that comes before the
                                                                       // thread gets here.
                                                                       stall->cv.wait(lock, [&] { return stall->released; });
                                                                       // Once let go, it decodes the file for real. The
                                                                       // late result is then a good picture, so if it does
                                                                       // not appear, the reason is its lateness and not a
                                                                       // failed decode.
                                                                       SDL_Surface* s = eng::ImageCache::decodeOutside(path, why);
                                                                       stall->done = true;
                                                                       return s;
                                                                   }));
    bw::norvanepromos.show();
    // Served after create, because the answers must be registered with the fetcher that is now in
    // place and under its addresses.
    Files f;
    f.value = "slow";
    serve(f);
    const auto until0 = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stall->entered && std::chrono::steady_clock::now() < until0) {
        d.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(stall->entered);
    // The player answers the sounds screen while the picture is being decoded.
    toMenu();
    // The decoder has 2000 ms and is still waiting, so the touches that led to the menu were
    // handled during the decode. The settle that follows waits up to 20 seconds, long enough for
    // that limit to run out.
    EXPECT_FALSE(bw::norvanepromos.settled()) << "the decode was over before the player's touch";
    settle();
    EXPECT_TRUE(bw::norvanepromos.failed());
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(refused(), f.link + f.value);
    {
        std::lock_guard<std::mutex> lock(stall->m);
        // Changed under the lock that the waiting thread uses for its check, so the change cannot
        // slip in between the check and the wait and be missed.
        stall->released = true;
    }
    stall->cv.notify_all();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stall->done && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // done is set just before the decode function returns, so the result may still be on its way.
    // A few more frames give the game the chance to receive it, and it has to ignore it.
    d.frames(5);
    EXPECT_FALSE(popupShown()) << "the picture that came too late was shown";

    relaunch();
    serve(f);
    settle();
    EXPECT_FALSE(pictureAskedFor());
}

TEST_F(Promotions, EveryPictureShapeKeepsThePictureAndBothBadgesOnScreen) {
    struct Case {
        int w, h;        // pixels of the picture
        int sw, sh;      // pixels of the screen
    } cases[] = {
        {980, 700, 480, 320},   {2048, 1400, 480, 320}, {700, 2048, 480, 320}, {2048, 60, 480, 320},
        {40, 2000, 480, 320},   {12, 12, 480, 320},     {2048, 2048, 1024, 768}, {2048, 900, 1280, 720},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " on " + std::to_string(c.sw) + " x " +
                     std::to_string(c.sh));
        // Every case is a launch of its own on another screen size. SetUp was the first launch, so
        // even the first case here is one on which a promotion may show.
        startGame({}, c.sw, c.sh);
        picture_ = plainPng(dataDir, c.w, c.h, 90, 170, 220);
        Files f;
        f.value = "shape-" + std::to_string(++n);
        serve(f);
        settle();
        auto p = picture();
        ASSERT_TRUE(p) << "launch " << bw::settings.number("AppLaunchCount", 0);
        // As large as it was drawn (pixels over 3.5) when that fits; never larger, never stretched.
        EXPECT_LE(p->w, c.w / 3.5 + 1e-6);
        // Width and height must shrink by the same factor, whatever the screen. The 980 x 700
        // picture fits as it is and has to keep its full 280 units, which catches a layout that
        // shrinks without need.
        EXPECT_NEAR(p->w / p->h, static_cast<double>(c.w) / c.h, 1e-6);
        if (c.w == 980) EXPECT_NEAR(p->w, 280, 1e-6);
        EXPECT_GE(p->x - p->w / 2, layout().minVisibleX);
        EXPECT_LE(p->x + p->w / 2, layout().maxVisibleX);
        EXPECT_GE(p->y - p->h / 2, layout().minVisibleY);
        EXPECT_LE(p->y + p->h / 2, layout().maxVisibleY);
        auto no = d.imageAt("NorvanePromo_no.png"), yes = d.imageAt("NorvanePromo_yes.png");
        ASSERT_TRUE(no && yes);
        for (const auto& badge : {*no, *yes}) {
            EXPECT_GE(badge.x - badge.w / 2, layout().minVisibleX);
            EXPECT_LE(badge.x + badge.w / 2, layout().maxVisibleX);
            EXPECT_GE(badge.y - badge.h / 2, layout().minVisibleY);
            EXPECT_LE(badge.y + badge.h / 2, layout().maxVisibleY);
        }
        // Placed 20 units in from the corners, the badges are the picture's width minus 40 apart:
        // 240 for a width of 280. The 12-pixel picture is about 3.4 units wide, which would give
        // -36.6, with the badges past each other. Small pictures therefore need a placement of
        // their own, at least one badge width of 32 apart.
        EXPECT_GE(yes->x - no->x, 32) << "the two badges do not cover each other";
        saveShot("promo_shape_" + std::to_string(n));
        // The no badge still closes, the yes badge still opens.
        if (n % 2) {
            // Odd passes close with one badge and even passes open with the other, so both are
            // tried across the shapes without showing each promotion twice.
            ASSERT_TRUE(d.tapOn("NorvanePromo_no.png"));
            d.wait(100);
            EXPECT_TRUE(engine->opener.opened().empty());
        } else {
            ASSERT_TRUE(d.tapOn("NorvanePromo_yes.png"));
            d.wait(100);
            EXPECT_EQ(engine->opener.opened(), std::vector<std::string>{f.link});
        }
        EXPECT_EQ(popupObjectsOnStage(), 0);
    }
}

TEST_F(Promotions, TheDownloadIsShownFromItsExactPathOnly) {
    // Pictures planted beside the download, named as the sharper variants of a built-in picture would be.
    startGame({}, 960, 640);  // a scale of 2: built-in pictures come from their "@2x" files here
    launchNumber(2);
    const std::string planted = plainPng(dataDir, 600, 600, 255, 0, 0);
    // Written after the launch and before the answers are served, so the planted files are in the
    // folder when the download arrives. At 600 x 600 pixels they would be drawn about 171 units
    // wide and not 280, so the width alone tells them apart.
    for (const char* name : {"NorvanePromoImage@2x.png", "NorvanePromoImage@4x.png"})
        std::ofstream(tempDir + "/" + name, std::ios::binary) << planted;
    serve({});
    settle();
    auto p = picture();
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->w, 980 / 3.5, 1e-6) << "a planted file was shown instead of the download";
    EXPECT_NEAR(p->h, 700 / 3.5, 1e-6);
    // And what is drawn is the download's sky, not the planted red.
    const std::string shotPath = dataDir + "/exact.png";
    ASSERT_TRUE(engine->capture(shotPath));
    SDL_Surface* shot = IMG_Load(shotPath.c_str());
    ASSERT_TRUE(shot);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(shot);
    ASSERT_TRUE(rgba);
    const double k = engine->screen().k;
    // Turns a point in units into a pixel of the captured picture: k is the number of pixels per
    // unit, and the capture starts at the visible corner. The point lies 100 units left of the
    // centre and 60 above it, which is pixel (140, 140) of the download: plain sky of 90, 170,
    // 220, clear of the frame and the title plate. The planted red of 255, 0, 0 would fail both
    // colour checks.
    const int px = static_cast<int>((p->x - 100 - layout().minVisibleX) * k), py = static_cast<int>((p->y - 60 - layout().minVisibleY) * k);
    // ABGR8888 lies in memory as red, green, blue, alpha on a little-endian machine, so at[0] is
    // red and at[2] is blue. The pitch is in bytes and may be more than the width times four.
    const auto* at = static_cast<const Uint8*>(rgba->pixels) + py * rgba->pitch + px * 4;
    EXPECT_LT(at[0], 150) << "red " << int(at[0]) << " green " << int(at[1]) << " blue " << int(at[2]);
    EXPECT_GT(at[2], 150);
    SDL_FreeSurface(rgba);
}

TEST_F(Promotions, ARelativeTempFolderStillShowsThePromotion) {
    // The game started from a folder of its own, given its temporary folder relative to it.
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process. It is changed before the launch, so that
    // the relative name is resolved against dataDir.
    std::filesystem::current_path(dataDir);
    std::filesystem::create_directories("relative-tmp");
    tempDir = "relative-tmp";
    relaunch();
    serve({});
    settle();
    // Looks for the picture under its absolute path: the game must have completed the relative
    // folder by itself. The result is kept in a variable so that the working folder is restored
    // before any check, and a failure does not leave later tests in the wrong place.
    const bool shown = d.imageAt(dataDir + "/relative-tmp/" + bw::NorvanePromos::kImageFile).has_value();
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(shown) << "the downloaded picture was looked for among the built-in pictures";
    EXPECT_FALSE(bw::norvanepromos.failed());
}

// ---- the temporary folder -----------------------------------------------------------------------

TEST(PrivateTempFolder, IsTheGamesOwnAndNobodyElsesAndTheGameUsesIt) {
    namespace fs = std::filesystem;
    // lstat looks at the name itself and does not follow a link, so a link to a perfectly private
    // folder still fails the directory test. The mode must be exactly 0700, and the owner must be
    // the user running the test.
    auto privateMode = [](const std::string& dir) {
        struct stat st {};
        return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
    };
    const std::string base = bwtest::freshDir("private-base");
    const std::string named = base + "/brainwarp3-" + std::to_string(::getuid());
    std::string why;
    EXPECT_EQ(bw::privateTempDir(why, base), named) << why;
    EXPECT_TRUE(privateMode(named));
    EXPECT_EQ(bw::privateTempDir(why, base), named) << "the same folder on the next launch";

    // Each case breaks one condition of privateMode: the first has the wrong mode, the second is a
    // link although its target is private, the third is not a folder at all. In all three the game
    // must leave the name alone and use another.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;  // what stands at the folder's name already
    } cases[] = {
        {"a folder open to everyone", [](const std::string& at) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::all);
         }},
        {"a link to a folder elsewhere", [](const std::string& at) {
             fs::create_directory(at + "-target");
             fs::permissions(at + "-target", fs::perms::owner_all);
             fs::create_directory_symlink(at + "-target", at);
         }},
        {"a file", [](const std::string& at) { std::ofstream(at) << "x"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The index of the case names its folder, so nothing planted by one case is in the way of
        // the next.
        const std::string other = bwtest::freshDir(std::string("private-") + std::to_string(&c - cases));
        const std::string taken = other + "/brainwarp3-" + std::to_string(::getuid());
        c.plant(taken);
        const std::string got = bw::privateTempDir(why, other);
        ASSERT_FALSE(got.empty()) << why;
        EXPECT_NE(got, taken);
        // The replacement has a different name but lies in the same parent, so a taken name does
        // not send the game's files elsewhere.
        EXPECT_EQ(fs::path(got).parent_path(), fs::path(other));
        EXPECT_TRUE(privateMode(got));
    }

    // The game itself, given no temporary folder, makes its private one in the system's.
    const std::string tmp = bwtest::freshDir("private-game");
    // Runs the real program for two frames in a changed environment. XDG_RUNTIME_DIR is unset and
    // TMPDIR points to a fresh folder, so the private folder has to appear there and the result
    // does not depend on the machine's own settings.
    ASSERT_TRUE(runProcess({"env", "-u", "XDG_RUNTIME_DIR", "TMPDIR=" + tmp, BW_BINARY, "--headless", "--frames", "2",
                            "--data-dir", tmp + "/data"})
                    .exited(0));
    EXPECT_TRUE(privateMode(tmp + "/brainwarp3-" + std::to_string(::getuid())));
}

// ---- the HTTP service ---------------------------------------------------------------------------

// A one-thread HTTP server on 127.0.0.1 with canned answers; it stops itself after ten seconds.
class LoopbackServer {
public:
    // One canned answer. Without a length the client learns where the body ends only from the
    // closing of the connection, which is how the tests make it meet a size limit in the middle of
    // a transfer.
    struct Reply {
        int status = 200;
        std::string body;
        bool withLength = true;
        bool hang = false;  // read the request, answer nothing
        long retryAfter = 0;  // a Retry-After header when set
    };
    explicit LoopbackServer(std::map<std::string, Reply> routes) : routes_(std::move(routes)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one, so tests running side by side do not collide.
        // The number is read back after the bind and kept in host byte order for url().
        a.sin_port = 0;
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The thread starts only if both calls succeed. Otherwise port_ stays 0 and ok() is false,
        // which tests must check before they use an address.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
            port_ = ntohs(a.sin_port);
            thread_ = std::thread([this] { loop(); });
        }
    }
    // The thread is joined before any socket is closed, because the loop uses fd_ and adds to
    // hung_. An idle loop notices stop_ within about 20 ms, the limit of its poll.
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int h : hung_) ::close(h);
        ::close(fd_);
    }
    bool ok() const { return port_ != 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Counts replies that have been sent. A request that is left hanging appears in requests() but
    // not here.
    int served() const { return served_; }
    // Every request read, head and body.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    // Handles one connection at a time, from accept to close. The short poll on the listening
    // socket is what lets the loop look at stop_ and the deadline even when nobody connects.
    void loop() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[2048];
            // The head may come in several pieces, so reading goes on until the blank line that
            // ends it. Two seconds of silence, a closed connection or an error ends the wait, and
            // what has arrived is used as it is.
            while (req.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            // A body the head announces is read too, and the request kept whole.
            const auto headEnd = req.find("\r\n\r\n");
            std::size_t length = 0;
            // The header counts only if it stands before the end of the head, so the same words
            // inside a body are not taken for it. 16 is the length of "Content-Length: ", and
            // strtoul stops at the line end after the digits.
            if (const auto at = req.find("Content-Length: "); at != std::string::npos && at < headEnd)
                length = std::strtoul(req.c_str() + at + 16, nullptr, 10);
            // The request is complete at the head, the 4 bytes of the blank line and the announced
            // body. Part of the body may already have come with the head, so the total size is
            // compared, not the bytes read here.
            while (headEnd != std::string::npos && req.size() < headEnd + 4 + length) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Stored before the route is looked up, so requests that are left hanging or
                // answered with 404 are listed too.
                requests_.push_back(req);
            }
            std::string path;
            // Reads two words into the same string: the method first, which the target then
            // replaces. From "GET /value.txt?timeStamp=1 HTTP/1.1" remains
            // "/value.txt?timeStamp=1", and the part before the question mark, "/value.txt",
            // selects the route.
            std::istringstream(req) >> path >> path;
            auto it = routes_.find(path.substr(0, path.find('?')));
            Reply r = it != routes_.end() ? it->second : Reply{404, "not here"};
            if (r.hang) {
                // The socket is kept open, since closing it would give the client an immediate
                // error instead of silence. The destructor closes it after the thread has ended.
                hung_.push_back(c);
                continue;
            }
            std::string head = "HTTP/1.1 " + std::to_string(r.status) + (r.status == 200 ? " OK" : " Error") + "\r\n";
            if (r.withLength) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
            if (r.retryAfter) head += "Retry-After: " + std::to_string(r.retryAfter) + "\r\n";
            head += "Connection: close\r\n\r\n";
            std::string all = head + r.body;
            ::send(c, all.data(), all.size(), MSG_NOSIGNAL);
            ::close(c);
            // Raised after the send and the close, so a test that sees the count change knows the
            // whole answer has gone out.
            ++served_;
        }
    }

    std::map<std::string, Reply> routes_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    int fd_ = -1, port_ = 0;
    std::vector<int> hung_;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

// Runs frames until `done` holds, for at most a few seconds of real time.
template <class F>
bool pumpUntil(bw::Driver& d, F done, int ms = 5000) {
    // Measured in real time because the worker thread and the sockets know nothing of game time.
    // Frames must run in between, as completions are delivered by them, and the sleep leaves the
    // worker room to make progress. done is tested before the clock, so a condition that is
    // already true succeeds without a frame.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        d.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Frames until every request has its answer (8 s at most).
bool pumpUntilAll(bw::Driver& d, const std::vector<std::optional<eng::HttpResult>>& results) {
    // An empty optional means that no completion has come yet, so a request counts as answered
    // whether it succeeded or failed.
    return pumpUntil(d, [&] { return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }); }, 8000);
}

using HttpTest = GameTest;

TEST_F(HttpTest, WorkerPostsCompletionsForTheFrameLoop) {
    LoopbackServer server({{"/value.txt", {200, "spring-1"}}});
    ASSERT_TRUE(server.ok());
    eng::CurlHttp http(*engine);
    const auto gameThread = std::this_thread::get_id();
    bool called = false;
    std::thread::id calledOn;
    eng::HttpResult got;
    http.get(server.url("/value.txt?timeStamp=1"), [&](const eng::HttpResult& r) {
        called = true;
        calledOn = std::this_thread::get_id();
        got = r;
    });
    // The answer has gone out; without a frame the completion waits in the queue.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.served() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The server is finished with the answer, but the worker still has to read it and queue the
    // completion. The pause gives it time for that, so that called being false means the
    // completion is waiting for a frame and not that it is late.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(called) << "a completion ran outside the frame loop";
    ASSERT_TRUE(pumpUntil(d, [&] { return called; }));
    EXPECT_EQ(calledOn, gameThread);
    EXPECT_FALSE(got.isError) << got.message;
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.text, "spring-1");
}

TEST_F(HttpTest, CurlTransfersAndTheirFailures) {
    std::string big(5000, 'x');
    LoopbackServer server({{"/link.txt", {200, "https://norvanegames.example/x"}},
                           {"/big-with-length", {200, big, true}},
                           {"/big-streamed", {200, big, false}},
                           {"/slow", {200, "", true, true}},
                           {"/image.png", {200, std::string("\x89PNG\r\n\x1a\n-bytes", 14)}}});
    ASSERT_TRUE(server.ok());
    eng::HttpLimits limits;
    // 1000 bytes for text and files, against the 5000 of the big bodies, and a timeout of 600 ms
    // so that the request without an answer fails well within the eight seconds of pumpUntilAll.
    limits.maxTextBytes = 1000;
    limits.maxFileBytes = 1000;
    limits.totalTimeoutMs = 600;
    limits.connectTimeoutMs = 600;
    eng::CurlHttp http(*engine, limits);
    // A file already in the folder survives a failed download.
    std::ofstream(tempDir + "/kept.png") << "old picture";

    struct Case {
        const char* what;
        bool download;
        std::string url, fileName;
        bool isError;
        std::string text;       // get: the body; download: the file's bytes
        std::string inMessage;  // part of the failure's message
    } cases[] = {
        {"text", false, server.url("/link.txt?timeStamp=5"), "", false, "https://norvanegames.example/x", ""},
        {"not found", false, server.url("/nothing.txt"), "", true, "", ""},
        {"text over the limit (length given)", false, server.url("/big-with-length"), "", true, "", "larger"},
        {"text over the limit (streamed)", false, server.url("/big-streamed"), "", true, "", "larger"},
        {"no answer in time", false, server.url("/slow"), "", true, "", ""},
        {"not a web address", false, "ftp://127.0.0.1/link.txt", "", true, "", "http"},
        {"file", true, server.url("/image.png"), "promo.png", false, std::string("\x89PNG\r\n\x1a\n-bytes", 14), ""},
        {"file over the limit", true, server.url("/big-streamed"), "kept.png", true, "old picture", "larger"},
        {"file not found", true, server.url("/gone.png"), "kept.png", true, "old picture", ""},
        {"file name with a folder in it", true, server.url("/image.png"), "../escape.png", true, "", "file name"},
    };
    std::vector<std::optional<eng::HttpResult>> results(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index is captured by value, as i moves on before the answer comes. results already
        // has its full size and is not resized, so the reference and its slots stay valid until
        // the last completion.
        auto done = [&results, i](const eng::HttpResult& r) { results[i] = r; };
        if (cases[i].download)
            http.download(cases[i].url, tempDir, cases[i].fileName, done);
        else
            http.get(cases[i].url, done);
    }
    ASSERT_TRUE(pumpUntilAll(d, results));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& r = *results[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.isError, c.isError) << r.message;
        if (!c.inMessage.empty()) EXPECT_NE(r.message.find(c.inMessage), std::string::npos) << r.message;
        if (!c.download && !c.isError) EXPECT_EQ(r.text, c.text);
        // Leaves out the case whose name begins with "..", as it has no file in this folder to
        // read. For failed downloads the expected text is the old content of kept.png, so this
        // comparison also shows that a failure does not touch the existing file.
        if (c.download && !c.fileName.empty() && c.fileName[0] != '.') {
            EXPECT_EQ(readFile(tempDir + "/" + c.fileName), c.text);
            if (!c.isError) EXPECT_EQ(r.path, tempDir + "/" + c.fileName);
        }
    }
    // The name "../escape.png" would land in the parent of the temporary folder, so that is where
    // its absence is checked.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(tempDir).parent_path() / "escape.png"));
    for (auto& entry : std::filesystem::directory_iterator(tempDir))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << "left behind: " << entry.path();
}

TEST_F(HttpTest, CurlPostsAJsonBodyAndKeepsARefusalsWords) {
    LoopbackServer server({{"/api/runs", {202, R"({"id":"0123456789abcdef"})"}},
                           {"/api/busy", {503, R"({"error":"queue full"})", true, false, 17}},
                           {"/api/bad", {400, R"({"error":"bad name"})"}},
                           {"/api/big", {200, std::string(5000, 'x')}}});
    ASSERT_TRUE(server.ok());
    eng::HttpLimits limits;
    limits.maxTextBytes = 1000;
    limits.maxPostBytes = 4000;
    eng::CurlHttp http(*engine, limits);
    // The body has 24 + 3000 + 2 = 3026 bytes, below the limit of 4000. The case that adds 2000
    // spaces reaches 5026 and must be turned down before anything is sent.
    const std::string body = R"({"token":"ab","replay":")" + std::string(3000, 'A') + "\"}";
    struct Case {
        const char* what;
        std::string url, body;
        bool isError;
        int status;
        // A refusal keeps the server's words and its status, so the caller can show the reason. An
        // answer over the limit keeps the status 200 but is still an error with empty text, and
        // where no request went out the status is 0.
        std::string text, inMessage;
        long retryAfter;
    } cases[] = {
        {"taken", server.url("/api/runs"), body, false, 202, R"({"id":"0123456789abcdef"})", "", 0},
        {"busy, later", server.url("/api/busy"), body, true, 503, R"({"error":"queue full"})", "503", 17},
        {"refused", server.url("/api/bad"), body, true, 400, R"({"error":"bad name"})", "400", 0},
        {"an answer over the limit", server.url("/api/big"), body, true, 200, "", "larger", 0},
        {"a body over the limit", server.url("/api/runs"), body + std::string(2000, ' '), true, 0, "", "larger", 0},
        {"not a web address", "ftp://127.0.0.1/api/runs", body, true, 0, "", "http", 0},
    };
    std::vector<std::optional<eng::HttpResult>> results(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) http.post(cases[i].url, cases[i].body, [&results, i](const eng::HttpResult& r) { results[i] = r; });
    ASSERT_TRUE(pumpUntilAll(d, results));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& r = *results[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.isError, c.isError) << r.message;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.retryAfterSeconds, c.retryAfter);
        if (!c.inMessage.empty()) EXPECT_NE(r.message.find(c.inMessage), std::string::npos) << r.message;
    }
    // What reached the server: a POST with its JSON type and the body whole; nothing over the limit.
    const auto requests = server.requests();
    // Four of the six cases reach the server. The body that is too long and the address that is
    // not http fail beforehand and must leave no trace here.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& req : requests) {
        EXPECT_EQ(req.rfind("POST /api/", 0), 0u) << req.substr(0, 40);
        EXPECT_NE(req.find("Content-Type: application/json\r\n"), std::string::npos);
        EXPECT_EQ(req.substr(req.find("\r\n\r\n") + 4), body);
    }
}

TEST_F(HttpTest, StoppingTheWorkerDropsWhatIsStillRunning) {
    LoopbackServer server({{"/slow", {200, "", true, true}}});
    ASSERT_TRUE(server.ok());
    bool called = false;
    {
        eng::HttpLimits limits;
        // With a limit of a minute, a service that waited for its transfer when destroyed would
        // hold the test up noticeably. The inner scope ends the service while the first request is
        // still without an answer.
        limits.totalTimeoutMs = 60000;
        eng::CurlHttp http(*engine, limits);
        http.get(server.url("/slow"), [&](const eng::HttpResult&) { called = true; });
        http.get(server.url("/slow"), [&](const eng::HttpResult&) { called = true; });  // never started
        // Gives the worker time to start the first transfer, so that the destructor meets one that
        // is running and one still queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }  // the running transfer is aborted; this does not wait for the minute
    // The condition is always false, so this simply runs frames for 300 ms and its result has no
    // meaning. A completion still in the queue would be delivered now and set called, which is
    // declared outside the scope so that it is still there to be written.
    pumpUntil(d, [] { return false; }, 300);
    EXPECT_FALSE(called) << "a completion arrived after its service was gone";
}

}  // namespace
