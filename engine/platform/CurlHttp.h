#pragma once
// The desktop's HTTP: libcurl's transfers, one at a time, on one worker thread of its own, from a
// queue. The worker only performs transfers and posts their completions onto the engine's event
// queue; it never runs a callback or touches the game. libcurl is loaded when the first transfer
// starts. The web build has none of it (FetchHttp stands in there).
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/platform/Http.h"

namespace eng {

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
    void post(const std::string& url, const std::string& json, HttpCallback done) override;

private:
    struct Job {
        std::string url, folder, fileName;
        bool isDownload = false;
        HttpCallback done;
        bool isPost = false;
        std::string body;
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

}  // namespace eng
