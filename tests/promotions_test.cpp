// The promotion pop-up (fetched at start-up from the maker's server, shown once from the second launch
// on) and the HTTP service under it: the local fake the tests and headless runs use, and the libcurl
// worker against a small loopback server.
#include <SDL.h>
#include <SDL_image.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "Harness.h"
#include "app/BuildSettings.h"
#include "app/Globals.h"
#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/platform/Http.h"
#include "services/NorvanePromos.h"
#include "store/Settings.h"

using namespace bwtest;
using bw::HEIGHT;
using bw::maxVisibleX;
using bw::maxVisibleY;
using bw::minVisibleX;
using bw::minVisibleY;
using bw::WIDTH;

namespace {

void saveShot(const std::string& name) {
    std::string dir = std::getenv("BW_SHOTS_DIR") ? std::getenv("BW_SHOTS_DIR") : "";
    if (!dir.empty()) eng::engine().capture(dir + "/" + name + ".png");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A promotion picture of 980 x 700 pixels (280 x 200 units on screen): a sky, a hill and a sun.
std::string promoPicturePng(const std::string& scratchDir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 980, 700, 32, SDL_PIXELFORMAT_ARGB8888);
    auto fill = [&](int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
        SDL_Rect rc{x, y, w, h};
        SDL_FillRect(s, &rc, SDL_MapRGB(s->format, r, g, b));
    };
    fill(0, 0, 980, 700, 60, 40, 30);          // frame
    fill(14, 14, 952, 672, 90, 170, 220);      // sky
    fill(14, 470, 952, 216, 100, 170, 80);     // hill
    fill(700, 90, 160, 160, 250, 200, 60);     // sun
    fill(120, 200, 420, 120, 181, 67, 55);     // a title plate
    std::string path = scratchDir + "/promo-source.png";
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return readFile(path);
}

class Promotions : public GameTest {
protected:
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
        if (picture_.empty()) picture_ = promoPicturePng(dataDir);
        auto put = [&](const std::string& url, bool fails, const std::string& body, int delay) {
            if (fails)
                http.fail(url, delay);
            else
                http.respond(url, body, delay);
        };
        put(bw::norvanepromos.imageAddress(), f.imageFails, picture_, f.imageDelay);
        put(bw::norvanepromos.linkAddress(), f.linkFails, f.link, f.linkDelay);
        put(bw::norvanepromos.valueAddress(), f.valueFails, f.value, f.valueDelay);
    }

    // The next launch of the game on the same documents: the launch count goes up by one.
    void relaunch(bw::AppOptions opts = {}) { startGame(opts); }

    // Launches until the launch count is n (SetUp was the first).
    void launchNumber(int n) {
        while (bw::settings.number("AppLaunchCount", 0) < n) relaunch();
        ASSERT_EQ(bw::settings.number("AppLaunchCount", 0), n);
    }

    std::string picturePath() const { return tempDir + "/" + bw::NorvanePromos::kImageFile; }
    std::optional<bw::SeenObject> picture() { return d.imageAt(picturePath()); }
    bool popupShown() { return picture().has_value(); }

    std::string saved() {
        auto v = bw::settings.loadVar("SavedNorvanePromo");
        if (!v) return "-";
        auto* s = std::get_if<std::string>(&*v);
        return s ? *s : "(a number)";
    }

    // Every object of the pop-up that is still on the stage.
    int popupObjectsOnStage() {
        int n = 0;
        for (auto& c : engine->stage->children())
            if (c->name.rfind("promo", 0) == 0 && !c->removed()) ++n;
        return n;
    }

    std::string picture_;
};

