/*
 * Connects the game to its score network and draws the views that depend on it: the leaderboards,
 * the world rank line and the name prompt. init() settles on one network, and online() and local()
 * then tell the other methods what it can do, so most online work is simply skipped when online()
 * is null. Answers arrive through callbacks that may come after a view has closed or a newer login
 * has begun, so they check for that before touching anything. init() has to run before the rest
 * has any effect, and destroy() returns the object to that idle state.
 */
#include "services/GameNetworkManager.h"

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/Engine.h"
#include "engine/display/Utf8.h"
#include "engine/widgets/ImageButton.h"
#include "engine/widgets/TextField.h"
#include "run/RunRules.h"
#include "run/RunTime.h"
#include "shell/BuildSettings.h"
#include "shell/Layout.h"
#include "store/Settings.h"
#include "toolkit/ModalPanel.h"

namespace bw {

GameNetworkManager gameNetwork;

namespace {
// The network the game plays with when none is given: the online one when a service is known.
std::unique_ptr<eng::GameNetwork> chosenNetwork(eng::Engine& e) {
    // Made in every case: it is either returned as the network itself or moved into the online
    // one, which keeps it for the device's own times.
    auto local = std::make_unique<eng::LocalGameNetwork>(e.documentsDir() + "/gamenetwork.db");
    OnlineGameNetwork::Options o;
    o.server = build::onlineServer();
    if (o.server == "page") {
        o.server = eng::pageOrigin();  // the page may be served by the service: it is asked ("" outside a page)
        o.confirm = true;
    }
    // A replay played (the service's own verification among them) never goes online, nor a headless
    // run outside a page (the tests' and scripts' game binary); a page's script plays on the page's own
    // network, as its player would.
    if (o.server.empty() || e.playingReplay() || (e.headless() && eng::pageOrigin().empty())) return local;
    o.queueDir = e.documentsDir() + "/online";
    return std::make_unique<OnlineGameNetwork>(o, eng::networkHttp(e), std::move(local));
}

// A name as a board line shows it: at most 12 characters.
std::string shortName(const std::string& name) {
    // i counts bytes and count counts characters, so the cut never splits a multi-byte UTF-8
    // character. A name of 12 characters is returned whole; one of 13 becomes its first 12
    // followed by "...".
    std::size_t i = 0, count = 0;
    while (i < name.size() && count < 12) {
        eng::utf8::next(name, i);
        ++count;
    }
    return i < name.size() ? name.substr(0, i) + "..." : name;
}

constexpr double kRowStep = 16;
constexpr double kRowSize = 13;

// y is taken by reference and moved down one step, so successive calls stack their rows without
// the caller counting them.
void addRow(eng::Group* col, const std::string& line, double x, double& y, bool mine) {
    auto t = eng::newText(col, line, layout().font, kRowSize, x, y);
    t->color = mine ? questionColour() : eng::Color::grey(0.25f);
    y += kRowStep;
}

// The world's board of one mode: the top, then the player's neighbours below it when the player is
// not among the top.
void fillWorld(eng::Group* col, const Board& top, const std::optional<Board>& around, double x, double y) {
    // The player's identity comes only with the neighbours' board; without it no row is
    // highlighted.
    const std::string me = around ? around->player : "";
    eng::newText(col, std::to_string(top.total) + (top.total == 1 ? " player" : " players") + " in the world",
                 layout().font, 12, x, y - 18)
        ->color = eng::Color::grey(0.4f);
    if (top.entries.empty()) {
        eng::newText(col, "No times yet", layout().font, 16, x, y + 8)->color = eng::Color::grey(0.4f);
        return;
    }
    auto line = [](const BoardEntry& e) { return std::to_string(e.rank) + ". " + shortName(e.name) + "  " + tenthsText(e.timeMs); };
    // Remembers the last rank drawn, so neighbours already listed in the top are not drawn twice.
    long long lastRank = 0;
    for (const auto& e : top.entries) {
        addRow(col, line(e), x, y, !me.empty() && e.player == me);
        lastRank = e.rank;
    }
    if (!around) return;
    // Set after the first neighbour drawn, so at most one "..." appears. With a top ending at rank
    // 4, neighbours 11, 12 and 13 give "..." and three rows; neighbours 4, 5 and 6 skip 4 and
    // continue with 5 directly, as 5 is not beyond 4 + 1.
    bool gap = false;
    for (const auto& e : around->entries) {
        if (e.rank <= lastRank) continue;
        if (!gap && e.rank > lastRank + 1) addRow(col, "...", x, y, false);
        gap = true;
        addRow(col, line(e), x, y, e.player == me);
        lastRank = e.rank;
    }
}

// This device's board of one mode.
void fillLocal(eng::Group* col, eng::LocalGameNetwork* l, const std::string& board, double x, double y, bool offline) {
    if (offline) eng::newText(col, "Offline: this device's times", layout().font, 12, x, y - 18)->color = eng::Color::grey(0.4f);
    std::vector<std::pair<std::string, long>> rows;
    // A null network leaves rows empty and so ends in the "No times yet" text below.
    if (l) rows = l->leaderboard(board, 5);  // fewest seconds first
    if (rows.empty()) {
        eng::newText(col, "No times yet", layout().font, 16, x, y + 8)->color = eng::Color::grey(0.4f);
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string line = std::to_string(i + 1) + ". " + rows[i].first + "  " + std::to_string(rows[i].second) + " s";
        auto t = eng::newText(col, line, layout().font, 15, x, y + 26 * static_cast<double>(i));
        t->color = eng::Color::grey(0.25f);
    }
}
}  // namespace

std::string ordinal(long long n) {
    // tens holds the last two digits, not the tens digit, because 11 to 13 break the pattern of
    // the last digit: 112 gives 12 and "th", while 121 gives 21, then 1, and "st".
    const long long tens = n % 100, ones = n % 10;
    const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

void GameNetworkManager::init(std::unique_ptr<eng::GameNetwork> network) {
    auto& e = eng::engine();
    network_ = network ? std::move(network) : chosenNetwork(e);
    // local() also reaches the store inside an online network, so both boards get their order in
    // either case. It must follow the assignment of network_, which it reads.
    if (auto* l = local()) {
        // Nobody is there to answer a login question in a headless run, so the answer is set
        // beforehand.
        if (e.headless()) l->answer = eng::LocalGameNetwork::LoginAnswer::Success;
        // Both boards are of times, as the service defines them: fewer seconds rank higher.
        for (const char* suffix : {".besttime50", ".besttime50mirror"})
            l->defineLeaderboard(build::gameNetworkIdPrefix() + suffix, eng::ScoreOrder::LowerIsBetter);
    }
    if (auto* o = online()) o->askName = [this] { return askName(); };
    loggedIn_ = false;
    e.system.listen([this](eng::SystemEvent ev) {
        if (ev != eng::SystemEvent::Start && ev != eng::SystemEvent::Resume) return false;
        login();
        if (auto* o = online()) o->sendWaiting();  // what waited for the network goes now
        return true;
    });
}

eng::LocalGameNetwork* GameNetworkManager::local() const {
    // The online network is tried first because its local store is a member of it, which the cast
    // below would not find. The result is null when some other network was given to init().
    if (auto* o = online()) return &o->local();
    return dynamic_cast<eng::LocalGameNetwork*>(network_.get());
}

void GameNetworkManager::login() {
    if (!network_) return;
    // Each attempt gets its own number. If a Start login is number 1 and a Resume starts number 2
    // before it answers, the answer to 1 no longer matches and is ignored.
    int gen = ++generation_;
    network_->login([this, gen](const std::string& player) {
        if (gen != generation_) return;  // an older login answering late changes nothing
        // An empty player name is how a failed login is reported. Until an answer comes, loggedIn_
        // keeps its earlier value.
        loggedIn_ = !player.empty();
    });
}

void GameNetworkManager::setHighScore(const std::string& board, long value) {
    if (loggedIn_ && network_) network_->submitScore(board, value);
}

// The percentage is ignored: a call asks for the unlock whatever value it carries.
void GameNetworkManager::unlockAchievement(const std::string& id, double) {
    if (loggedIn_ && network_) network_->unlockAchievement(id, false);
}

void GameNetworkManager::runFinished(const RunClaim& claim, const std::string& replayBytes) {
    // Unlike scores and medals, a run is handed over without checking loggedIn_; without an online
    // network it is dropped here.
    if (auto* o = online()) o->submitRun(claim, replayBytes);
}

void GameNetworkManager::showLeaderboards() {
    if (!loggedIn_ || !network_) return;
    // Opening again replaces the view, so two panels never lie on each other.
    closeLeaderboards();
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto* o = online();
    // Read once for both columns, so they start from the same source even if the connection
    // changes meanwhile.
    const bool world = o && o->active();
    auto g = modalPanel("leaderboards", {"Leaderboards", 28, -105});
    board_ = g;

    struct Column {
        const char* suffix;
        const char* title;
        double x;
        bool mirror;
    };
    const Column columns[2] = {{".besttime50", "Best Time", cx - 100, false}, {".besttime50mirror", "Mirror Mode", cx + 100, true}};
    for (const auto& c : columns) {
        eng::newText(g.get(), c.title, layout().font, 20, c.x, cy - 68)->color = questionColour();
        auto col = eng::newGroup(g.get());
        col->name = std::string("board-") + (c.mirror ? "mirror" : "normal");
        const std::string board = build::gameNetworkIdPrefix() + c.suffix;
        if (!world) {
            fillLocal(col.get(), local(), board, c.x, cy - 36, false);
            continue;
        }
        auto loading = eng::newText(col.get(), "Loading...", layout().font, 16, c.x, cy - 30);
        loading->color = eng::Color::grey(0.4f);
        // The request must not keep a closed view alive, so it holds the column weakly. The
        // position and board name are captured by value because the loop's variables are gone when
        // the answer arrives.
        std::weak_ptr<eng::Group> weak = col;
        const double x = c.x;
        o->fetchBoards(c.mirror, 4, 1, [this, weak, loading, board, x, cy](const auto& top, const auto& around, const std::string&) {
            auto shown = weak.lock();
            if (!shown || shown->removed()) return;  // closed before the answer came
            loading->removeSelf();
            // Without a top board the answer counts as a failure, and this column alone falls back
            // to the device's times under an offline notice.
            if (top)
                fillWorld(shown.get(), *top, around, x, cy - 36);
            else
                fillLocal(shown.get(), local(), board, x, cy - 36, true);
        });
    }
    auto close = eng::ImageButton::create(g.get(), {"SingleButtonNormal.png", "SingleButtonNormalDown.png",
                                                    layout().singleButtonW * 0.6, layout().singleButtonH * 0.6, "Close", layout().font, 20,
                                                    {1, 1, 1, 1}, layout().menuButtonXOffset, layout().menuButtonYOffset},
                                          cx, cy + 108);
    close->name = "leaderboardsClose";
    close->onRelease = [this](eng::ImageButton&) {
        soundmanager.playSound();
        closeLeaderboards();
    };
}

void GameNetworkManager::closeLeaderboards() {
    // Does nothing when no view is open, so showLeaderboards() and destroy() call it without
    // asking first.
    if (board_) board_->removeSelf();
    board_.reset();
}

void GameNetworkManager::addRankLine(eng::Group* g, double x, double y) {
    if (!online()) return;
    auto line = eng::newText(g, "", layout().font, 14, x, y);
    line->color = questionColour();
    line->name = "onlineRank";
    line->isVisible = false;  // until the service has verified the run
    // The timer's callback has to cancel its own timer, whose handle exists only after the timer
    // is made. The shared handle is therefore created empty, captured, and filled by the
    // assignment.
    auto watch = std::make_shared<eng::TimerHandle>();
    *watch = eng::timer(250, 0, [this, line, watch] {
        auto* o = online();
        if (!o) return watch->cancel();
        // The news is polled rather than awaited: in any state but Verified or Refused the line
        // stays hidden and the next tick looks again.
        const RunNews& n = o->news();
        if (n.state == RunNews::State::Verified) {
            line->setText("World rank: " + ordinal(n.rank) + " of " + std::to_string(n.of));
            line->isVisible = true;
            watch->cancel();
        } else if (n.state == RunNews::State::Refused) {
            watch->cancel();  // quietly: the log says why
        }
    });
    // Stops the polling when the result screen goes before the service has answered.
    g->onRemove([watch] { watch->cancel(); });
}

bool GameNetworkManager::askName() {
    // A prompt already on the screen counts as asked, so a second request does not stack another
    // panel.
    if (namePromptOpen()) return true;
    if (mainTimerRunning()) return false;  // a question on the screen: asked when the run is over
    double cx = WIDTH / 2, cy = HEIGHT / 2;
    auto g = modalPanel("onlineName", {"Your name", 28, -105});
    namePrompt_ = g;
    for (int i = 0; i < 2; ++i)
        eng::newText(g.get(), i == 0 ? "Your times go on the world leaderboard." : "What name should it show?", layout().font, 16, cx,
                     cy - 62 + 22 * i)
            ->color = eng::Color::grey(0.25f);
    eng::TextFieldOptions opts;
    opts.width = 220;
    opts.height = 26;
    opts.font = layout().font;
    opts.fontSize = 18;
    auto field = eng::TextField::create(g.get(), opts, cx, cy);
    field->name = "onlineNameField";
    auto note = eng::newText(g.get(), "", layout().font, 13, cx, cy + 30);
    note->color = questionColour();
    // The field's own input handler keeps a copy of take, so a strong pointer in it would make the
    // field own itself and never be freed.
    std::weak_ptr<eng::TextField> weakField = field;
    auto take = [this, weakField, note] {
        auto field = weakField.lock();
        if (!field) return;
        const std::string name = field->text();
        const std::string problem = displayNameProblem(name);
        // A refused name leaves the prompt open with the reason under the field, ready for another
        // try.
        if (!problem.empty()) {
            note->setText(problem);
            return;
        }
        // The member is cleared before the panel is removed, so the prompt already counts as
        // closed during the removal, while the local copy keeps the group alive until take() ends.
        auto prompt = namePrompt_;
        namePrompt_.reset();
        if (prompt) prompt->removeSelf();
        if (auto* o = online()) o->setName(name);
    };
    // Enter and the OK button share take(), so both apply the same name check; other input phases
    // are ignored.
    field->onInput = [take](eng::TextField&, const eng::TextFieldEvent& e) {
        if (e.phase == eng::TextFieldEvent::Submitted) take();
    };
    // Capturing by reference is fine only because this helper is called before askName() returns;
    // the release handlers set below outlive it and capture by value.
    auto button = [&](const char* label, double dx, const char* name) {
        auto b = eng::ImageButton::create(g.get(), {"SingleButtonNormal.png", "SingleButtonNormalDown.png",
                                                    layout().singleButtonW * 0.6, layout().singleButtonH * 0.6, label, layout().font, 20,
                                                    {1, 1, 1, 1}, layout().menuButtonXOffset, layout().menuButtonYOffset},
                                          cx + dx, cy + 95);
        b->name = name;
        return b;
    };
    button("OK", 90, "onlineNameOk")->onRelease = [take](eng::ImageButton&) {
        soundmanager.playSound();
        take();
    };
    button("Not now", -90, "onlineNameLater")->onRelease = [this](eng::ImageButton&) {
        soundmanager.playSound();
        auto prompt = namePrompt_;
        namePrompt_.reset();
        if (prompt) prompt->removeSelf();  // the run waits; the next launch asks again
    };
    field->focus();
    return true;
}

// The listener added in init() is not removed here, but with network_ empty login() returns at
// once and online() is null, so later Start and Resume events do nothing.
void GameNetworkManager::destroy() {
    closeLeaderboards();
    if (namePrompt_) namePrompt_->removeSelf();
    namePrompt_.reset();
    network_.reset();
    loggedIn_ = false;
}

}  // namespace bw
