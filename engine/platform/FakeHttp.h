#pragma once
// An HTTP that never reaches the network: it answers from a table of its own (a local stand-in for the
// maker's server), counting frames, so that tests and headless runs fetch nothing. Its completions come
// from the event queue exactly as a worker's would, one frame after the request at the earliest. It
// holds the same rules as the network's (http and https only, the size limits, a whole download).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Http.h"

namespace eng {

class FakeHttp : public Http {
public:
    struct Response {
        bool fail = false;
        std::string body;     // the text, or the bytes of the downloaded file
        int delayFrames = 1;  // the completion runs in this frame after the request (at least the next)
        int status = 200;     // a post's status of 400 or more completes as an error with `body` as its text
        long retryAfterSeconds = 0;
    };
    struct Posted {
        std::string url, body;
    };
    explicit FakeHttp(HttpLimits limits = {}) : limits_(limits) {}
    ~FakeHttp() override;

    // An address is looked up (whole) when its request completes, so a response set after the request
    // started but before it completes still counts; an address the table does not hold fails (404).
    void respond(const std::string& url, std::string body, int delayFrames = 1);
    void fail(const std::string& url, int delayFrames = 1);
    // Requests to `url` complete as if there were no network (no answer, status 0).
    void offline(const std::string& url);
    void set(const std::string& url, Response r);

    void get(const std::string& url, HttpCallback done) override;
    void download(const std::string& url, const std::string& folder, const std::string& fileName,
                  HttpCallback done) override;
    void post(const std::string& url, const std::string& json, HttpCallback done) override;

    // Every address asked for, in order.
    const std::vector<std::string>& requested() const { return requested_; }
    // Every post, in order, with its body.
    const std::vector<Posted>& posted() const { return posted_; }
    // Requests started and not yet completed.
    int pending() const { return *pending_; }

private:
    enum class Kind { Get, Download, Post };
    void start(const std::string& url, const std::string& folder, const std::string& fileName, Kind kind,
               std::size_t bodyBytes, HttpCallback done);
    const Response* lookup(const std::string& url) const;

    HttpLimits limits_;
    std::map<std::string, Response> table_;
    std::vector<std::string> requested_;
    std::vector<Posted> posted_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<int> pending_ = std::make_shared<int>(0);
};

}  // namespace eng
