/*
 * Keeps each submitted run as a file in a queue folder and posts the files one at a time, oldest
 * first, until the service accepts or finally refuses each. submitRun writes the file and calls
 * sendNext; the reply reaches answered, which removes the file or sets a retry timer. For the run
 * submitted last, the reply also becomes the news, refreshed by timed polls while pending. This
 * lives in one shared State, held weakly by timers and requests, so late answers do nothing once
 * it is gone. Sending needs an active service and a valid stored name; leaderboards are fetched
 * apart from the queue.
 */
#include "services/OnlineGameNetwork.h"

#include <sys/random.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/Api.h"
#include "engine/display/Utf8.h"
#include "engine/platform/Errors.h"
#include "store/Settings.h"

namespace bw {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr std::size_t kMaxEntryFileBytes = 2u << 20;  // a waiting run's file: its replay, in base64
constexpr std::size_t kMaxReasonBytes = 200;          // the words of a refusal kept for the log

// These two words go into the waiting files and the leaderboard query, and readEntry and
// fetchBoards compare against them, so a changed word would make runs already waiting unreadable.
const char* modeName(bool mirror) { return mirror ? "mirror" : "normal"; }

// Exactly n digits, lower case only: upper-case hex fails. Run and player ids pass this test
// before they are put into a request's address, which is why they need no escaping there.
bool isHex(const std::string& s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Standard base64 with padding, as the service reads a replay. Neither the engine nor the libraries the
// game already has give one (curl's is internal), and the encoding is the few lines below.
std::string base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8 digits.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter: a plain char may be signed, and a byte of 0x80 or more would then fill
        // the higher bits with ones. The bytes of "Man" make 0x4D616E, whose four groups of six
        // bits are 19, 22, 5 and 46, written "TWFu".
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kDigits[(v >> shift) & 63];
    }
    // One or two bytes are left over, and the missing ones count as zero bits. "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// 32 bytes from the system's random source, as 64 lower-case hex digits; "" when it gives none.
std::string newToken() {
    unsigned char bytes[32];
    if (getentropy(bytes, sizeof bytes) != 0) return "";
    std::string hex;
    // Two digits and the terminating null that snprintf writes.
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    return hex;
}

// A setting that is missing and one that holds something other than text both come back as "", so
// callers treat either as not set.
std::string storedText(const char* key) {
    auto v = settings.loadVar(key);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return "";
}

// The words of a refusal ({"error": "..."}), cut to a line of the log.
std::string refusalWords(const std::string& body) {
    // With exceptions switched off, a body that is not JSON gives a discarded value, which is no
    // object, so the default words stay.
    Json j = Json::parse(body, nullptr, false);
    std::string words = "(no reason given)";
    if (j.is_object() && j.contains("error") && j["error"].is_string()) words = j["error"].get<std::string>();
    // The cut counts bytes and can split a multi-byte character, so the repair has to come after
    // it.
    if (words.size() > kMaxReasonBytes) words.resize(kMaxReasonBytes);
    return eng::utf8::repaired(words);
}

// A string member no longer than `max` bytes, its UTF-8 repaired.
bool text(const Json& j, const char* key, std::size_t max, std::string& out, bool required = true) {
    // An absent member passes only when it is optional, and leaves out as it was. A member that is
    // present but not a string, or too long, fails even when optional. The length is measured
    // before the repair.
    if (!j.contains(key)) return !required;
    if (!j[key].is_string() || j[key].get_ref<const std::string&>().size() > max) return false;
    out = eng::utf8::repaired(j[key].get_ref<const std::string&>());
    return true;
}
// An integer of at least min. A number written with a fraction, such as 3.0, is refused. The value
// is stored before the range test, so out may have changed when this returns false.
bool whole(const Json& j, const char* key, long long min, long long& out) {
    if (!j.contains(key) || !j[key].is_number_integer()) return false;
    out = j[key].get<long long>();
    return out >= min;
}

bool isFormatCharacter(char32_t c) {
    // Unicode's format characters (category Cf), which the service refuses in a name: no library of the
    // game's knows Unicode's categories, and the list is short and settled.
    static const std::pair<char32_t, char32_t> kFormat[] = {
        {0xAD, 0xAD},         {0x600, 0x605},       {0x61C, 0x61C},       {0x6DD, 0x6DD},     {0x70F, 0x70F},
        {0x890, 0x891},       {0x8E2, 0x8E2},       {0x180E, 0x180E},     {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},     {0x2066, 0x206F},     {0xFEFF, 0xFEFF},     {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD},   {0x13430, 0x1343F},   {0x1BCA0, 0x1BCA3},   {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    // Both ends of a range belong to it; a single character is a range with equal ends.
    for (const auto& [lo, hi] : kFormat)
        if (c >= lo && c <= hi) return true;
    return false;
}

// Tabs and line breaks are not listed here because displayNameProblem refuses them as control
// characters before it asks about spaces.
bool isSpace(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// Returns the sentence to show the player, or "" for a name that can be used. sendNext and setName
// both rely on it, so a stored name that no longer passes holds the queue back just as a missing
// one does.
std::string displayNameProblem(const std::string& name) {
    if (name.empty()) return "Type a name first.";
    // 80 bytes is 20 characters of four bytes, the longest UTF-8 has, so this turns away no name
    // of allowed length. Validity has to be settled before the loop below decodes the text.
    if (name.size() > 80 || !eng::utf8::valid(name)) return "That name is too long.";
    std::size_t count = 0, i = 0;
    char32_t first = 0, last = 0;
    while (i < name.size()) {
        const char32_t c = eng::utf8::next(name, i);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isFormatCharacter(c))
            return "A name can't hold invisible characters.";
        // Code points are counted, not what the eye sees: a letter followed by a combining accent
        // counts as two. In a name of one character, first and last are the same.
        if (count++ == 0) first = c;
        last = c;
    }
    if (count > 20) return "At most 20 letters, please.";
    if (isSpace(first) || isSpace(last)) return "No spaces at the start or the end, please.";
    return "";
}

// Must be owned by a shared_ptr, since weak_from_this gives the callbacks their handle. The owner
// is a plain pointer that the network's destructor clears, so it is tested before each use.
struct OnlineGameNetwork::State : std::enable_shared_from_this<State> {
    Options options;
    std::unique_ptr<eng::Http> http;
    OnlineGameNetwork* owner = nullptr;
    // active: the service may be talked to. sending: a post is on its way, and no second one
    // starts. askedName: the name question has been put, and is not repeated while this object
    // lives.
    bool active = false, sending = false, askedName = false;
    eng::TimerHandle retry, poll;
    double retryMs = kFirstRetryMs;
    RunNews news;
    std::string current;  // the file of the run submitted last: its answers are the news
    int pollsLeft = 0;
    double pollMs = kFirstPollMs;

    std::string url(const std::string& path) const { return options.server + path; }

    // The waiting runs' files, oldest first.
    std::vector<std::string> queue() const {
        // A folder that does not exist sets ec and gives an empty list. "run-" and ".json" take 9
        // characters, so a longer name has something between them; files set aside end in
        // ".damaged" and are passed over.
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(options.queueDir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string n = it->path().filename().string();
            if (n.rfind("run-", 0) == 0 && n.size() > 9 && n.compare(n.size() - 5, 5, ".json") == 0) names.push_back(n);
        }
        // Order as text is order by age because keep pads the numbers with zeros to 12 digits.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The file may already be gone, as when keep made room by dropping the run being sent; that is
    // no error.
    void drop(const std::string& file) {
        std::error_code ec;
        fs::remove(fs::path(options.queueDir) / file, ec);
    }

    // A damaged file is kept aside, not read again.
    void setAside(const std::string& file, const std::string& why) {
        eng::logLinef("online: the waiting run %s cannot be read (%s); kept aside as %s.damaged", file.c_str(),
                      why.c_str(), file.c_str());
        std::error_code ec;
        fs::rename(fs::path(options.queueDir) / file, fs::path(options.queueDir) / (file + ".damaged"), ec);
        // The file has to leave the queue one way or the other: sendNext takes the oldest file
        // again after this, and would meet the same one.
        if (ec) drop(file);
    }

    // Writes the run as the newest file of the queue and returns its name, or "" when it could not
    // be written. It does this whether or not the service is active, so runs gather until they can
    // be sent.
    std::string keep(const RunClaim& claim, const std::string& replayBytes) {
        std::error_code ec;
        fs::create_directories(options.queueDir, ec);
        auto names = queue();
        while (names.size() >= kMaxWaiting) {
            eng::logLinef("online: %zu runs wait already; the oldest, %s, is dropped", names.size(), names.front().c_str());
            drop(names.front());
            names.erase(names.begin());
        }
        unsigned long long next = 1;
        // The last name has the highest number. In "run-000000000007.json" the digits start at
        // offset 4 and strtoull stops at the dot, so the next number is 8. An empty queue starts
        // again from 1.
        if (!names.empty()) next = std::strtoull(names.back().c_str() + 4, nullptr, 10) + 1;
        // Even a number of 20 digits, the most an unsigned long long of 64 bits has, needs only 4
        // + 20 + 5 characters and the null, 30 in all.
        char name[40];
        std::snprintf(name, sizeof name, "run-%012llu.json", next);
        // The token and the name are left out on purpose of this layout: sendNext adds them when
        // it sends, so a run that waited goes out under the name stored at that moment. readEntry
        // checks these same members, so the two must change together.
        Json entry = {{"mode", modeName(claim.mirror)},
                      {"timeMs", claim.timeMs},
                      {"time", claim.time},
                      {"medal", claim.medal.empty() ? "none" : claim.medal},
                      {"replay", base64(replayBytes)}};
        std::string path;
        const std::string why = eng::writeFileWhole(options.queueDir, name, entry.dump(), path);
        if (!why.empty()) {
            eng::logLinef("online: the run cannot be kept to send (%s)", why.c_str());
            return "";
        }
        return name;
    }

    std::optional<Json> readEntry(const std::string& file, std::string& why) {
        std::ifstream in(fs::path(options.queueDir) / file, std::ios::binary);
        // Room for one byte past the bound, so a file that is too large can be told from one of
        // exactly the allowed size without reading all of it. A file that cannot be opened yields
        // no bytes and fails the shape check below.
        std::string bytes(kMaxEntryFileBytes + 1, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxEntryFileBytes) {
            why = "larger than " + std::to_string(kMaxEntryFileBytes) + " bytes";
            return std::nullopt;
        }
        Json j = Json::parse(bytes, nullptr, false);
        std::string s;
        if (!j.is_object() || !j.contains("timeMs") || !j["timeMs"].is_number() || !j.contains("time") ||
            !j["time"].is_number_integer() || !text(j, "mode", 8, s) || (s != "normal" && s != "mirror") ||
            !text(j, "medal", 16, s) || !j.contains("replay") || !j["replay"].is_string()) {
            why = "not a run the game wrote";
            return std::nullopt;
        }
        return j;
    }

    // The stored token if it has the right shape, otherwise a new one, saved before it is returned
    // so that later runs carry the same one. "" means none could be made, and sendNext then leaves
    // the queue alone.
    std::string token() {
        std::string t = storedText(kOnlineTokenKey);
        if (isHex(t, 64)) return t;
        if (!t.empty()) eng::logLine("online: the kept token is damaged; a new one is made");
        t = newToken();
        if (t.empty()) {
            eng::logLine("online: the system's random source gave nothing; the run waits");
            return "";
        }
        settings.saveVar(kOnlineTokenKey, t);
        return t;
    }

    void sendNext() {
        // These guards let any event call sendNext freely: it does nothing while a post is on its
        // way or a retry is waiting.
        if (!active || sending || retry.active()) return;
        // Goes round again only after an unreadable file was set aside; every other path returns.
        for (;;) {
            auto names = queue();
            if (names.empty()) return;
            const std::string name = storedText(kOnlineNameKey);
            if (!displayNameProblem(name).empty()) {
                if (!askedName && owner && owner->askName) {
                    // Called through a copy, so the function stays whole even if askName is
                    // replaced while it runs. When it returns false, askedName stays false and the
                    // next call asks again.
                    auto ask = owner->askName;
                    askedName = ask();  // once a launch: a player who says "not now" is not asked again at once
                }
                return;
            }
            const std::string tok = token();
            if (tok.empty()) return;
            const std::string file = names.front();
            std::string why;
            auto entry = readEntry(file, why);
            if (!entry) {
                setAside(file, why);
                continue;
            }
            Json body = std::move(*entry);
            body["token"] = tok;
            body["name"] = name;
            // Set before the post, because answered clears it; set afterwards, it could stay true
            // for good if the answer came at once.
            sending = true;
            std::weak_ptr<State> weak = weak_from_this();
            http->post(url("/api/runs"), body.dump(), [weak, file](const eng::HttpResult& r) {
                if (auto s = weak.lock()) s->answered(file, r);
            });
            return;
        }
    }

    void waitAndRetry(long retryAfterSeconds) {
        // A wait the service asked for comes first, 5 seconds being 5000 ms, but is held to
        // kMaxRetryMs. The own wait doubles in either case, and goes back to the first one when a
        // run is accepted.
        double ms = retryAfterSeconds > 0 ? std::min(retryAfterSeconds * 1000.0, kMaxRetryMs) : retryMs;
        retryMs = std::min(retryMs * 2, kMaxRetryMs);
        std::weak_ptr<State> weak = weak_from_this();
        retry = eng::after(ms, [weak] {
            if (auto s = weak.lock()) {
                // The handle is cleared first, since sendNext returns at once while retry counts
                // as active.
                s->retry = {};
                s->sendNext();
            }
        });
    }

    // Three ways out: the run is accepted and its file dropped, it is refused for good and
    // dropped, or it stays in the queue and a retry is set. sending is cleared before any of them,
    // or the sendNext that follows would do nothing.
    void answered(const std::string& file, const eng::HttpResult& r) {
        sending = false;
        const bool taken = !r.isError && (r.status == 200 || r.status == 202);
        if (taken) {
            Json j = Json::parse(r.text, nullptr, false);
            std::string id, player, status;
            // The file is dropped only for an answer of the full expected shape. A 200 with some
            // other page in it, as a proxy might give, leaves the run waiting.
            if (!j.is_object() || !text(j, "id", 16, id) || !isHex(id, 16) || !text(j, "player", 16, player) ||
                !isHex(player, 16) || !text(j, "status", 10, status) ||
                (status != "pending" && status != "verified" && status != "refused")) {
                eng::logLinef("online: the service's answer to a run is not one it sends (%.80s); the run waits",
                              eng::utf8::repaired(r.text).c_str());
                waitAndRetry(0);
                return;
            }
            drop(file);
            retryMs = kFirstRetryMs;
            if (storedText(kOnlinePlayerKey) != player) settings.saveVar(kOnlinePlayerKey, player);
            // Older runs from the queue are sent the same way but leave the news alone.
            if (file == current) {
                // A run already verified still starts as Pending, because this answer's rank is
                // not read; the first poll brings it. For a refused run the poll brings the
                // reason.
                news = RunNews{status == "refused" ? RunNews::State::Refused : RunNews::State::Pending, id, 0, 0, ""};
                startPolling();
            }
            sendNext();
            return;
        }
        // A 4xx answer would be the same at every try, except 408 (request timeout) and 429 (too
        // many requests), which pass with time. Server errors and no answer at all also wait.
        const bool forGood = r.status >= 400 && r.status < 500 && r.status != 408 && r.status != 429;
        if (!forGood) {
            eng::logLinef("online: the run could not be sent yet (%s); it waits", r.message.c_str());
            waitAndRetry(r.retryAfterSeconds);
            return;
        }
        const std::string words = refusalWords(r.text);
        eng::logLinef("online: the service refused the run %s for good (%d: %s); it is dropped", file.c_str(), r.status,
                      words.c_str());
        drop(file);
        if (file == current) news = RunNews{RunNews::State::Refused, "", 0, 0, words};
        sendNext();
    }

    void startPolling() {
        poll.cancel();
        pollsLeft = kRankPolls;
        pollMs = kFirstPollMs;
        schedulePoll();
    }

    void schedulePoll() {
        // Each poll uses up one of kRankPolls, whether it fails, is misread or finds the run still
        // pending.
        if (pollsLeft-- <= 0) return;  // given up quietly: the news stays as it was
        std::weak_ptr<State> weak = weak_from_this();
        poll = eng::after(pollMs, [weak] {
            auto s = weak.lock();
            if (!s) return;
            const std::string id = s->news.id;
            s->http->get(s->url("/api/runs/" + id), [weak, id](const eng::HttpResult& r) {
                auto st = weak.lock();
                if (!st || st->news.id != id) return;  // a newer run's news has come since
                st->polled(r);
            });
        });
        // Doubled after the timer is set, so the first poll waits kFirstPollMs, the second twice
        // that and the third four times.
        pollMs *= 2;
    }

    void polled(const eng::HttpResult& r) {
        if (r.isError) {
            schedulePoll();
            return;
        }
        std::string why;
        auto got = readRun(r.text, news.id, why);
        if (!got) {
            eng::logLinef("online: the service's answer about run %s is not one it sends (%s)", news.id.c_str(), why.c_str());
            schedulePoll();
            return;
        }
        // A verified or refused run ends the polling simply by not scheduling another.
        news = *got;
        if (news.state == RunNews::State::Pending) schedulePoll();
    }
};

OnlineGameNetwork::OnlineGameNetwork(Options options, std::unique_ptr<eng::Http> http,
                                     std::unique_ptr<eng::LocalGameNetwork> local)
    : s_(std::make_shared<State>()), local_(std::move(local)) {
    while (!options.server.empty() && options.server.back() == '/') options.server.pop_back();
    s_->options = std::move(options);
    s_->http = std::move(http);
    s_->owner = this;
    // Without the confirm option the service is taken as known at once, but nothing is sent from
    // here: waiting runs go with the next submitRun, setName or sendWaiting.
    s_->active = !s_->options.confirm;
    if (!s_->active) {
        std::weak_ptr<State> weak = s_;
        s_->http->get(s_->url("/api/info"), [weak](const eng::HttpResult& r) {
            auto s = weak.lock();
            if (!s) return;
            // An error becomes a null value and fails the test below. The question is put once, so
            // after a wrong answer active stays false for the life of this object.
            Json j = r.isError ? Json() : Json::parse(r.text, nullptr, false);
            s->active = j.is_object() && j.contains("service") && j["service"] == "brainwarp3";
            if (!s->active) return;  // a page served by anything else: this device's board only
            eng::logLinef("online: the page is served by the game's service (%s)", s->options.server.c_str());
            s->sendNext();
        });
    }
}

OnlineGameNetwork::~OnlineGameNetwork() {
    s_->retry.cancel();
    s_->poll.cancel();
    // A callback may hold the State a little longer than this object lives, and must not reach
    // askName through it.
    s_->owner = nullptr;
}

bool OnlineGameNetwork::active() const { return s_->active; }
const std::string& OnlineGameNetwork::server() const { return s_->options.server; }
// Counts the files in the folder at each call, the run being sent included.
std::size_t OnlineGameNetwork::waiting() const { return s_->queue().size(); }
const RunNews& OnlineGameNetwork::news() const { return s_->news; }

void OnlineGameNetwork::submitRun(const RunClaim& claim, const std::string& replayBytes) {
    s_->poll.cancel();
    // Clearing the news also clears its id, so an answer to a poll of the previous run no longer
    // matches and is ignored.
    s_->news = RunNews{};
    // If the run cannot be kept, current is "", which matches no file: the news stays empty while
    // older runs are still sent.
    s_->current = s_->keep(claim, replayBytes);
    s_->sendNext();
}

void OnlineGameNetwork::sendWaiting() {
    // Cuts a retry wait short, as sendNext would otherwise return at once. The grown wait time is
    // kept for the next failure.
    s_->retry.cancel();
    s_->retry = {};
    s_->sendNext();
}

bool OnlineGameNetwork::setName(const std::string& name) {
    if (!displayNameProblem(name).empty()) return false;
    settings.saveVar(kOnlineNameKey, name);
    s_->sendNext();
    return true;
}

// Calls done once, when the last of one or two answers is in. Only a failure of the top board sets
// the error; a failure of the board around the player is logged and leaves that board empty.
void OnlineGameNetwork::fetchBoards(bool mirror, int limit, int count, BoardsDone done) {
    struct Pair {
        std::optional<Board> top, around;
        std::string error;
        int left = 0;
        BoardsDone done;
    };
    auto pair = std::make_shared<Pair>();
    pair->done = std::move(done);
    if (!s_->active) {
        pair->error = "the game's service is not known";
        // Goes through a timer so that done is not called before fetchBoards has returned.
        eng::after(0, [pair] { pair->done(pair->top, pair->around, pair->error); });
        return;
    }
    const std::string mode = modeName(mirror);
    const std::string player = storedText(kOnlinePlayerKey);
    auto finish = [pair] {
        if (--pair->left == 0 && pair->done) {
            auto d = std::move(pair->done);
            d(pair->top, pair->around, pair->error);
        }
    };
    // Reads one board's answer into `into`; `optional`: a 404 means no board (the player has no run).
    auto reader = [pair, mode, finish](std::optional<Board> Pair::*into, bool optional) {
        return [pair, mode, finish, into, optional](const eng::HttpResult& r) {
            std::string why;
            if (r.isError) {
                if (!(optional && r.status == 404)) why = r.message;
            } else if (auto b = readBoard(r.text, why); b && b->mode == mode) {
                (*pair).*into = std::move(b);
            } else if (why.empty()) {
                why = "the board of another mode";
            }
            if (!why.empty()) {
                eng::logLinef("online: the %s leaderboard could not be read (%s)", mode.c_str(), why.c_str());
                if (!optional) pair->error = why;
            }
            finish();
        };
    };
    // The number of answers that finish waits for, so it is set before the requests go out. The
    // player's id is stored once a run has been accepted; without it only the top board is asked
    // for.
    pair->left = isHex(player, 16) ? 2 : 1;
    s_->http->get(s_->url("/api/leaderboard?mode=" + mode + "&limit=" + std::to_string(limit)), reader(&Pair::top, false));
    if (pair->left == 2)
        s_->http->get(s_->url("/api/leaderboard/around?mode=" + mode + "&player=" + player + "&count=" + std::to_string(count)),
                      reader(&Pair::around, true));
}

// All or nothing: a single entry of the wrong shape refuses the whole board, and why then says
// what was wrong.
std::optional<Board> OnlineGameNetwork::readBoard(const std::string& body, std::string& why) {
    Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    Board b;
    if (!j.is_object() || !text(j, "mode", 8, b.mode) || !whole(j, "total", 0, b.total) || !text(j, "player", 16, b.player, false) ||
        !j.contains("entries") || !j["entries"].is_array()) {
        why = "not a leaderboard";
        return std::nullopt;
    }
    if (j["entries"].size() > 101) {
        why = "more than 101 entries";
        return std::nullopt;
    }
    for (const auto& e : j["entries"]) {
        BoardEntry row;
        if (!e.is_object() || !whole(e, "rank", 1, row.rank) || !text(e, "player", 16, row.player) ||
            !text(e, "name", 80, row.name) || !e.contains("timeMs") || !e["timeMs"].is_number() ||
            !whole(e, "time", 0, row.time) || !text(e, "medal", 16, row.medal, false) || !text(e, "run", 16, row.run, false)) {
            why = "an entry of the wrong shape";
            return std::nullopt;
        }
        row.timeMs = e["timeMs"].get<double>();
        if (!std::isfinite(row.timeMs) || row.timeMs < 0) {
            why = "an entry with a time that is not one";
            return std::nullopt;
        }
        b.entries.push_back(std::move(row));
    }
    return b;
}

std::optional<RunNews> OnlineGameNetwork::readRun(const std::string& body, const std::string& id, std::string& why) {
    Json j = Json::parse(body, nullptr, false);
    RunNews n;
    std::string status;
    if (!j.is_object() || !text(j, "id", 16, n.id) || n.id != id || !text(j, "status", 10, status)) {
        why = "not the run asked for";
        return std::nullopt;
    }
    if (status == "pending") {
        n.state = RunNews::State::Pending;
    } else if (status == "verified") {
        n.state = RunNews::State::Verified;
        // Ranks count from 1 and cannot pass the number of runs: rank 3 of 2 is refused, and
        // polled then tries again.
        if (!whole(j, "rank", 1, n.rank) || !whole(j, "of", 1, n.of) || n.rank > n.of) {
            why = "a verified run without a rank";
            return std::nullopt;
        }
    } else if (status == "refused") {
        n.state = RunNews::State::Refused;
        // A reason that is too long or not text is left out, but the refusal itself still stands.
        if (!text(j, "reason", kMaxReasonBytes, n.reason, false)) n.reason.clear();
    } else {
        why = "a status it does not have";
        return std::nullopt;
    }
    return n;
}

}  // namespace bw
