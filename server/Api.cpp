// See Api.h.
#include "server/Api.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <cmath>
#include <cstdio>
#include <regex>

#include <nlohmann/json.hpp>

#include "engine/input/Replay.h"
#include "server/Codec.h"
#include "server/Names.h"

namespace srv {

using Json = nlohmann::json;

namespace {

constexpr std::size_t kBodyBytes = 1u << 20;
constexpr double kMaxTimeMs = 1e10;  // a claim past about four months of play is no run
constexpr std::int64_t kMaxSeconds = 10000000;
constexpr int kRetryWhenFull = 5;

void answer(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body.dump(), "application/json");
}

void error(httplib::Response& res, int status, const std::string& words, int retryAfter = 0) {
    if (retryAfter > 0) res.set_header("Retry-After", std::to_string(retryAfter));
    answer(res, status, Json{{"error", words}});
}

bool isHex(const std::string& s, std::size_t n) {
    return s.size() == n && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool isMode(const std::string& s) { return s == "normal" || s == "mirror"; }

// A query parameter as a whole number in [lo, hi], `fallback` when absent; false when malformed.
bool intParam(const httplib::Request& req, const char* name, int lo, int hi, int fallback, int& out) {
    if (!req.has_param(name)) {
        out = fallback;
        return true;
    }
    std::string v = req.get_param_value(name);
    if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(v);
    return out >= lo && out <= hi;
}

Json entryJson(const BoardEntry& e) {
    return {{"rank", e.rank}, {"player", e.player}, {"name", e.name},   {"timeMs", e.timeMs},
            {"time", e.time}, {"medal", e.medal},   {"run", e.run}, {"at", e.verifiedAt / 1000}};
}

Json boardJson(const std::string& mode, const Board& b) {
    Json entries = Json::array();
    for (auto& e : b.entries) entries.push_back(entryJson(e));
    return {{"mode", mode}, {"total", b.total}, {"entries", entries}};
}

// What a client sends as a run, checked field by field; `why` says what is wrong.
struct Submission {
    std::string token, name, mode, medal, replay;
    double timeMs = 0;
    std::int64_t time = 0;
};

bool readSubmission(const std::string& body, Submission& s, std::string& why) {
    Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded()) return why = "the body is not JSON", false;
    if (!j.is_object()) return why = "the body is not a JSON object", false;
    auto text = [&](const char* name, std::size_t max, std::string& out) {
        auto it = j.find(name);
        if (it == j.end() || !it->is_string()) return why = std::string("\"") + name + "\" is missing or not a string", false;
        out = it->get<std::string>();
        if (out.size() > max) return why = std::string("\"") + name + "\" is too long", false;
        return true;
    };
    std::string rawName, replay64;
    if (!text("token", 64, s.token) || !text("name", 320, rawName) || !text("mode", 16, s.mode) ||
        !text("medal", 16, s.medal) || !text("replay", kBodyBytes, replay64))
        return false;
    if (!isHex(s.token, 64)) return why = "\"token\" is not 64 lower-case hex characters", false;
    if (!isMode(s.mode)) return why = "\"mode\" is neither normal nor mirror", false;
    if (s.medal.empty() || s.medal.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string::npos)
        return why = "\"medal\" is not a medal's name", false;
    auto timeMs = j.find("timeMs");
    if (timeMs == j.end() || !timeMs->is_number() || !std::isfinite(timeMs->get<double>()) ||
        timeMs->get<double>() < 0 || timeMs->get<double>() > kMaxTimeMs)
        return why = "\"timeMs\" is missing or not a time", false;
    s.timeMs = timeMs->get<double>();
    auto time = j.find("time");
    if (time == j.end() || !(time->is_number_integer() || time->is_number_unsigned()) ||
        (time->is_number_integer() && time->get<std::int64_t>() < 0) || time->get<std::uint64_t>() > kMaxSeconds)
        return why = "\"time\" is missing or not whole seconds", false;
    s.time = time->get<std::int64_t>();
    auto name = displayName(rawName, why);
    if (!name) return false;
    s.name = *name;
    auto bytes = base64Decode(replay64);
    if (!bytes) return why = "\"replay\" is not base64", false;
    if (bytes->empty()) return why = "\"replay\" is empty", false;
    s.replay = std::move(*bytes);
    return true;
}

// The library (0.11) bounds each header line and the body, not the number of header lines: a client
// sending headers for ever grows the request without end. Each request on a connection here reads
// through a stream with an allowance of bytes (the body's bound and 64 KB of request line and headers);
// past it the stream fails, and the library drops the connection. Its own keep-alive loop is redone
// here around that stream (process_and_close_socket is the library's seam for it).
constexpr std::size_t kRequestBytes = kBodyBytes + (64u << 10);
constexpr auto kRequestTime = std::chrono::seconds(30);

class BoundedStream : public httplib::Stream {
public:
    BoundedStream(int sock, int readMs, int writeMs) : sock_(sock), readMs_(readMs), writeMs_(writeMs) {}
    // A request has its allowance of bytes and of time (a client sending a byte just inside each read's
    // timeout holds a thread no longer than that).
    void newRequest() {
        allowance_ = kRequestBytes;
        deadline_ = std::chrono::steady_clock::now() + kRequestTime;
    }
    bool buffered() const { return at_ < size_; }
    bool is_readable() const override { return buffered() || wait(POLLIN, readMs_); }
    bool is_writable() const override { return wait(POLLOUT, writeMs_); }
    ssize_t read(char* ptr, size_t size) override {
        if (allowance_ == 0) return -1;
        if (!buffered()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !wait(POLLIN, std::min<int>(readMs_, static_cast<int>(left.count())))) return -1;
            ssize_t n;
            do n = ::recv(sock_, buf_, sizeof buf_, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            at_ = 0;
            size_ = static_cast<std::size_t>(n);
        }
        std::size_t n = std::min({size, size_ - at_, allowance_});
        std::memcpy(ptr, buf_ + at_, n);
        at_ += n;
        allowance_ -= n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    bool wait(short events, int ms) const {
        pollfd p{sock_, events, 0};
        int n;
        do n = ::poll(&p, 1, ms);
        while (n < 0 && errno == EINTR);
        return n > 0 && (p.revents & (events | POLLHUP)) != 0;
    }
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        char text[INET6_ADDRSTRLEN] = "";
        port = 0;
        if (get(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
        if (a.ss_family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&a);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            port = ntohs(in->sin_port);
        } else if (a.ss_family == AF_INET6) {
            auto* in = reinterpret_cast<sockaddr_in6*>(&a);
            inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
            port = ntohs(in->sin6_port);
        }
        ip = text;
    }
    int sock_, readMs_, writeMs_;
    char buf_[4096];
    std::size_t at_ = 0, size_ = 0, allowance_ = kRequestBytes;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + kRequestTime;
};

class BoundedServer : public httplib::Server {
protected:
    // Byte ranges are not served: the library (0.11) sends a range with the status it was given (a 200
    // that a client takes for the whole body) and a range past the end with a length of minus some
    // bytes. A Range header may always be ignored: the whole answer is sent.
    static void ignoreRanges(httplib::Request& req) {
        req.ranges.clear();
        req.headers.erase("Range");
    }

