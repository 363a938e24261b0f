// Pictures from outside the game (the maker's promotion picture): the check that every downloaded file
// passes before a decoder sees it, the size reader given a header cut short, and the decoder that works
// off the game thread with a time bound. The promotion's own path, from the server to the screen, is
// in promotions_test.cpp.
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "Harness.h"
#include "HostilePictures.h"
#include "engine/Api.h"
#include "engine/display/ImageCache.h"
#include "engine/display/PictureCheck.h"
#include "engine/display/PictureDecoder.h"

using namespace bwtest;
using namespace bwtest::pictures;

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The chunks of a good PNG, in another order or with one more.
std::string pngReordered(bool textFirst, bool splitData, bool unknownCritical) {
    std::string png = encodedPng(40, 30, 200, 60, 40);
    std::vector<std::string> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        unsigned long length = 0;
        for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(png[at + i]);
        chunks.push_back(png.substr(at, 12 + length));
        at += 12 + length;
    }
    const std::string text = pngChunk("tEXt", std::string("Title\0promo", 11));
    if (textFirst) chunks.insert(chunks.begin(), text);
    if (unknownCritical) chunks.insert(chunks.begin() + 1, pngChunk("BWRP", "data"));
    if (splitData) {
        // The image data in two chunks with a text chunk between them.
        for (std::size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].compare(4, 4, "IDAT") == 0) {
                const std::string data = chunks[i].substr(8, chunks[i].size() - 12);
                chunks[i] = pngChunk("IDAT", data.substr(0, data.size() / 2));
                chunks.insert(chunks.begin() + i + 1, {text, pngChunk("IDAT", data.substr(data.size() / 2))});
                break;
            }
    }
    return pngOf(chunks);
}

// A JPEG whose first table segment claims more bytes than the file holds.
std::string jpegSegmentPastTheEnd() {
    std::string j = progressiveJpeg(64, 48, 1);
    const std::size_t dqt = j.find("\xFF\xDB");
    j[dqt + 2] = '\x7F';
    return j;
}

// A JPEG whose frame is arithmetic-coded (a kind the page's decoder does not read).
std::string jpegArithmetic() {
    std::string j = progressiveJpeg(64, 48, 1);
    j[j.find("\xFF\xC2") + 1] = '\xCA';
    return j;
}

struct CheckCase {
    const char* what;
    std::string bytes;
    bool ok;
    const char* kind;    // "" when it is neither
    const char* reason;  // part of the refusal
    long w, h;           // when accepted
};

std::vector<CheckCase> checkCases() {
    const std::string goodPng = encodedPng(120, 80, 90, 170, 220);
    const std::string pngWithDamagedData = damagedCrc(goodPng), pngChunkPastTheEnd = chunkPastTheEnd(goodPng);
    const std::string goodJpeg = encodedJpeg(120, 80, 90, 170, 220);
    return {
        {"a good PNG", goodPng, true, "PNG", "", 120, 80},
        {"a good JPEG", goodJpeg, true, "JPEG", "", 120, 80},
        {"a progressive JPEG of ten scans", progressiveJpeg(700, 420, 9), true, "JPEG", "", 700, 420},
        {"a progressive JPEG of exactly the most scans", progressiveJpeg(64, 48, eng::kMaxJpegScans - 1), true, "JPEG", "", 64, 48},
        {"a text chunk claiming two gigabytes", pngTextBomb(), false, "PNG", "more than the file holds", 0, 0},
        {"a JPEG of one scan too many", progressiveJpeg(64, 48, eng::kMaxJpegScans), false, "JPEG", "scans", 0, 0},
        {"a JPEG of 40000 tiny scans", progressiveJpeg(700, 420, 40000), false, "JPEG", "scans", 0, 0},
        {"a PNG cut short", cut(goodPng, 20), false, "PNG", "", 0, 0},
        {"a PNG without its last chunk", cut(goodPng, 12), false, "PNG", "before IEND", 0, 0},
        {"a JPEG cut inside its image data", cut(goodJpeg, 40), false, "JPEG", "ends inside a scan", 0, 0},
        {"a JPEG without its end marker", cut(goodJpeg, 2), false, "JPEG", "", 0, 0},
        {"a JPEG cut inside its frame header", jpegCutInFrameHeader(9), false, "JPEG", "more than the file holds", 0, 0},
        {"a PNG with a damaged CRC", pngWithDamagedData, false, "PNG", "CRC", 0, 0},
        {"a PNG chunk past the end", pngChunkPastTheEnd, false, "PNG", "more than the file holds", 0, 0},
        {"a JPEG segment past the end", jpegSegmentPastTheEnd(), false, "JPEG", "more than the file holds", 0, 0},
        {"a PNG that does not begin with its header", pngReordered(true, false, false), false, "PNG", "IHDR", 0, 0},
        {"a PNG whose image data is split", pngReordered(false, true, false), false, "PNG", "split", 0, 0},
        {"a PNG with an unknown critical chunk", pngReordered(false, false, true), false, "PNG", "critical", 0, 0},
        {"an arithmetic-coded JPEG", jpegArithmetic(), false, "JPEG", "does not read", 0, 0},
        {"a page instead of a picture", "<html>not a picture</html>", false, "", "not a PNG or JPEG", 0, 0},
        {"nothing", "", false, "", "not a PNG or JPEG", 0, 0},
    };
}

}  // namespace