TEST_F(Promotions, AddressesNameTheGamePlatformAndLaunchTime) {
    struct Case {
        const char* platform;
        const char* segment;
    } cases[] = {{"desktop", "iOS"}, {"ios", "iOS"}, {"android", "Android"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        long long before = std::time(nullptr);
        bw::AppOptions opts;
        opts.platform = c.platform;
        relaunch(opts);
        long long after = std::time(nullptr);
        const auto& asked = fake().requested();
        ASSERT_EQ(asked.size(), 3u) << "all three fetches start at once";
        std::string folder = bw::build::promoServerBase() + "/NorvanePromos/Brainwarp3/" + c.segment + "/";
        for (const char* file : {"image.png", "link.txt", "value.txt"}) {
            std::string prefix = folder + file + "?timeStamp=";
            bool found = false;
            for (const auto& url : asked) {
                if (url.rfind(prefix, 0) != 0) continue;
                found = true;
                long long stamp = std::stoll(url.substr(prefix.size()));
                EXPECT_GE(stamp, before);
                EXPECT_LE(stamp, after);
                EXPECT_EQ(url, prefix + std::to_string(stamp)) << "nothing after the seconds";
            }
            EXPECT_TRUE(found) << "no request for " << prefix;
        }
    }
    // With nothing on the fake server all three fail: no pop-up and nothing stored.
    d.wait(300);
    EXPECT_TRUE(bw::norvanepromos.failed());
    EXPECT_EQ(popupObjectsOnStage(), 0);
    EXPECT_EQ(saved(), "-");
}

TEST_F(Promotions, FirstLaunchShowsNothingEvenWhenAllThreeArrive) {
    ASSERT_EQ(bw::settings.number("AppLaunchCount", 0), 1);
    serve({});
    d.wait(1000);
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(popupObjectsOnStage(), 0);
    EXPECT_EQ(saved(), "-") << "an unshown promotion is not remembered";

    relaunch();  // the same files on the second launch do show
    serve({});
    d.wait(600);
    EXPECT_TRUE(popupShown());
    EXPECT_EQ(saved(), "https://norvanegames.example/store/brainwarp4spring-1");
}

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
        d.wait(600);
        EXPECT_EQ(popupShown(), l.shows);
        EXPECT_EQ(saved(), f.link + l.value);
        if (l.shows) {
            d.tapOn("NorvanePromo_no.png");
            d.wait(100);
        }
        d.wait(2000);
        EXPECT_FALSE(popupShown()) << "at most one pop-up a launch";
        EXPECT_EQ(fake().requested().size(), 3u);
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
        f.link += std::string(c.linkLength - f.link.size(), 'a');
        // A new promotion every time (its first letter), so only the length decides.
        f.value = std::string(1, static_cast<char>('A' + (&c - cases)));
        for (size_t i = 1; i < c.valueLength; ++i) f.value += c.multiByte ? "\xC3\xA9" : "v";
        ASSERT_EQ(f.link.size(), c.linkLength);
        ASSERT_EQ(bw::utf8Length(f.value), c.valueLength);
        serve(f);
        std::string before = saved();
        d.wait(600);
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
    auto make = [](bool imageFails, bool linkFails, bool valueFails, int imageDelay, int linkDelay, int valueDelay) {
        Files f;
        f.imageFails = imageFails, f.linkFails = linkFails, f.valueFails = valueFails;
        f.imageDelay = imageDelay, f.linkDelay = linkDelay, f.valueDelay = valueDelay;
        return f;
    };
    const Case cases[] = {
        {"link fails after image and value arrived", make(false, true, false, 1, 20, 2)},
        {"image fails after link and value arrived", make(true, false, false, 20, 1, 2)},
        {"value fails first, then the link arrives", make(false, false, true, 20, 10, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        relaunch();
        serve(c.files);
        d.wait(1000);
        EXPECT_TRUE(bw::norvanepromos.failed());
        EXPECT_FALSE(popupShown());
        EXPECT_EQ(popupObjectsOnStage(), 0);
        EXPECT_EQ(saved(), "-");
    }
    relaunch();  // the next launch tries again
    serve({});
    d.wait(600);
    EXPECT_TRUE(popupShown());
}

TEST_F(Promotions, PictureThatDoesNotDecodeCancelsQuietly) {
    launchNumber(2);
    auto& http = fake();
    http.respond(bw::norvanepromos.imageAddress(), "<html>not a picture</html>");
    http.respond(bw::norvanepromos.linkAddress(), "https://norvanegames.example/a");
    http.respond(bw::norvanepromos.valueAddress(), "1");
    d.wait(600);
    EXPECT_EQ(popupObjectsOnStage(), 0) << "no empty pop-up that swallows every touch";
    EXPECT_EQ(saved(), "-");
}

TEST_F(Promotions, PopUpSlidesInWithItsBadges) {
    launchNumber(2);
    serve({});
    d.frames(2);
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
    EXPECT_NEAR(p->w, 980 / 3.5, 0.01);
    EXPECT_NEAR(p->h, 700 / 3.5, 0.01);
    EXPECT_NEAR(p->x, WIDTH / 2, 0.01);
    EXPECT_NEAR(p->y, HEIGHT / 2, 0.01);
    auto no = d.imageAt("NorvanePromo_no.png"), yes = d.imageAt("NorvanePromo_yes.png");
    ASSERT_TRUE(no && yes);
    EXPECT_NEAR(no->x, p->x - p->w / 2 + 20, 0.01);
    EXPECT_NEAR(no->y, p->y + p->h / 2 - 20, 0.01);
    EXPECT_NEAR(yes->x, p->x + p->w / 2 - 20, 0.01);
    EXPECT_NEAR(yes->y, no->y, 0.01);
    EXPECT_NEAR(no->w, 32, 0.01);
    EXPECT_NEAR(yes->alpha, 1, 0.01);
    for (auto& c : engine->stage->children())
        if (c->name == "promoDim") {
            EXPECT_NEAR(c->alpha, 0.7, 0.01);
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
    f.imageDelay = 90;
    serve(f);
    toMenu();
    d.wait(700);
    ASSERT_TRUE(popupShown());
    saveShot("promo_over_menu");
    // Every menu button lies under the dim layer; tap each of them and the empty corners.
    std::vector<std::pair<double, double>> spots = {{minVisibleX + 8, minVisibleY + 8}, {maxVisibleX - 8, maxVisibleY - 8}};
    for (const auto& o : d.seen())
        if (o.object != picture()->object && o.image.rfind("NorvanePromo", 0) != 0 && o.image != picturePath())
            spots.push_back({o.x, o.y});
    const auto soundsBefore = bw::soundmanager.playedCounts();
    int tapped = 0;
    for (auto [x, y] : spots) {
        auto p = picture();
        if (p && std::abs(x - p->x) < p->w / 2 && std::abs(y - p->y) < p->h / 2) continue;  // on the picture
        ++tapped;
        d.tap(x, y);
        d.wait(600);  // long enough for a scene switch or an alert to show
        ASSERT_EQ(popupObjectsOnStage(), 4) << "a tap at " << x << "," << y << " closed the pop-up";
        ASSERT_EQ(d.scene(), "menu") << "a tap at " << x << "," << y << " reached the menu";
        ASSERT_FALSE(engine->alerts.open()) << "a tap at " << x << "," << y << " reached the menu";
    }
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
        bool opened;  // the opener refuses anything but web and store addresses
    } cases[] = {
        {"picture", "https://norvanegames.example/store/brainwarp4", true},
        {"NorvanePromo_yes.png", "itms-apps://itunes.apple.com/app/id000000001", true},
        {"picture", "javascript:alert(1)", false},
        {"picture", "file:///etc/passwd", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tapOn) + " " + c.link);
        Files f;
        f.link = c.link;
        f.value = "v" + std::to_string(++n);
        relaunch();
        serve(f);
        d.wait(600);
        ASSERT_TRUE(popupShown());
        std::string target = std::string(c.tapOn) == "picture" ? picturePath() : c.tapOn;
        ASSERT_TRUE(d.tapOn(target));
        d.wait(100);
        EXPECT_EQ(popupObjectsOnStage(), 0);
        if (c.opened)
            EXPECT_EQ(engine->opener.opened(), std::vector<std::string>{c.link});
        else
            EXPECT_TRUE(engine->opener.opened().empty());
        EXPECT_EQ(d.scene(), "soundsscreen") << "the touch stays on the pop-up";
    }
}

// ---- the HTTP service ---------------------------------------------------------------------------

// A one-thread HTTP server on 127.0.0.1 with canned answers; it stops itself after ten seconds.
class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        bool withLength = true;
        bool hang = false;  // read the request, answer nothing
    };
    explicit LoopbackServer(std::map<std::string, Reply> routes) : routes_(std::move(routes)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
            port_ = ntohs(a.sin_port);
            thread_ = std::thread([this] { loop(); });
        }
    }
    ~LoopbackServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int h : hung_) ::close(h);
        ::close(fd_);
    }
    bool ok() const { return port_ != 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int served() const { return served_; }

private:
    void loop() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[2048];
            while (req.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            std::string path;
            std::istringstream(req) >> path >> path;
            auto it = routes_.find(path.substr(0, path.find('?')));
            Reply r = it != routes_.end() ? it->second : Reply{404, "not here"};
            if (r.hang) {
                hung_.push_back(c);
                continue;
            }
            std::string head = "HTTP/1.1 " + std::to_string(r.status) + (r.status == 200 ? " OK" : " Error") + "\r\n";
            if (r.withLength) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            std::string all = head + r.body;
            ::send(c, all.data(), all.size(), MSG_NOSIGNAL);
            ::close(c);
            ++served_;
        }
    }

    std::map<std::string, Reply> routes_;
    int fd_ = -1, port_ = 0;
    std::vector<int> hung_;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

