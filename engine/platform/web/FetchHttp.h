#pragma once
// The game's HTTP in a page: the browser's fetch, through the page's glue (library_brainwarp.js), with
// the same rules as the desktop's transfers. The desktop build has none of it (CurlHttp stands in there).
#include <cstddef>
#include <vector>

#include "engine/platform/Http.h"

namespace eng {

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
    void post(const std::string& url, const std::string& json, HttpCallback done) override;

    // The page's answer to request `id` (library_brainwarp.js calls it through bw_web_fetch_done).
    static void finished(int id, int status, const char* bytes, std::size_t size, const char* error,
                         long retryAfterSeconds);

private:
    struct Job {
        FetchHttp* owner = nullptr;
        std::string url, folder, fileName;
        bool isDownload = false;
        HttpCallback done;
        bool isPost = false;
        std::string body;
    };
    void start(Job job);

    Engine& engine_;
    HttpLimits limits_;
    std::vector<int> running_;
};

}  // namespace eng