// Every case is checked, and then decoded as the game decodes a download: what the check accepts
// decodes to the size it read, what it refuses never reaches a decoder.
TEST(PictureCheck, RefusesDamagedAndHostileFilesAndAcceptsGoodOnes) {
    const std::string dir = freshDir("picture-check");
    for (const auto& c : checkCases()) {
        SCOPED_TRACE(c.what);
        const eng::PictureCheck got = eng::checkPicture(c.bytes);
        EXPECT_EQ(got.ok, c.ok) << got.reason;
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_NE(got.reason.find(c.reason), std::string::npos) << got.reason;
        if (c.ok) {
            EXPECT_EQ(got.w, c.w);
            EXPECT_EQ(got.h, c.h);
        }
        const std::string path = dir + "/picture";
        writeFile(path, c.bytes);
        std::string why;
        SDL_Surface* s = eng::ImageCache::decodeOutside(path, why);
        EXPECT_EQ(s != nullptr, c.ok) << why;
        if (s) {
            EXPECT_EQ(s->w, c.w);
            EXPECT_EQ(s->h, c.h);
            SDL_FreeSurface(s);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

// The pixel size of a game picture comes from its header alone; a header cut short gives none (the
// frame header's last bytes were never read, so no size can come from them).
TEST(PictureCheck, TheSizeReaderNeverUsesBytesItDidNotRead) {
    const std::string dir = freshDir("picture-size");
    // A JPEG whose frame header comes after 20 KB of application data (as a camera's would).
    std::string late = progressiveJpeg(320, 200, 1);
    late.insert(2, std::string("\xFF\xE1\x4E\x22", 4) + std::string(0x4E20, 'x'));
    struct Case {
        const char* what;
        std::string bytes;
        bool sized;
        long w, h;
    } cases[] = {
        {"a whole JPEG", progressiveJpeg(700, 420, 1), true, 700, 420},
        {"a whole PNG", encodedPng(33, 21, 1, 2, 3), true, 33, 21},
        {"a JPEG with its frame header after 20 KB", late, true, 320, 200},
        // The frame header is 2 + 11 bytes: cut after its length, inside its height, inside its width,
        // one byte before its component.
        {"a frame header of its marker and length", jpegCutInFrameHeader(4), false, 0, 0},
        {"a frame header cut in its height", jpegCutInFrameHeader(6), false, 0, 0},
        {"a frame header cut in its width", jpegCutInFrameHeader(9), false, 0, 0},
        {"a frame header without its last byte", jpegCutInFrameHeader(12), false, 0, 0},
        {"a PNG header cut short", encodedPng(33, 21, 1, 2, 3).substr(0, 20), false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/picture";
        writeFile(path, c.bytes);
        long w = -1, h = -1;
        std::string kind;
        EXPECT_EQ(eng::pictureFileSize(path, w, h, kind), c.sized);
        if (c.sized) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        } else {
            EXPECT_EQ(w, -1) << "a size was made up";
        }
    }
}

// ---- the decoder ---------------------------------------------------------------------------------

namespace {

// A decode that does not return until it is let go (a decoder stuck in a hostile file).
struct Stall {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::atomic<int> entered{0}, left{0};
    void release() {
        {
            std::lock_guard<std::mutex> lock(m);
            released = true;
        }
        cv.notify_all();
    }
    eng::PictureDecoder::DecodeFn fn() {
        return [this](const std::string& path, std::string& why) -> SDL_Surface* {
            ++entered;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [this] { return released; });
            }
            SDL_Surface* s = eng::ImageCache::decodeOutside(path, why);  // a picture that comes too late
            ++left;
            return s;
        };
    }
};

// Runs frames until `done` holds, for at most a few seconds of real time; false if it never did.
template <class F>
bool framesUntil(bw::Driver& d, F done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        d.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

using PictureDecoding = GameTest;

TEST_F(PictureDecoding, APictureIsDecodedOffTheGameThreadAndHandedToTheCache) {
    const std::string path = tempDir + "/promo.png";
    writeFile(path, encodedPng(700, 420, 90, 170, 220));
    eng::PictureDecoder decoder(*engine);
    const auto gameThread = std::this_thread::get_id();
    std::optional<eng::PictureDecoder::Result> got;
    std::thread::id calledOn;
    decoder.decode(path, [&](const eng::PictureDecoder::Result& r) {
        got = r;
        calledOn = std::this_thread::get_id();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(got) << "a completion ran outside the frame loop";
    EXPECT_FALSE(engine->images.has(path));
    ASSERT_TRUE(framesUntil(d, [&] { return got.has_value(); }));
    EXPECT_EQ(calledOn, gameThread);
    EXPECT_TRUE(got->ok) << got->reason;
    ASSERT_TRUE(engine->images.has(path)) << "the picture is in the cache under its path";
    eng::ImageEntry* e = engine->images.get(path);
    EXPECT_EQ(e->pw, 700);
    EXPECT_EQ(e->ph, 420);
    EXPECT_FALSE(e->missing);

    // A refused file completes the same way, with its reason, and puts nothing in the cache.
    const std::string bomb = tempDir + "/bomb.png";
    writeFile(bomb, pngTextBomb());
    got.reset();
    decoder.decode(bomb, [&](const eng::PictureDecoder::Result& r) { got = r; });
    ASSERT_TRUE(framesUntil(d, [&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->timedOut);
    EXPECT_NE(got->reason.find("more than the file holds"), std::string::npos) << got->reason;
    EXPECT_FALSE(engine->images.has(bomb));
}

// A decode that never ends does not hold up the game: frames go on, the completion says it took too
// long, the picture that comes afterwards is thrown away, and the decoder can be let go at once.
TEST_F(PictureDecoding, ADecodeThatTakesTooLongIsGivenUpWhileFramesGoOn) {
    const std::string path = tempDir + "/slow.png";
    writeFile(path, encodedPng(64, 64, 200, 60, 40));
    auto stall = std::make_shared<Stall>();
    std::optional<eng::PictureDecoder::Result> got;
    {
        eng::PictureDecoder decoder(*engine, std::chrono::milliseconds(200), stall->fn());
        decoder.decode(path, [&](const eng::PictureDecoder::Result& r) { got = r; });
        const long before = engine->frames();
        ASSERT_TRUE(framesUntil(d, [&] { return got.has_value(); }));
        EXPECT_GT(engine->frames() - before, 10) << "the frames stopped while the decode ran";
        EXPECT_FALSE(got->ok);
        EXPECT_TRUE(got->timedOut);
        EXPECT_NE(got->reason.find("longer than 200 ms"), std::string::npos) << got->reason;

        // A second decode waits behind the stuck one and is given up as well; then the decoder goes
        // while both decodes are still stuck: its destructor does not wait for them.
        got.reset();
        decoder.decode(path, [&](const eng::PictureDecoder::Result& r) { got = r; });
        ASSERT_TRUE(framesUntil(d, [&] { return got.has_value(); }));
        EXPECT_TRUE(got->timedOut);
        EXPECT_EQ(stall->entered, 2);
        got.reset();
        decoder.decode(path, [&](const eng::PictureDecoder::Result& r) { got = r; });
    }
    EXPECT_EQ(stall->left, 0) << "the decoder waited for a stuck decode";
    stall->release();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stall->left < stall->entered && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stall->left.load(), stall->entered.load());
    d.frames(5);
    EXPECT_FALSE(got) << "a completion ran after its decoder was gone";
    EXPECT_FALSE(engine->images.has(path)) << "a late picture reached the cache";
}
