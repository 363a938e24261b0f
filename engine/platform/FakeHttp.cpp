/*
 * Answers HTTP requests from a table of prepared responses, with no network, and records what was
 * requested. Each request becomes a step on the engine's event queue that posts itself again until
 * its delay has passed, then builds the result and calls back. Size limits and address checks
 * apply as for a real transfer, and a download really writes its file.
 */
#include "engine/platform/FakeHttp.h"

#include <utility>

#include "engine/Engine.h"

namespace eng {

// Steps still queued hold a share of this flag and return before touching the destroyed object, so
// their callbacks are not run.
FakeHttp::~FakeHttp() { *alive_ = false; }

void FakeHttp::respond(const std::string& url, std::string body, int delayFrames) {
    set(url, Response{false, std::move(body), delayFrames, 200});
}

void FakeHttp::fail(const std::string& url, int delayFrames) { set(url, Response{true, "", delayFrames, 500}); }

// Status 0 stands for no answer at all, which the step reports as "no network" rather than as a
// failed server.
void FakeHttp::offline(const std::string& url) { set(url, Response{true, "", 1, 0}); }

void FakeHttp::set(const std::string& url, Response r) { table_[url] = std::move(r); }

// The pointer leads into the table, so each step looks the address up afresh: a response set while
// a request waits is the one it gets.
const FakeHttp::Response* FakeHttp::lookup(const std::string& url) const {
    auto it = table_.find(url);
    return it == table_.end() ? nullptr : &it->second;
}

void FakeHttp::get(const std::string& url, HttpCallback done) { start(url, "", "", Kind::Get, 0, std::move(done)); }

void FakeHttp::download(const std::string& url, const std::string& folder, const std::string& fileName,
                        HttpCallback done) {
    start(url, folder, fileName, Kind::Download, 0, std::move(done));
}

void FakeHttp::post(const std::string& url, const std::string& json, HttpCallback done) {
    // Recorded before any check, so a post that is refused later is listed too.
    posted_.push_back({url, json});
    start(url, "", "", Kind::Post, json.size(), std::move(done));
}

void FakeHttp::start(const std::string& url, const std::string& folder, const std::string& fileName, Kind kind,
                     std::size_t bodyBytes, HttpCallback done) {
    const bool isDownload = kind == Kind::Download;
    requested_.push_back(url);
    ++*pending_;
    // One posted step per frame until the response's delay has passed, so the completion comes from
    // the event queue exactly as a worker's would.
    auto step = std::make_shared<std::function<void(int)>>();
    // The step needs itself to post again, but a strong pointer inside it would be a cycle that
    // never frees. The queued lambdas hold the strong one instead.
    std::weak_ptr<std::function<void(int)>> weakStep = step;
    *step = [this, alive = alive_, url, folder, fileName, kind, isDownload, bodyBytes, done = std::move(done),
             weakStep](int frame) {
        if (!*alive) return;
        const Response* resp = lookup(url);
        // At least one frame, even for an unknown address or a delay of 0. With a delay of 3,
        // frames 1 and 2 post again and frame 3 answers.
        int delay = resp && resp->delayFrames > 1 ? resp->delayFrames : 1;
        if (frame < delay) {
            if (auto self = weakStep.lock())
                engine().post([self, frame] { (*self)(frame + 1); });
            return;
        }
        HttpResult r;
        // Refusals come before the table's answer, so a bad address or an oversized post fails
        // even when a response was prepared for it.
        if (!allowedUrl(url)) {
            r.isError = true;
            r.message = "not an http or https address: '" + url + "'";
        } else if (kind == Kind::Post && bodyBytes > limits_.maxPostBytes) {
            r.isError = true;
            r.message = "the request is larger than " + std::to_string(limits_.maxPostBytes) + " bytes";
        } else if (!resp) {
            r.isError = true;
            r.status = 404;
            r.message = "no such file on the server: " + url;
        } else if (resp->fail) {
            r.isError = true;
            r.status = resp->status;
            r.message = resp->status ? "the server failed: " + url : "no network: " + url;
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
            r.retryAfterSeconds = kind == Kind::Post ? resp->retryAfterSeconds : 0;
            // A post answered with an error status keeps its text and retry time, as CurlHttp
            // does, so the caller can read the server's words.
            if (kind == Kind::Post && resp->status >= 400) {
                r.isError = true;
                r.message = "the server answered " + std::to_string(resp->status);
            }
        }
        // Counted down before the callback, which therefore no longer sees its own request as
        // pending and may start another.
        --*pending_;
        auto keep = weakStep.lock();  // the step owns the callback; hold it while it runs
        if (done) done(r);
    };
    engine().post([step] { (*step)(1); });
}

}  // namespace eng
