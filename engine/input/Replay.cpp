#include "engine/input/Replay.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

// The byte format is written out here rather than taken from a serialisation library: it is a few
// varints and tagged numbers, chosen so that a frame without input costs one byte and every number
// reads back to the same double, bit for bit; the checksum is SDL's CRC-32.
namespace eng {

namespace {
const char kMagic[8] = {'B', 'W', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::uint8_t kVersion = 1;
constexpr int kPoses = 4;  // the engine's held poses: none, normal, upside down, face down, custom

// Frame header bits: the clock's kind in the low two, then "input follows", "the last reading again at
// this frame's time" (a device held still), "the last reading again, its time too" (a page repeats the
// latest reading in a frame that brought none).
enum : std::uint64_t {
    kVirtual = 0, kDelta = 1, kExact = 2, kHasInput = 4, kMotionAgain = 8, kMotionSame = 16, kDeltaShift = 5
};

void putVar(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}
std::uint64_t zig(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzig(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

void putDouble(std::string& out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}
// A number: thousandths as a varint when that gives back the same double, else its eight bytes.
void putNumber(std::string& out, double d) {
    if (std::isfinite(d) && std::fabs(d) < 1e12) {
        const auto k = static_cast<std::int64_t>(std::llround(d * 1000));
        if (static_cast<double>(k) / 1000.0 == d && !(d == 0 && std::signbit(d))) {
            putVar(out, zig(k) << 1);
            return;
        }
    }
    putVar(out, 1);
    putDouble(out, d);
}
void putString(std::string& out, const std::string& s) {
    putVar(out, s.size());
    out += s;
}

// Reads what the put* functions wrote; any read past the end, or past a bound, sets `bad`.
struct Reader {
    const std::string& b;
    std::size_t at, end;
    bool bad = false;
    std::uint64_t var() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= end) break;
            const auto c = static_cast<std::uint8_t>(b[at++]);
            v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
            if (!(c & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    double exact() {
        if (end - at < 8 || at > end) {
            bad = true;
            return 0;
        }
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
        at += 8;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    double number(double bound) {
        const std::uint64_t v = var();
        double d = (v & 1) ? exact() : static_cast<double>(unzig(v >> 1)) / 1000.0;
        if ((v & 1) && v != 1) bad = true;
        if (!std::isfinite(d) || std::fabs(d) > bound) bad = true;
        return bad ? 0 : d;
    }
    std::string string(std::size_t bound) {
        const std::uint64_t n = var();
        if (bad || n > bound || n > end - at) {
            bad = true;
            return {};
        }
        std::string s = b.substr(at, n);
        at += n;
        return s;
    }
};
// A frame's game time from its header `h` (and the eight bytes after it, for an exact time): frame
// number `n` of the replay, after a frame at `lastT`, with `heldV` held as the last exact time left it.
double frameTime(Reader& r, std::uint64_t h, std::uint32_t n, double lastT, double heldV) {
    double ft = 0;
    switch (h & 3) {
        case kVirtual: ft = n * 1000.0 / 60.0 - heldV; break;
        case kDelta: ft = lastT + static_cast<double>(unzig(h >> kDeltaShift) + 16); break;
        case kExact: ft = r.exact(); break;
        default: r.bad = true;
    }
    if ((h & 3) != kDelta && (h >> kDeltaShift)) r.bad = true;
    // The game's clock may step back by a rounding (time held in the background is taken off it as a
    // sum), so only its range is bounded: a day's thousand times over.
    if (!std::isfinite(ft) || std::fabs(ft) > 1e12) r.bad = true;
    return ft;
}

// Each kind of input after its tag byte (its kind in the low three bits), as ReplayRecorder::put
// wrote it. A motion reading may be the gravity of `last` again (`seen`: there is one).
void readTouch(Reader& r, std::uint8_t tag, ReplayInput& in) {
    in.kind = ReplayInput::Kind::Touch;
    if ((tag >> 3) > TouchEvent::Cancelled) r.bad = true;
    in.phase = static_cast<TouchEvent::Phase>(tag >> 3);
    in.id = static_cast<int>(unzig(r.var()) % 1000000);
    in.x = r.number(ReplayLimits::kCoordinate);
    in.y = r.number(ReplayLimits::kCoordinate);
}

void readMotion(Reader& r, std::uint8_t tag, AccelEvent& last, bool& seen, ReplayInput& in) {
    in.kind = ReplayInput::Kind::Motion;
    if (tag & ~0x1Fu) r.bad = true;
    in.motion = last;
    if ((tag & 16) && !seen) r.bad = true;
    if (!(tag & 16)) {
        in.motion.xGravity = r.number(ReplayLimits::kGravity);
        in.motion.yGravity = r.number(ReplayLimits::kGravity);
        in.motion.zGravity = r.number(ReplayLimits::kGravity);
    }
    in.motion.isShake = tag & 8;
    in.motion.time = r.number(1e12);
    last = in.motion;
    last.isShake = false;
    seen = true;
}

void readKey(Reader& r, std::uint8_t tag, ReplayInput& in) {
    in.kind = ReplayInput::Kind::Key;
    if (tag & ~0x0Fu) r.bad = true;
    in.key.down = tag & 8;
    in.key.name = r.string(ReplayLimits::kText);
    in.key.text = r.string(ReplayLimits::kText);
}

// An alert's answer (kind 4) or a suspend or resume (kind 5).
void readAnswerOrSystem(Reader& r, std::uint8_t tag, ReplayInput& in) {
    in.kind = (tag & 7) == 4 ? ReplayInput::Kind::Alert : ReplayInput::Kind::System;
    const std::int64_t v = unzig(r.var());
    if (tag & ~7u) r.bad = true;
    if (in.kind == ReplayInput::Kind::Alert && (v < 1 || v > 64)) r.bad = true;
    if (in.kind == ReplayInput::Kind::System && v != static_cast<int>(SystemEvent::Suspend) &&
        v != static_cast<int>(SystemEvent::Resume))
        r.bad = true;
    in.id = static_cast<int>(v);
}

void readPose(Reader& r, std::uint8_t tag, ReplayInput& in) {
    in.kind = ReplayInput::Kind::Pose;
    const std::int64_t v = unzig(r.var());
    if (tag != 6 || v < 0 || v > kPoses) r.bad = true;
    in.id = static_cast<int>(v);
    in.motion.xGravity = r.number(ReplayLimits::kGravity);
    in.motion.yGravity = r.number(ReplayLimits::kGravity);
    in.motion.zGravity = r.number(ReplayLimits::kGravity);
}

// A frame's inputs: their count, then each; what is read whole goes into `out`.
void readInputs(Reader& r, AccelEvent& last, bool& seen, std::vector<ReplayInput>& out) {
    const std::uint64_t n = r.var();
    if (n < 1 || n > ReplayLimits::kEventsPerFrame) r.bad = true;
    for (std::uint64_t i = 0; i < n && !r.bad; ++i) {
        if (r.at >= r.end) {
            r.bad = true;
            break;
        }
        const auto tag = static_cast<std::uint8_t>(r.b[r.at++]);
        ReplayInput in;
        switch (tag & 7) {
            case 1: readTouch(r, tag, in); break;
            case 2: readMotion(r, tag, last, seen, in); break;
            case 3: readKey(r, tag, in); break;
            case 4:
            case 5: readAnswerOrSystem(r, tag, in); break;
            case 6: readPose(r, tag, in); break;
            default: r.bad = true;
        }
        if (!r.bad) out.push_back(std::move(in));
    }
}
}  // namespace

ReplayRecorder*& inputTap() {
    static ReplayRecorder* tap = nullptr;
    return tap;
}

void noteTouch(TouchEvent::Phase phase, double x, double y, int id) {
    if (!inputTap()) return;
    ReplayInput in;
    in.kind = ReplayInput::Kind::Touch;
    in.phase = phase;
    in.x = x;
    in.y = y;
    in.id = id;
    inputTap()->input(in);
}
void noteMotion(const AccelEvent& e) {
    if (!inputTap()) return;
    ReplayInput in;
    in.kind = ReplayInput::Kind::Motion;
    in.motion = e;
    inputTap()->input(in);
}
void noteKey(const KeyEvent& e) {
    if (!inputTap()) return;
    ReplayInput in;
    in.kind = ReplayInput::Kind::Key;
    in.key = e;
    inputTap()->input(in);
}
void noteAlertAnswer(int n) {
    if (!inputTap()) return;
    ReplayInput in;
    in.kind = ReplayInput::Kind::Alert;
    in.id = n;
    inputTap()->input(in);
}
void noteSystem(SystemEvent e) {
    if (!inputTap() || (e != SystemEvent::Suspend && e != SystemEvent::Resume)) return;
    ReplayInput in;
    in.kind = ReplayInput::Kind::System;
    in.id = static_cast<int>(e);
    inputTap()->input(in);
}

void notePose(int pose, double gx, double gy, double gz) {
    if (!inputTap()) return;
    ReplayInput in;
    in.kind = ReplayInput::Kind::Pose;
    in.id = pose;
    in.motion.xGravity = gx, in.motion.yGravity = gy, in.motion.zGravity = gz;
    inputTap()->input(in);
}

std::string replayBuild() { return std::string("brainwarp3 ") + BW_VERSION; }

const std::string* ReplayHeader::note(const std::string& name) const {
    for (const auto& [k, v] : notes)
        if (k == name) return &v;
    return nullptr;
}

void ReplayRecorder::start(ReplayHeader header) {
    header_ = std::move(header);
    body_.clear();
    body_.reserve(64u << 10);
    pending_.clear();
    frames_ = 0;
    lastT_ = 0;
    heldV_ = 0;
    hasMotion_ = false;
    on_ = true;
    full_ = false;
}

void ReplayRecorder::put(const ReplayInput& in, std::string& out) {
    using K = ReplayInput::Kind;
    switch (in.kind) {
        case K::Touch:
            out += static_cast<char>(1 | (static_cast<int>(in.phase) << 3));
            putVar(out, zig(in.id));
            putNumber(out, in.x);
            putNumber(out, in.y);
            break;
        case K::Motion: {
            const AccelEvent& m = in.motion;
            const bool same = hasMotion_ && m.xGravity == lastMotion_.xGravity && m.yGravity == lastMotion_.yGravity &&
                              m.zGravity == lastMotion_.zGravity;
            out += static_cast<char>(2 | (m.isShake ? 8 : 0) | (same ? 16 : 0));
            if (!same) {
                putNumber(out, m.xGravity);
                putNumber(out, m.yGravity);
                putNumber(out, m.zGravity);
            }
            putNumber(out, m.time);
            lastMotion_ = m;
            hasMotion_ = true;
            break;
        }
        case K::Key:
            out += static_cast<char>(3 | (in.key.down ? 8 : 0));
            putString(out, in.key.name.substr(0, ReplayLimits::kText));
            putString(out, in.key.text.substr(0, ReplayLimits::kText));
            break;
        case K::Alert:
        case K::System:
            out += static_cast<char>(in.kind == K::Alert ? 4 : 5);
            putVar(out, zig(in.id));
            break;
        case K::Pose:
            out += static_cast<char>(6);
            putVar(out, zig(in.id));
            putNumber(out, in.motion.xGravity);
            putNumber(out, in.motion.yGravity);
            putNumber(out, in.motion.zGravity);
            break;
    }
}

void ReplayRecorder::input(const ReplayInput& in) {
    if (!on_ || full_) return;
    if (pending_.size() >= ReplayLimits::kEventsPerFrame) return;  // past the bound: dropped, as a full queue drops
    pending_.push_back(in);
}

void ReplayRecorder::frame(double t) {
    if (!on_ || full_) return;
    if (frames_ >= ReplayLimits::kFrames || body_.size() + 64 + pending_.size() * 32 > ReplayLimits::kFileBytes - 4096) {
        full_ = true;
        return;
    }
    std::uint64_t h;
    const double d = t - lastT_;
    const auto di = static_cast<std::int64_t>(std::llround(d));
    // The virtual clock: the frame's number × 1000/60, less the time it held (in the background, for
    // files) as the last exact time left it.
    const double virtualT = (frames_ + 1) * 1000.0 / 60.0 - heldV_;
    if (t == virtualT)
        h = kVirtual;
    else if (std::isfinite(d) && std::fabs(d) < 1e9 && lastT_ + static_cast<double>(di) == t)
        h = kDelta | (zig(di - 16) << kDeltaShift);
    else
        h = kExact;
    // A reading equal to the last, taken at this frame's time, is the usual one (a device held still):
    // when it is the frame's last input, the frame's header says so in one bit.
    scratch_.clear();
    std::size_t n = pending_.size();
    for (std::size_t i = 0; i + 1 < n; ++i) put(pending_[i], scratch_);
    if (n) {
        const ReplayInput& last = pending_.back();
        const AccelEvent& m = last.motion;
        const bool same = hasMotion_ && last.kind == ReplayInput::Kind::Motion && !m.isShake &&
                          m.xGravity == lastMotion_.xGravity && m.yGravity == lastMotion_.yGravity &&
                          m.zGravity == lastMotion_.zGravity;
        if (same && (m.time == t || m.time == lastMotion_.time)) {
            h |= m.time == t ? kMotionAgain : kMotionSame;
            lastMotion_ = m;
            --n;
        } else {
            put(last, scratch_);
        }
    }
    if (n) h |= kHasInput;
    putVar(body_, h);
    if ((h & 3) == kExact) {
        putDouble(body_, t);
        heldV_ = (frames_ + 1) * 1000.0 / 60.0 - t;
    }
    if (n) {
        putVar(body_, n);
        body_ += scratch_;
    }
    pending_.clear();
    lastT_ = t;
    ++frames_;
}

std::string ReplayRecorder::bytes() const {
    std::string out(kMagic, 8);
    out += static_cast<char>(kVersion);
    putString(out, header_.build);
    putString(out, header_.platform);
    putVar(out, static_cast<std::uint64_t>(header_.screenW));
    putVar(out, static_cast<std::uint64_t>(header_.screenH));
    for (double v : {header_.insets.left, header_.insets.top, header_.insets.right, header_.insets.bottom, header_.pointPixels})
        putNumber(out, v);
    const std::size_t notes = std::min(header_.notes.size(), ReplayLimits::kNotes);
    putVar(out, notes);
    for (std::size_t i = 0; i < notes; ++i) {
        putString(out, header_.notes[i].first.substr(0, ReplayLimits::kText));
        putString(out, header_.notes[i].second.substr(0, ReplayLimits::kNoteBytes));
    }
    putVar(out, frames_);
    out += body_;
    const Uint32 crc = SDL_crc32(0, out.data(), out.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return out;
}

bool Replay::read(const std::string& bytes, std::string& error) {
    *this = Replay();
    auto fail = [&](const std::string& why) {
        error = why;
        *this = Replay();
        return false;
    };
    if (bytes.size() > ReplayLimits::kFileBytes)
        return fail("the replay is too large (" + std::to_string(bytes.size()) + " bytes; at most " +
                    std::to_string(ReplayLimits::kFileBytes) + ")");
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) return fail("this is not a replay");
    if (bytes.size() < 13) return fail("the replay was cut short");
    if (static_cast<std::uint8_t>(bytes[8]) != kVersion)
        return fail("the replay is of another format (version " + std::to_string(static_cast<std::uint8_t>(bytes[8])) + ")");
    Uint32 stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<Uint32>(static_cast<std::uint8_t>(bytes[bytes.size() - 4 + i])) << (8 * i);
    if (SDL_crc32(0, bytes.data(), bytes.size() - 4) != stored) return fail("the replay is damaged or was cut short");
    Reader r{bytes, 9, bytes.size() - 4};
    ReplayHeader h;
    h.build = r.string(ReplayLimits::kText);
    h.platform = r.string(ReplayLimits::kText);
    const std::uint64_t w = r.var(), hgt = r.var();
    if (w < 1 || hgt < 1 || w > ReplayLimits::kScreenPixels || hgt > ReplayLimits::kScreenPixels) r.bad = true;
    h.screenW = static_cast<int>(w);
    h.screenH = static_cast<int>(hgt);
    h.insets.left = r.number(ReplayLimits::kScreenPixels);
    h.insets.top = r.number(ReplayLimits::kScreenPixels);
    h.insets.right = r.number(ReplayLimits::kScreenPixels);
    h.insets.bottom = r.number(ReplayLimits::kScreenPixels);
    h.pointPixels = r.number(64);
    if (h.pointPixels <= 0 || h.insets.left < 0 || h.insets.top < 0 || h.insets.right < 0 || h.insets.bottom < 0) r.bad = true;
    const std::uint64_t notes = r.var();
    if (notes > ReplayLimits::kNotes) r.bad = true;
    for (std::uint64_t i = 0; i < notes && !r.bad; ++i) {
        std::string k = r.string(ReplayLimits::kText);
        std::string v = r.string(ReplayLimits::kNoteBytes);
        h.notes.emplace_back(std::move(k), std::move(v));
    }
    const std::uint64_t frames = r.var();
    if (frames > ReplayLimits::kFrames) r.bad = true;
    if (r.bad) return fail("the replay's description is damaged");
    if (h.build != replayBuild()) return fail("the replay was recorded by " + h.build + ", and this is " + replayBuild());
    header_ = std::move(h);
    frames_ = static_cast<std::uint32_t>(frames);
    bytes_ = bytes;
    bodyAt_ = at_ = r.at;
    // Every frame is read once now, so that a damaged one is found before anything is played.
    double t = 0;
    while (played_ < frames_)
        if (!next(t, [](const ReplayInput&) {})) return fail("the replay's frame " + std::to_string(played_ + 1) + " is damaged");
    if (at_ != bytes_.size() - 4) return fail("the replay has bytes past its last frame");
    at_ = bodyAt_;
    played_ = 0;
    lastT_ = 0;
    lastMotion_ = AccelEvent();
    hasMotion_ = false;
    heldV_ = 0;
    return true;
}

bool Replay::next(double& t, const std::function<void(const ReplayInput&)>& deliver) {
    if (played_ >= frames_) return false;
    Reader r{bytes_, at_, bytes_.size() - 4};
    const std::uint64_t h = r.var();
    const double ft = frameTime(r, h, played_ + 1, lastT_, heldV_);
    inputs_.clear();  // kept between frames: a frame makes no allocation
    if (!r.bad && (h & kHasInput)) {
        AccelEvent last = lastMotion_;
        bool seen = hasMotion_;
        readInputs(r, last, seen, inputs_);
        if (!r.bad) {
            hasMotion_ = seen;
            lastMotion_ = last;
        }
    }
    if (r.bad || !readingAgain(h, ft)) return false;
    for (const auto& in : inputs_) deliver(in);
    if ((h & 3) == kExact) heldV_ = (played_ + 1) * 1000.0 / 60.0 - ft;
    at_ = r.at;
    lastT_ = ft;
    t = ft;
    ++played_;
    return true;
}

// The frame's header bits that say its last input is the last reading again, as that input.
bool Replay::readingAgain(std::uint64_t h, double ft) {
    if (!(h & (kMotionAgain | kMotionSame))) return true;
    if (!hasMotion_ || (h & kMotionAgain && h & kMotionSame)) return false;
    ReplayInput again;
    again.kind = ReplayInput::Kind::Motion;
    again.motion = lastMotion_;
    if (h & kMotionAgain) again.motion.time = ft;
    inputs_.push_back(again);
    lastMotion_ = again.motion;
    return true;
}

}  // namespace eng
