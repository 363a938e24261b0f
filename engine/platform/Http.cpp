/*
 * Runs HTTP requests and hands each result back later through the engine's event queue. In
 * CurlHttp, get and download queue a job, one worker thread takes jobs in order, performs the
 * transfer and posts the callback with its result. FakeHttp has no thread: it posts a step to
 * itself that counts frames and then answers from its table. The worker and the game thread share
 * the job queue and the stop flag, both guarded by one mutex, while the alive flag is touched only
 * on the game thread. Downloads go to a hidden part file that is renamed once complete, so the old
 * file survives a failure.
 */
#include "engine/platform/Http.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#include <dlfcn.h>
#endif

#include <cctype>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "engine/Engine.h"

namespace eng {

namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
    std::string p(prefix);
    if (s.size() <= p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
    return true;
}

// The empty folder is tested first because back() on an empty string is undefined; the name then
// stands alone, relative to the working directory.
std::string joinPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty()) return fileName;
    return folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}

// Refuses names that would leave the folder or name a directory: "a.png" passes, while "", "..",
// and "x/a.png" do not.
bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

#ifndef __EMSCRIPTEN__
// What the write callbacks of one transfer see.
struct Sink {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    std::size_t written = 0, limit = 0;
    bool tooLarge = false;
};

// curl takes any return value other than n as a failure. A chunk is refused whole when it would
// pass the limit, and exactly reaching it is fine: with limit 65536 and 65000 written, 536 more
// bytes are accepted and 537 are not. A short disk write also returns 0 but leaves tooLarge false,
// so perform can tell the two apart.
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

// Called by curl on the worker thread during a transfer. It takes the same mutex as the job queue,
// so perform must never be called with that mutex held, or the worker would deadlock on itself.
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
};

// The static is initialised once, so a failed load is remembered and every later transfer reports
// the same error without trying again. The library handle is never closed, which keeps the
// function pointers valid until the process ends.
const CurlLib& curlLib() {
    static const CurlLib lib = [] {
        CurlLib l;
        void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            l.error = std::string("libcurl is not available: ") + dlerror();
            return l;
        }
        // fn arrives as a reference to one of the pointers in l, so the reference is stripped to
        // get the type to cast to. The chain below stops at the first missing name and leaves the
        // later pointers null, hence callers must check ok first.
        auto sym = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            return fn != nullptr;
        };
        l.ok = sym(l.global_init, "curl_global_init") && sym(l.easy_init, "curl_easy_init") &&
               sym(l.easy_setopt, "curl_easy_setopt") && sym(l.easy_perform, "curl_easy_perform") &&
               sym(l.easy_getinfo, "curl_easy_getinfo") && sym(l.easy_cleanup, "curl_easy_cleanup") &&
               sym(l.easy_strerror, "curl_easy_strerror");
        if (!l.ok) {
            l.error = "libcurl lacks a function the game needs";
            return l;
        }
        l.global_init(CURL_GLOBAL_DEFAULT);
        return l;
    }();
    return lib;
}

#endif
}  // namespace

// Blanks and line breaks are refused anywhere in the address, not only at its ends.
bool Http::allowedUrl(const std::string& url) {
    if (url.find_first_of(" \t\r\n") != std::string::npos) return false;
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

// pathOut is set only on success. For folder "saves" and name "a.png" the bytes go to
// "saves/.a.png.part"; being in the same folder, it can be renamed over the target in one step.
std::string writeFileWhole(const std::string& folder, const std::string& fileName, const std::string& bytes,
                           std::string& pathOut) {
    if (!plainFileName(fileName)) return "not a plain file name: '" + fileName + "'";
    std::string path = joinPath(folder, fileName), part = joinPath(folder, "." + fileName + ".part");
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return "cannot write " + part;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it can itself fail
    // when buffered bytes do not reach the disk.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return "cannot write " + path;
    }
    pathOut = path;
    return "";
}

#ifndef __EMSCRIPTEN__
// ---- CurlHttp -------------------------------------------------------------------------------------

CurlHttp::CurlHttp(Engine& engine, HttpLimits limits)
    : engine_(engine), limits_(limits), alive_(std::make_shared<bool>(true)) {
    // The thread starts in the body, when every member that run() uses has been built.
    worker_ = std::thread([this] { run(); });
}

