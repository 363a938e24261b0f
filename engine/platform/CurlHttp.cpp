#ifndef __EMSCRIPTEN__
#include "engine/platform/CurlHttp.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdio>
#include <type_traits>
#include <utility>

#include "engine/Engine.h"

namespace eng {

namespace {

// What the write callbacks of one transfer see.
struct Sink {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    std::size_t written = 0, limit = 0;
    bool tooLarge = false;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->written + n > sink->limit) {
        sink->tooLarge = true;
        return 0;  // curl stops the transfer with a write error
    }
    if (sink->text) {
        sink->text->append(data, n);
    } else if (sink->file && std::fwrite(data, 1, n, sink->file) != n) {
        return 0;
    }
    sink->written += n;
    return n;
}

struct Abort {
    std::mutex* mutex;
    const bool* stopping;
};

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* a = static_cast<Abort*>(user);
    std::lock_guard<std::mutex> lock(*a->mutex);
    return *a->stopping ? 1 : 0;  // non-zero aborts the running transfer
}

// libcurl is loaded when the first transfer starts, on the worker thread: start-up, and a game that
// never fetches anything, do not pay for linking it and the many libraries it brings.
struct CurlLib {
    bool ok = false;
    std::string error;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
};

const CurlLib& curlLib() {
    static const CurlLib lib = [] {
        CurlLib l;
        void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            l.error = std::string("libcurl is not available: ") + dlerror();
            return l;
        }
        auto sym = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            return fn != nullptr;
        };
        l.ok = sym(l.global_init, "curl_global_init") && sym(l.easy_init, "curl_easy_init") &&
               sym(l.easy_setopt, "curl_easy_setopt") && sym(l.easy_perform, "curl_easy_perform") &&
               sym(l.easy_getinfo, "curl_easy_getinfo") && sym(l.easy_cleanup, "curl_easy_cleanup") &&
               sym(l.easy_strerror, "curl_easy_strerror") && sym(l.slist_append, "curl_slist_append") &&
               sym(l.slist_free_all, "curl_slist_free_all");
        if (!l.ok) {
            l.error = "libcurl lacks a function the game needs";
            return l;
        }
        l.global_init(CURL_GLOBAL_DEFAULT);
        return l;
    }();
    return lib;
}

// One transfer's options: http and https only (redirects too), the time and size limits, the user
// agent, where the bytes go and the abort check. A get or a download fails on an error status; a
// post keeps the answer's words.
void setOptions(const CurlLib& lib, CURL* curl, const std::string& url, const HttpLimits& limits, Sink& sink,
                Abort& abort, char* errbuf, bool keepErrorBody) {
    lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    lib.easy_setopt(curl, CURLOPT_FAILONERROR, keepErrorBody ? 0L : 1L);
    lib.easy_setopt(curl, CURLOPT_USERAGENT, "Brainwarp3/" BW_VERSION);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onData);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
}

// Why a request is refused before any transfer starts; empty when it may go.
std::string refusal(const std::string& url, bool isDownload, const std::string& fileName, bool isPost,
                    std::size_t bodyBytes, const HttpLimits& limits) {
    if (!Http::allowedUrl(url)) return "not an http or https address: '" + url + "'";
    if (isDownload && !Http::plainFileName(fileName)) return "not a plain file name: '" + fileName + "'";
    if (isPost && bodyBytes > limits.maxPostBytes)
        return "the request is larger than " + std::to_string(limits.maxPostBytes) + " bytes";
    return "";
}

HttpResult failed(const std::string& message) {
    HttpResult r;
    r.isError = true;
    r.message = message;
    return r;
}

