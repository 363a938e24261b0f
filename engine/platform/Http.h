#pragma once
// Asynchronous HTTP, the interface: a GET of a small text, the download of a file into a folder and
// the POST of a small JSON body with a small answer.
// Every request completes exactly once, always later, on the game thread: the completion is posted
// onto the engine's event queue and runs when the frame loop drains it, never inside the call that
// started the request. Only http and https addresses are fetched; anything else completes as an error.
//
// The implementations: CurlHttp (the desktop's, CurlHttp.h) and FetchHttp (a page's, web/FetchHttp.h),
// of which networkHttp gives the one of the platform the game runs on; FakeHttp (FakeHttp.h), which
// answers from a table and never reaches the network, for tests and headless runs.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Engine;

struct HttpResult {
    bool isError = false;
    int status = 0;       // the HTTP status, 0 when no answer came
    std::string text;     // get: the body
    std::string path;     // download: the file written
    std::string message;  // why it failed
    long retryAfterSeconds = 0;  // post: what the server's Retry-After asked for, 0 when it said nothing
};
using HttpCallback = std::function<void(const HttpResult&)>;

struct HttpLimits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    std::size_t maxTextBytes = 64 * 1024;        // a longer text response is an error
    std::size_t maxFileBytes = 8 * 1024 * 1024;  // a larger download is an error
    std::size_t maxPostBytes = 2 * 1024 * 1024;  // a larger body is refused before it is sent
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
    // POST of a JSON body (Content-Type: application/json), its answer a small text as a get's. The
    // answer's body is kept whatever the status, so that a refusal's words reach the caller: a status
    // of 400 or more completes as an error with `text` set. A body past maxPostBytes is not sent.
    virtual void post(const std::string& url, const std::string& json, HttpCallback done) = 0;
    // http:// and https:// addresses only.
    static bool allowedUrl(const std::string& url);
    // A download's file name: one name, no folder in it, not "." or "..".
    static bool plainFileName(const std::string& name);
};

// The network's HTTP on the platform the game runs on (curl's worker on the desktop, the browser's
// fetch in a page). Completions are posted onto `engine`'s event queue.
std::unique_ptr<Http> networkHttp(Engine& engine, HttpLimits limits = {});

// The page's own origin ("https://host:port") in a page the game's own service served; "" where the
// game is not in a page, or the page came from another host.
std::string pageOrigin();

// Where a download of `fileName` into `folder` lands, and the file it is written to until it is whole.
struct DownloadPaths {
    std::string whole, part;
};
DownloadPaths downloadPaths(const std::string& folder, const std::string& fileName);

// Writes `bytes` to folder/fileName through a temporary file and a rename. Returns "" or the reason.
std::string writeFileWhole(const std::string& folder, const std::string& fileName, const std::string& bytes,
                           std::string& pathOut);

}  // namespace eng