    bool process_and_close_socket(socket_t sock) override {
        BoundedStream stream(sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                             static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
        bool closed = false;
        for (std::size_t n = 0; n < keep_alive_max_count_ && !closed && is_running(); ++n) {
            // Between requests a connection may idle for the keep-alive time, no more.
            if (n > 0 && !stream.buffered()) {
                pollfd p{sock, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(keep_alive_timeout_sec_ * 1000)) <= 0) break;
            }
            stream.newRequest();
            if (!process_request(stream, n + 1 == keep_alive_max_count_, closed, ignoreRanges)) break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }
};

Json runJson(RunStore& store, const RunRecord& r) {
    Json j = {{"id", r.id},         {"player", r.player}, {"name", r.name},
              {"mode", r.mode},     {"timeMs", r.timeMs}, {"time", r.time},
              {"medal", r.medal},   {"status", statusName(r.status)}};
    if (r.status == RunStatus::Refused) j["reason"] = r.reason;
    if (r.status == RunStatus::Verified) {
        if (auto at = store.standing(r.mode, r.player)) {
            j["rank"] = at->rank;
            j["of"] = at->of;
        }
    }
    return j;
}

// The run a checked submission makes: its player is the token's, never the token itself.
NewRun newRun(const Submission& s, const std::string& tokenHash) {
    NewRun run;
    run.id = randomHexId();
    run.player = sha256Hex("player:" + tokenHash).substr(0, 16);
    run.tokenHash = tokenHash;
    run.name = s.name;
    run.mode = s.mode;
    // Ranked in whole milliseconds: a run's splits add up in floating point, and noise below a
    // millisecond must not decide a tie, which the earlier run wins.
    run.timeMs = std::round(s.timeMs);
    run.time = s.time;
    run.medal = s.medal;
    run.replayHash = sha256Hex(s.replay);
    run.replaySize = static_cast<std::int64_t>(s.replay.size());
    run.submittedAt = nowMs();
    return run;
}

// The headers of every answer, and the bounds of a request and of a connection.
void setBounds(httplib::Server& http) {
    httplib::Headers headers;
    for (auto& [k, v] : securityHeaders()) headers.emplace(k, v);
    http.set_default_headers(headers);
    http.set_payload_max_length(kBodyBytes);
    http.set_read_timeout(10);
    http.set_write_timeout(10);
    http.set_keep_alive_timeout(10);
    http.set_keep_alive_max_count(100);
}

void setErrorAnswers(httplib::Server& http) {
    // An error the library answers itself (a body too large, a route that does not exist) gets its words.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (req.path.rfind("/api/", 0) == 0 || res.status == 413) {
            error(res, res.status, res.status == 413 ? "the body is too large (1 MiB of JSON at most)"
                                   : res.status == 404 ? "no such resource"
                                                       : "the request cannot be answered");
        } else {
            res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Nothing a client sends reaches here (each route answers what it is sent); the store failing does.
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "brainwarp3-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
        error(res, 503, "the service cannot answer now", 5);
    });
}

}  // namespace

