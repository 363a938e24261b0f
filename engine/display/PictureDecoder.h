#pragma once
// Decodes a picture from outside the game (a download) without holding up the game: the file is read,
// checked (PictureCheck) and decoded on a thread of its own, and the result, a picture ready in the
// image cache under the file's path or the reason it was refused, is posted onto the engine's event
// queue, which the frame loop drains. A decode that takes longer than the time bound is given up: its
// completion says so, and the picture it may still make is thrown away. The game thread never waits
// for a decode, not even when the decoder is destroyed (a decode stuck inside a decoder's library is
// left to finish by itself; it touches nothing but its own bytes).
//
// In a page (the web build, one thread) the check and the decode run on the game thread at the next
// frame: the check is what bounds their time there.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/platform/SdlForward.h"

namespace eng {

class Engine;

class PictureDecoder {
public:
    struct Result {
        bool ok = false;
        std::string reason;  // refused: why, for a log line
        bool timedOut = false;
        bool noThread = false;  // the machine gave no thread to decode on: not the picture's fault
    };
    using Done = std::function<void(const Result&)>;
    // From a file's path to a surface ready for the image cache, or null and the reason. The default is
    // the image cache's own checked decode of a picture from outside.
    using DecodeFn = std::function<SDL_Surface*(const std::string& path, std::string& why)>;

    static constexpr std::chrono::milliseconds kDefaultBound{3000};

    explicit PictureDecoder(Engine& engine, std::chrono::milliseconds bound = kDefaultBound, DecodeFn decode = {});
    // Completions not yet run never run.
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Decodes the file at `path` (absolute) into the engine's image cache, under that name. `done` runs
    // on the game thread, later, once.
    void decode(const std::string& path, Done done);

    struct Shared;  // what the decoder's threads share; opaque outside it

private:
    void startWaiter();

    Engine& engine_;
    std::chrono::milliseconds bound_;
    DecodeFn decode_;
    std::shared_ptr<bool> alive_;  // read and written on the game thread only
    std::shared_ptr<Shared> shared_;
    std::thread waiter_;
};

}  // namespace eng
