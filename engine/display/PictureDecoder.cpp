#include "engine/display/PictureDecoder.h"

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "engine/Engine.h"
#include "engine/display/ImageCache.h"

namespace eng {

namespace {

using SurfaceHolder = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

SurfaceHolder hold(SDL_Surface* s) { return SurfaceHolder(s, [](SDL_Surface* p) { SDL_FreeSurface(p); }); }

// Hands a decoded picture to the image cache and tells the caller: runs on the game thread.
void complete(Engine& engine, const std::string& path, SurfaceHolder surface, PictureDecoder::Result r,
              const PictureDecoder::Done& done) {
    if (surface) {
        engine.images.adopt(path, surface.release());
        r.ok = true;
    }
    if (done) done(r);
}

}  // namespace

#ifndef __EMSCRIPTEN__
namespace {
// One decode's result, written by its own thread, read by the waiter, both under Shared::mutex.
struct Slot {
    SDL_Surface* surface = nullptr;
    std::string why;
    bool finished = false;
    bool abandoned = false;  // the waiter gave up on it: a late picture is freed by the decode itself
};
}  // namespace

struct PictureDecoder::Shared {
    struct Job {
        std::string path;
        Done done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
};

PictureDecoder::PictureDecoder(Engine& engine, std::chrono::milliseconds bound, DecodeFn decode)
    : engine_(engine),
      bound_(bound),
      decode_(decode ? std::move(decode) : DecodeFn(&ImageCache::decodeOutside)),
      alive_(std::make_shared<bool>(true)),
      shared_(std::make_shared<Shared>()) {}

// The waiter, started with the first decode (most launches decode nothing): takes one job at a time,
// starts its decode on a thread of its own, and posts what came of it (or that it came too late)
// onto the event queue.
void PictureDecoder::startWaiter() {
    waiter_ = std::thread([this] {
        Shared& s = *shared_;
        for (;;) {
            Shared::Job job;
            {
                std::unique_lock<std::mutex> lock(s.mutex);
                s.wake.wait(lock, [&] { return s.stopping || !s.jobs.empty(); });
                if (s.stopping) return;
                job = std::move(s.jobs.front());
                s.jobs.pop_front();
            }
            auto slot = std::make_shared<Slot>();
            Result r;
            SurfaceHolder surface = hold(nullptr);
            try {
                std::thread([shared = shared_, slot, decode = decode_, path = job.path] {
                    std::string why;
                    SDL_Surface* got = decode(path, why);
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    if (slot->abandoned) {
                        if (got) SDL_FreeSurface(got);
                        return;
                    }
                    slot->surface = got;
                    slot->why = std::move(why);
                    slot->finished = true;
                    shared->wake.notify_all();
                }).detach();
                std::unique_lock<std::mutex> lock(s.mutex);
                s.wake.wait_until(lock, std::chrono::steady_clock::now() + bound_,
                                  [&] { return slot->finished || s.stopping; });
                if (slot->finished) {
                    surface = hold(slot->surface);
                    slot->surface = nullptr;
                    r.reason = slot->why;
                } else {
                    slot->abandoned = true;
                    r.timedOut = true;
                    r.reason = "it took longer than " + std::to_string(bound_.count()) + " ms to decode";
                }
                if (s.stopping) return;  // `surface` frees what came
            } catch (const std::system_error& e) {
                r.reason = std::string("no thread to decode it on: ") + e.what();
                r.noThread = true;
            }
            // The callback is only carried to the game thread here; it runs (and dies) there.
            auto carried = std::make_shared<SurfaceHolder>(std::move(surface));
            engine_.post([&engine = engine_, alive = alive_, carried, r, path = std::move(job.path),
                          done = std::move(job.done)] {
                if (*alive) complete(engine, path, std::move(*carried), r, done);
            });
        }
    });
}

PictureDecoder::~PictureDecoder() {
    *alive_ = false;  // completions already posted but not yet run are dropped
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    if (waiter_.joinable()) waiter_.join();  // it waits for nothing once stopping: this returns at once
    shared_->jobs.clear();                   // callbacks of jobs never started die here, on the game thread
}

void PictureDecoder::decode(const std::string& path, Done done) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->jobs.push_back({path, std::move(done)});
    }
    if (!waiter_.joinable()) {
        try {
            startWaiter();
        } catch (const std::system_error& e) {
            Result r;
            r.reason = std::string("no thread to decode it on: ") + e.what();
            r.noThread = true;
            std::lock_guard<std::mutex> lock(shared_->mutex);
            for (auto& job : shared_->jobs)
                engine_.post([alive = alive_, r, done = std::move(job.done)] {
                    if (*alive && done) done(r);
                });
            shared_->jobs.clear();
            return;
        }
    }
    shared_->wake.notify_all();
}

#else
struct PictureDecoder::Shared {};

PictureDecoder::PictureDecoder(Engine& engine, std::chrono::milliseconds bound, DecodeFn decode)
    : engine_(engine),
      bound_(bound),
      decode_(decode ? std::move(decode) : DecodeFn(&ImageCache::decodeOutside)),
      alive_(std::make_shared<bool>(true)) {}

PictureDecoder::~PictureDecoder() { *alive_ = false; }

void PictureDecoder::decode(const std::string& path, Done done) {
    engine_.post([this, alive = alive_, path, done = std::move(done)] {
        if (!*alive) return;
        std::string why;
        SurfaceHolder surface = hold(decode_(path, why));
        Result r;
        r.reason = why;
        complete(engine_, path, std::move(surface), r, done);
    });
}
#endif

}  // namespace eng