Api::Api(RunStore& store, VerifierPool& pool, ApiOptions options)
    : store_(store), pool_(pool), options_(std::move(options)),
      byAddress_(options_.perAddress, options_.addressBurst), byToken_(options_.perToken, options_.tokenBurst),
      http_(std::make_unique<BoundedServer>()) {
    if (!options_.site.empty()) site_ = std::make_unique<Site>(options_.site);
    routes();
}

Api::~Api() = default;

int Api::bind(const std::string& host, int port, int threads) {
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(std::max(1, threads))); };
    // Debian's cpp-httplib listens with a backlog of 5 (its library's CPPHTTPLIB_LISTEN_BACKLOG): past five
    // connections arriving at once the kernel drops the rest, and a client that sent its request waits
    // a second or gets no answer. The listening socket's backlog is raised once it is bound.
    auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
    http_->set_socket_options([listening](socket_t s) {
        httplib::default_socket_options(s);
        *listening = s;
    });
    int bound = port == 0 ? http_->bind_to_any_port(host) : http_->bind_to_port(host, port) ? port : -1;
    if (bound > 0 && *listening != INVALID_SOCKET) ::listen(*listening, SOMAXCONN);
    return bound;
}

void Api::listen() { http_->listen_after_bind(); }
void Api::stop() { http_->stop(); }

void Api::routes() {
    setBounds(*http_);
    limitEachAddress();
    setErrorAnswers(*http_);
    http_->Get("/api/info", [](const httplib::Request&, httplib::Response& res) {
        answer(res, 200, {{"service", "brainwarp3"}, {"build", eng::replayBuild()}});
    });
    submitRoute();
    runRoutes();
    boardRoutes();
    shortLinkRoute();
    siteRoute();
}

// Every request of the API of an address spends from its bucket first (the site's files do not: a
// page takes dozens at once, and they cost what a static server's do).
void Api::limitEachAddress() {
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        int wait = 0;
        bool api = req.path.rfind("/api/", 0) == 0 || req.path.rfind("/r/", 0) == 0;
        if (api && !byAddress_.take(req.remote_addr, wait)) {
            error(res, 429, "too many requests from this address", wait);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

void Api::submitRoute() {
    http_->Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res) {
        std::string type = req.get_header_value("Content-Type");
        if (type.substr(0, type.find(';')) != "application/json") return error(res, 415, "the body must be application/json");
        Submission s;
        std::string why;
        if (!readSubmission(req.body, s, why)) return error(res, 400, why);
        std::string tokenHash = sha256Hex(s.token);
        int wait = 0;
        if (!byToken_.take(tokenHash, wait)) return error(res, 429, "too many submissions for this player", wait);
        NewRun run = newRun(s, tokenHash);
        if (store_.pendingCount() >= static_cast<std::int64_t>(options_.queue))
            return error(res, 503, "the verification queue is full", kRetryWhenFull);
        run.replayZ = zlibCompress(s.replay);
        auto stored = store_.submit(run);
        if (!stored.existed) pool_.wake();
        answer(res, stored.existed ? 200 : 202,
               {{"id", stored.run.id}, {"player", stored.run.player}, {"status", statusName(stored.run.status)}});
    });
}