// The order matters: the flag silences posted completions, stopping_ ends the wait or aborts the
// transfer, and only after the join can jobs_ be touched without the lock.
CurlHttp::~CurlHttp() {
    *alive_ = false;  // completions already posted but not yet run are dropped
    {
        // Setting the flag under the mutex keeps the worker from missing the wake-up between
        // testing its condition and going to sleep.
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

// The lock is released before the notify so that the worker does not wake just to wait for the
// mutex. One notify is enough, as there is a single worker.
void CurlHttp::enqueue(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Takes jobs first in, first out, one at a time, so a slow transfer holds up those behind it.
// Stopping wins over queued jobs, which stay in jobs_ for the destructor.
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

// Runs on the worker without the lock. Each failure returns a result with isError and a message
// instead of throwing; status stays 0 if the request was never sent.
HttpResult CurlHttp::perform(const Job& job) {
    HttpResult r;
    if (!allowedUrl(job.url)) {
        r.isError = true;
        r.message = "not an http or https address: '" + job.url + "'";
        return r;
    }
    if (job.isDownload && !plainFileName(job.fileName)) {
        r.isError = true;
        r.message = "not a plain file name: '" + job.fileName + "'";
        return r;
    }
    const CurlLib& lib = curlLib();
    if (!lib.ok) {
        r.isError = true;
        r.message = lib.error;
        return r;
    }
    CURL* curl = lib.easy_init();
    if (!curl) {
        r.isError = true;
        r.message = "curl could not start";
        return r;
    }
    // sink, abort and errbuf live on this stack frame and curl keeps their addresses, so they must
    // outlast the transfer and the cleanup of the handle.
    Sink sink;
    sink.limit = job.isDownload ? limits_.maxFileBytes : limits_.maxTextBytes;
    std::string path = joinPath(job.folder, job.fileName), part = joinPath(job.folder, "." + job.fileName + ".part");
    if (job.isDownload) {
        sink.file = std::fopen(part.c_str(), "wb");
        if (!sink.file) {
            lib.easy_cleanup(curl);
            r.isError = true;
            r.message = "cannot write " + part;
            return r;
        }
    } else {
        sink.text = &r.text;
    }
    Abort abort{&mutex_, &stopping_};
    char errbuf[CURL_ERROR_SIZE] = {0};
    lib.easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
    lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
    // This stops a response whose announced size is too big before its body is read; onData
    // catches those that announce no size.
    lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit));
    // Turns a status of 400 or above into an error, so a server's error page is not taken for the
    // text or saved as the file.
    lib.easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    lib.easy_setopt(curl, CURLOPT_USERAGENT, "Brainwarp3/" BW_VERSION);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onData);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Without this curl would not call onProgress, and the destructor would have to wait for a
    // running transfer to finish.
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    CURLcode rc = lib.easy_perform(curl);
    long status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib.easy_cleanup(curl);
    r.status = static_cast<int>(status);
    if (rc != CURLE_OK) {
        r.isError = true;
        if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            r.message = "the response is larger than " + std::to_string(sink.limit) + " bytes";
        else
            r.message = errbuf[0] ? errbuf : lib.easy_strerror(rc);
        // Part of the body may have arrived before the failure.
        r.text.clear();
    }
    // The file is closed before the rename so that its last buffered bytes are counted in. After
    // any error the part file is removed and path stays empty.
    if (job.isDownload) {
        bool closed = std::fclose(sink.file) == 0;
        if (!r.isError && (!closed || std::rename(part.c_str(), path.c_str()) != 0)) {
            r.isError = true;
            r.message = "cannot write " + path;
        }
        if (r.isError)
            std::remove(part.c_str());
        else
            r.path = path;
    }
    return r;
}

#endif

// ---- FakeHttp -------------------------------------------------------------------------------------

FakeHttp::~FakeHttp() { *alive_ = false; }

void FakeHttp::respond(const std::string& url, std::string body, int delayFrames) {
    set(url, Response{false, std::move(body), delayFrames, 200});
}

void FakeHttp::fail(const std::string& url, int delayFrames) { set(url, Response{true, "", delayFrames, 500}); }

void FakeHttp::set(const std::string& url, Response r) { table_[url] = std::move(r); }

// The pointer leads into table_, so it is fetched afresh in each step and not kept between frames.
const FakeHttp::Response* FakeHttp::lookup(const std::string& url) const {
    auto it = table_.find(url);
    return it == table_.end() ? nullptr : &it->second;
}

void FakeHttp::get(const std::string& url, HttpCallback done) { start(url, "", "", false, std::move(done)); }

void FakeHttp::download(const std::string& url, const std::string& folder, const std::string& fileName,
                        HttpCallback done) {
    start(url, folder, fileName, true, std::move(done));
}

void FakeHttp::start(const std::string& url, const std::string& folder, const std::string& fileName,
                     bool isDownload, HttpCallback done) {
    // Recorded before any check, so refused and unknown addresses are listed too.
    requested_.push_back(url);
    ++*pending_;
    // One posted step per frame until the response's delay has passed, so the completion comes from
    // the event queue exactly as a worker's would.
    auto step = std::make_shared<std::function<void(int)>>();
    // The function holds only a weak pointer to itself; a shared one would be a cycle that never
    // frees it. The posted event is what keeps it alive from frame to frame.
    std::weak_ptr<std::function<void(int)>> weakStep = step;
    *step = [this, alive = alive_, url, folder, fileName, isDownload, done = std::move(done),
             weakStep](int frame) {
        // Must come before anything that uses this, since the FakeHttp may be gone when the event
        // runs.
        if (!*alive) return;
        const Response* resp = lookup(url);
        // With delayFrames 3, steps 1 and 2 post again and step 3 completes. Values below 1 count
        // as 1, as does an address with no entry.
        int delay = resp && resp->delayFrames > 1 ? resp->delayFrames : 1;
        if (frame < delay) {
            if (auto self = weakStep.lock())
                engine().post([self, frame] { (*self)(frame + 1); });
            return;
        }
        HttpResult r;
        if (!allowedUrl(url)) {
            r.isError = true;
            r.message = "not an http or https address: '" + url + "'";
        } else if (!resp) {
            r.isError = true;
            r.status = 404;
            r.message = "no such file on the server: " + url;
        } else if (resp->fail) {
            r.isError = true;
            r.status = resp->status;
            r.message = "the server failed: " + url;
        } else if (resp->body.size() > (isDownload ? limits_.maxFileBytes : limits_.maxTextBytes)) {
            r.isError = true;
            r.status = resp->status;
            r.message = "the response is larger than the limit: " + url;
        } else if (isDownload) {
            r.status = resp->status;
            std::string why = writeFileWhole(folder, fileName, resp->body, r.path);
            if (!why.empty()) {
                r.isError = true;
                r.message = why;
            }
        } else {
            r.status = resp->status;
            r.text = resp->body;
        }
        // Lowered before the callback, which therefore no longer sees its own request as pending.
        --*pending_;
        auto keep = weakStep.lock();  // the step owns the callback; hold it while it runs
        if (done) done(r);
    };
    engine().post([step] { (*step)(1); });
}

}  // namespace eng
