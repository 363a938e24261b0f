#pragma once
// Asynchronous HTTP: a GET of a small text and the download of a file into a folder. Every request
// completes exactly once, always later, on the game thread: the completion is posted onto the engine's
// event queue and runs when the frame loop drains it, never inside the call that started the request.
// Only http and https addresses are fetched; anything else completes as an error.
//
// CurlHttp does the transfers on one worker thread of its own; the worker only posts completions. In a
// page the browser's fetch does them instead (FetchHttp, under the same name for the game).
// FakeHttp answers from a table of its own (a local stand-in for the maker's server), counting frames,
// so that tests and headless runs never reach the network.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

class Engine;

struct HttpResult {
    bool isError = false;
    int status = 0;       // the HTTP status, 0 when no answer came
    std::string text;     // get: the body
    std::string path;     // download: the file written
    std::string message;  // why it failed
};
using HttpCallback = std::function<void(const HttpResult&)>;

struct HttpLimits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    std::size_t maxTextBytes = 64 * 1024;        // a longer text response is an error
    std::size_t maxFileBytes = 8 * 1024 * 1024;  // a larger download is an error
};

class Http {
public:
    virtual ~Http() = default;
    // GET of a small text.
    virtual void get(const std::string& url, HttpCallback done) = 0;
    // Downloads into folder/fileName. The file is replaced only by a complete download; a failed one
    // leaves whatever was there.
    virtual void download(const std::string& url, const std::string& folder, const std::string& fileName,
                          HttpCallback done) = 0;
    // http:// and https:// addresses only.
    static bool allowedUrl(const std::string& url);
};

// Writes `bytes` to folder/fileName through a temporary file and a rename. Returns "" or the reason.
std::string writeFileWhole(const std::string& folder, const std::string& fileName, const std::string& bytes,
                           std::string& pathOut);

#ifndef __EMSCRIPTEN__
class CurlHttp : public Http {
public:
    // Completions are posted onto `engine`'s event queue.
    CurlHttp(Engine& engine, HttpLimits limits = {});
    // Stops the worker (a running transfer is aborted). Requests not yet completed never complete.
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    void get(const std::string& url, HttpCallback done) override;
    void download(const std::string& url, const std::string& folder, const std::string& fileName,
                  HttpCallback done) override;

private:
    struct Job {
        std::string url, folder, fileName;
        bool isDownload = false;
        HttpCallback done;
    };
    void enqueue(Job job);
    void run();
    HttpResult perform(const Job& job);

    Engine& engine_;
    HttpLimits limits_;
    std::shared_ptr<bool> alive_;  // read and written on the game thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;  // under mutex_
    std::thread worker_;
};
#else
class FetchHttp : public Http {
public:
    // Completions are posted onto `engine`'s event queue.
    FetchHttp(Engine& engine, HttpLimits limits = {});
    // Requests not yet completed never complete (a running fetch is aborted).
    ~FetchHttp() override;
    FetchHttp(const FetchHttp&) = delete;
    FetchHttp& operator=(const FetchHttp&) = delete;

    void get(const std::string& url, HttpCallback done) override;
    void download(const std::string& url, const std::string& folder, const std::string& fileName,
                  HttpCallback done) override;

    // The page's answer to request `id` (library_brainwarp.js calls it through bw_web_fetch_done).
    static void finished(int id, int status, const char* bytes, std::size_t size, const char* error);

private:
    struct Job {
        FetchHttp* owner = nullptr;
        std::string url, folder, fileName;
        bool isDownload = false;
        HttpCallback done;
    };
    void start(Job job);

    Engine& engine_;
    HttpLimits limits_;
    std::vector<int> running_;
};
using CurlHttp = FetchHttp;
#endif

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