// Runs the set-up transfer, a post (`postBody` not null) with its JSON body, and frees the handle. The
// result takes the status and, for a post, how long the server asks the game to wait.
CURLcode transfer(const CurlLib& lib, CURL* curl, const std::string* postBody, HttpResult& r) {
    curl_slist* headers = nullptr;
    if (postBody) {
        headers = lib.slist_append(headers, "Content-Type: application/json");
        lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        lib.easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
    }
    CURLcode rc = lib.easy_perform(curl);
    long status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t retryAfter = 0;
    if (postBody && lib.easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
        r.retryAfterSeconds = static_cast<long>(retryAfter);
    lib.easy_cleanup(curl);
    if (headers) lib.slist_free_all(headers);
    r.status = static_cast<int>(status);
    return rc;
}

// A failed transfer's message (a post's error status counts as one); a failed transfer keeps no text.
void noteFailure(const CurlLib& lib, CURLcode rc, bool isPost, const Sink& sink, const char* errbuf, HttpResult& r) {
    if (rc == CURLE_OK && isPost && r.status >= 400) {
        r.isError = true;
        r.message = "the server answered " + std::to_string(r.status);
    } else if (rc != CURLE_OK) {
        r.isError = true;
        if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            r.message = "the response is larger than " + std::to_string(sink.limit) + " bytes";
        else
            r.message = errbuf[0] ? errbuf : lib.easy_strerror(rc);
        r.text.clear();
    }
}

// A download's file takes its name only once it is whole; a failed one leaves nothing behind.
void finishDownload(std::FILE* file, const DownloadPaths& to, HttpResult& r) {
    bool closed = std::fclose(file) == 0;
    if (!r.isError && (!closed || std::rename(to.part.c_str(), to.whole.c_str()) != 0)) {
        r.isError = true;
        r.message = "cannot write " + to.whole;
    }
    if (r.isError)
        std::remove(to.part.c_str());
    else
        r.path = to.whole;
}

}  // namespace

CurlHttp::CurlHttp(Engine& engine, HttpLimits limits)
    : engine_(engine), limits_(limits), alive_(std::make_shared<bool>(true)) {
    worker_ = std::thread([this] { run(); });
}

CurlHttp::~CurlHttp() {
    *alive_ = false;  // completions already posted but not yet run are dropped
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    jobs_.clear();  // callbacks of requests never started die here, on the game thread
}

void CurlHttp::get(const std::string& url, HttpCallback done) { enqueue({url, "", "", false, std::move(done)}); }

void CurlHttp::download(const std::string& url, const std::string& folder, const std::string& fileName,
                        HttpCallback done) {
    enqueue({url, folder, fileName, true, std::move(done)});
}

void CurlHttp::post(const std::string& url, const std::string& json, HttpCallback done) {
    Job job{url, "", "", false, std::move(done), true, json};
    enqueue(std::move(job));
}

void CurlHttp::enqueue(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CurlHttp::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        HttpResult result = perform(job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                // The game thread is waiting in the destructor; it lets the callback go once we return.
                jobs_.push_front(std::move(job));
                return;
            }
        }
        // The callback is only carried to the game thread here; it runs (and dies) there.
        engine_.post([alive = alive_, done = std::move(job.done), result = std::move(result)]() {
            if (*alive && done) done(result);
        });
    }
}

HttpResult CurlHttp::perform(const Job& job) {
    const std::string refused = refusal(job.url, job.isDownload, job.fileName, job.isPost, job.body.size(), limits_);
    if (!refused.empty()) return failed(refused);
    const CurlLib& lib = curlLib();
    if (!lib.ok) return failed(lib.error);
    CURL* curl = lib.easy_init();
    if (!curl) return failed("curl could not start");
    HttpResult r;
    Sink sink;
    sink.limit = job.isDownload ? limits_.maxFileBytes : limits_.maxTextBytes;
    const DownloadPaths to = downloadPaths(job.folder, job.fileName);
    if (job.isDownload) {
        sink.file = std::fopen(to.part.c_str(), "wb");
        if (!sink.file) {
            lib.easy_cleanup(curl);
            return failed("cannot write " + to.part);
        }
    } else {
        sink.text = &r.text;
    }
    Abort abort{&mutex_, &stopping_};
    char errbuf[CURL_ERROR_SIZE] = {0};
    setOptions(lib, curl, job.url, limits_, sink, abort, errbuf, job.isPost);
    const CURLcode rc = transfer(lib, curl, job.isPost ? &job.body : nullptr, r);
    noteFailure(lib, rc, job.isPost, sink, errbuf, r);
    if (job.isDownload) finishDownload(sink.file, to, r);
    return r;
}

}  // namespace eng
#endif