// A run's verdict, its replay once verified, and the verified run a replay proved.
void Api::runRoutes() {
    http_->Get(R"(/api/runs/([0-9a-f]{16}))", [this](const httplib::Request& req, httplib::Response& res) {
        auto run = store_.run(req.matches[1]);
        if (!run) return error(res, 404, "no such run");
        answer(res, 200, runJson(store_, *run));
    });

    http_->Get(R"(/api/runs/([0-9a-f]{16})/replay)", [this](const httplib::Request& req, httplib::Response& res) {
        auto run = store_.run(req.matches[1]);
        if (!run || run->status != RunStatus::Verified) return error(res, 404, "no such verified run");
        auto z = store_.replay(run->replayHash);
        auto bytes = z ? zlibUncompress(*z, eng::ReplayLimits::kFileBytes) : std::nullopt;
        if (!bytes) return error(res, 404, "the run's replay cannot be read");
        res.set_header("Cache-Control", "public, max-age=31536000, immutable");
        res.set_content(std::move(*bytes), "application/octet-stream");
    });

    // The verified run a replay proved, by the replay's SHA-256: a page's Share of a kept replay gives
    // the run's short link when the service has it.
    http_->Get(R"(/api/replays/([0-9a-f]{64}))", [this](const httplib::Request& req, httplib::Response& res) {
        // None yet is an answer, not a missing resource: {"run": null}.
        auto run = store_.runOfReplay(req.matches[1]);
        answer(res, 200, {{"run", run ? Json(*run) : Json(nullptr)}});
    });
}

void Api::boardRoutes() {
    http_->Get("/api/leaderboard", [this](const httplib::Request& req, httplib::Response& res) {
        std::string mode = req.get_param_value("mode");
        int limit = 0;
        if (!isMode(mode)) return error(res, 400, "mode is neither normal nor mirror");
        if (!intParam(req, "limit", 1, 100, 10, limit)) return error(res, 400, "limit is not a number from 1 to 100");
        answer(res, 200, boardJson(mode, store_.leaderboard(mode, limit)));
    });

    http_->Get("/api/leaderboard/around", [this](const httplib::Request& req, httplib::Response& res) {
        std::string mode = req.get_param_value("mode"), player = req.get_param_value("player");
        int count = 0;
        if (!isMode(mode)) return error(res, 400, "mode is neither normal nor mirror");
        if (!isHex(player, 16)) return error(res, 400, "player is not a player's id");
        if (!intParam(req, "count", 0, 25, 5, count)) return error(res, 400, "count is not a number from 0 to 25");
        auto board = store_.around(mode, player, count);
        if (!board) return error(res, 404, "the player has no verified run in this mode");
        Json j = boardJson(mode, *board);
        j["player"] = player;
        answer(res, 200, j);
    });
}

// /r/ID: the short link of a verified run, to the web build watching it.
void Api::shortLinkRoute() {
    http_->Get(R"(/r/([^/]*))", [this](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        auto run = isHex(id, 16) ? store_.run(id) : std::nullopt;
        if (!run || run->status != RunStatus::Verified) {
            res.status = 404;
            res.set_content("<!doctype html><meta charset=utf-8><title>No such run</title>"
                            "<p>There is no verified run of that name.</p>\n",
                            "text/html; charset=utf-8");
            return;
        }
        res.set_redirect("/index.html#run=" + id, 302);
    });
}

// Everything else: the site's files when there is a site. Registered last, as it takes every path.
void Api::siteRoute() {
    auto files = [this](const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/api/", 0) == 0 || req.path == "/api") return error(res, 404, "no such resource");
        if (!site_) {
            res.status = 404;
            res.set_content("404 Not Found\n", "text/plain; charset=utf-8");
            return;
        }
        site_->answer(req, res);
    };
    http_->Get(".*", files);
}

}  // namespace srv
