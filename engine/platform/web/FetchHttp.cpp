/*
 * Each accepted request becomes a numbered entry in one table shared by the FetchHttp objects, and
 * the page is given only the number. start() either refuses a request or records it and calls the
 * page; bw_web_fetch_done() later brings the number back, and finished() looks up the entry,
 * builds the result and posts it. An object also lists its own running numbers, so its destructor
 * can withdraw exactly those. The table and the lists must therefore change together.
 */
#ifdef __EMSCRIPTEN__
// The same rules as the desktop's transfers: http and https only, time limits, a size limit counted as
// the bytes arrive, a download that replaces the file only when whole. The page answers on the game
// thread; the answer is posted onto the event queue like a worker's, so it runs at the next frame,
// never inside the call that started it.
#include "engine/platform/web/FetchHttp.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "engine/Engine.h"

extern "C" {
void bw_web_fetch(int id, const char* url, double maxBytes, double connectTimeoutMs, double totalTimeoutMs,
                  const char* body, int bodySize);
char* bw_web_origin();
void bw_web_fetch_abort(int id);
}

namespace eng {

namespace {
struct Pending {
    FetchHttp* owner = nullptr;
    std::string url, folder, fileName;
    bool isDownload = false;
    bool isPost = false;
    std::size_t limit = 0;
    HttpCallback done;
};
std::map<int, Pending>& pending() {
    static std::map<int, Pending> p;
    return p;
}
int g_nextId = 1;
}  // namespace

FetchHttp::FetchHttp(Engine& engine, HttpLimits limits) : engine_(engine), limits_(limits) {}

FetchHttp::~FetchHttp() {
    // Erasing the entry is what keeps a late answer from reaching this object: finished() ignores
    // a number it cannot find, so the raw owner pointer is never followed after destruction.
    for (int id : running_) {
        bw_web_fetch_abort(id);
        pending().erase(id);
    }
}

void FetchHttp::get(const std::string& url, HttpCallback done) { start({this, url, "", "", false, std::move(done)}); }

void FetchHttp::download(const std::string& url, const std::string& folder, const std::string& fileName,
                         HttpCallback done) {
    start({this, url, folder, fileName, true, std::move(done)});
}

void FetchHttp::post(const std::string& url, const std::string& json, HttpCallback done) {
    Job job{this, url, "", "", false, std::move(done), true, json};
    start(std::move(job));
}

// The checks run in order and the first failure sets the message; an empty message means the
// request is accepted. A refusal is posted too, so the caller's callback runs later in either
// case.
void FetchHttp::start(Job job) {
    HttpResult refused;
    if (!allowedUrl(job.url)) {
        refused.message = "not an http or https address: '" + job.url + "'";
    } else if (job.isDownload && !plainFileName(job.fileName)) {
        refused.message = "not a plain file name: '" + job.fileName + "'";
    } else if (job.isPost && job.body.size() > limits_.maxPostBytes) {
        refused.message = "the request is larger than " + std::to_string(limits_.maxPostBytes) + " bytes";
    }
    if (!refused.message.empty()) {
        refused.isError = true;
        engine_.post([done = std::move(job.done), refused] {
            if (done) done(refused);
        });
        return;
    }
    int id = g_nextId++;
    std::size_t limit = job.isDownload ? limits_.maxFileBytes : limits_.maxTextBytes;
    // Recorded before the page is called, so that an answer finds its entry however soon it comes.
    // The url is copied, not moved, because the call below still reads it.
    pending()[id] = Pending{this, job.url, job.folder, job.fileName, job.isDownload, job.isPost, limit, std::move(job.done)};
    running_.push_back(id);
    // A body size of -1 marks a request that is not a post, since 0 is a valid empty post. The
    // pointers passed lead into `job`, which ends with this function.
    bw_web_fetch(id, job.url.c_str(), static_cast<double>(limit), static_cast<double>(limits_.connectTimeoutMs),
                 static_cast<double>(limits_.totalTimeoutMs), job.body.data(),
                 job.isPost ? static_cast<int>(job.body.size()) : -1);
}

void FetchHttp::finished(int id, int status, const char* bytes, std::size_t size, const char* error,
                         long retryAfterSeconds) {
    auto it = pending().find(id);
    if (it == pending().end()) return;  // its owner is gone
    Pending p = std::move(it->second);
    pending().erase(it);
    auto& ids = p.owner->running_;
    for (auto i = ids.begin(); i != ids.end(); ++i)
        if (*i == id) {
            ids.erase(i);
            break;
        }
    HttpResult r;
    r.status = status;
    if (p.isPost) r.retryAfterSeconds = retryAfterSeconds;
    // A response of exactly the limit passes. The status alone never makes an error here: a 404
    // without error text is delivered as an ordinary result.
    if (size > p.limit) {
        r.isError = true;
        r.message = "the response is larger than " + std::to_string(p.limit) + " bytes";
    } else if (error && *error) {
        r.isError = true;
        r.message = error;
        if (p.isPost) r.text.assign(bytes, size);  // a refusal's words
    } else if (p.isDownload) {
        std::string why = writeFileWhole(p.folder, p.fileName, std::string(bytes, size), r.path);
        if (!why.empty()) {
            r.isError = true;
            r.message = why;
        }
    } else {
        r.text.assign(bytes, size);
    }
    // The closure holds the callback and result themselves and nothing of the FetchHttp.
    p.owner->engine_.post([done = std::move(p.done), r = std::move(r)] {
        if (done) done(r);
    });
}

}  // namespace eng

namespace eng {
std::string pageOrigin() {
    char* origin = bw_web_origin();
    std::string s = origin ? origin : "";
    std::free(origin);
    return s;
}
}  // namespace eng

// Called only from the page's script, so KEEPALIVE stops the linker from dropping it. A negative
// size becomes 0, as the cast would turn it into a huge count.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_fetch_done(int id, int status, char* bytes, int size, const char* error,
                                                      double retryAfterSeconds) {
    eng::FetchHttp::finished(id, status, bytes, size > 0 ? static_cast<std::size_t>(size) : 0, error,
                             static_cast<long>(retryAfterSeconds));
}
#endif
