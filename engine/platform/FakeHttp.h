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
        int status = 200;
    };
    explicit FakeHttp(HttpLimits limits = {}) : limits_(limits) {}
    ~FakeHttp() override;

    // An address is looked up (whole) when its request completes, so a response set after the request
    // started but before it completes still counts; an address the table does not hold fails (404).
    void respond(const std::string& url, std::string body, int delayFrames = 1);
    void fail(const std::string& url, int delayFrames = 1);
    void set(const std::string& url, Response r);

    void get(const std::string& url, HttpCallback done) override;
    void download(const std::string& url, const std::string& folder, const std::string& fileName,
                  HttpCallback done) override;

    // Every address asked for, in order.
    const std::vector<std::string>& requested() const { return requested_; }
    // Requests started and not yet completed.
    int pending() const { return *pending_; }

private:
    void start(const std::string& url, const std::string& folder, const std::string& fileName, bool isDownload,
               HttpCallback done);
    const Response* lookup(const std::string& url) const;

    HttpLimits limits_;
    std::map<std::string, Response> table_;
    std::vector<std::string> requested_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<int> pending_ = std::make_shared<int>(0);
};

}  // namespace eng