// Runs frames until `done` holds, for at most a few seconds of real time.
template <class F>
bool pumpUntil(bw::Driver& d, F done, int ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        d.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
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
        auto done = [&results, i](const eng::HttpResult& r) { results[i] = r; };
        if (cases[i].download)
            http.download(cases[i].url, tempDir, cases[i].fileName, done);
        else
            http.get(cases[i].url, done);
    }
    ASSERT_TRUE(pumpUntil(d, [&] {
        for (auto& r : results)
            if (!r) return false;
        return true;
    }, 8000));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& r = *results[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.isError, c.isError) << r.message;
        if (!c.inMessage.empty()) EXPECT_NE(r.message.find(c.inMessage), std::string::npos) << r.message;
        if (!c.download && !c.isError) EXPECT_EQ(r.text, c.text);
        if (c.download && !c.fileName.empty() && c.fileName[0] != '.') {
            EXPECT_EQ(readFile(tempDir + "/" + c.fileName), c.text);
            if (!c.isError) EXPECT_EQ(r.path, tempDir + "/" + c.fileName);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(tempDir).parent_path() / "escape.png"));
    for (auto& entry : std::filesystem::directory_iterator(tempDir))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << "left behind: " << entry.path();
}

TEST_F(HttpTest, StoppingTheWorkerDropsWhatIsStillRunning) {
    LoopbackServer server({{"/slow", {200, "", true, true}}});
    ASSERT_TRUE(server.ok());
    bool called = false;
    {
        eng::HttpLimits limits;
        limits.totalTimeoutMs = 60000;
        eng::CurlHttp http(*engine, limits);
        http.get(server.url("/slow"), [&](const eng::HttpResult&) { called = true; });
        http.get(server.url("/slow"), [&](const eng::HttpResult&) { called = true; });  // never started
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }  // the running transfer is aborted; this does not wait for the minute
    pumpUntil(d, [] { return false; }, 300);
    EXPECT_FALSE(called) << "a completion arrived after its service was gone";
}

}  // namespace
