#pragma once
// One handle for everything the engine calls back later: timers, tweens, frame listeners, accelerometer
// and keyboard listeners. The engine keeps each of them as an entry in a list; the handle only
// observes its entry (it owns nothing, so a closure that keeps its own handle is no cycle).
//
// Inside any callback it is safe to:
//   - cancel any handle, the one of the running callback included: the running callable lives until it
//     returns and is dropped then;
//   - start new timers, tweens and listeners: a walk runs over the entries that were there when it
//     began, so the new ones first run on the next walk;
//   - clear a whole list (Scheduler::clear, Accelerometer::clear, Keyboard::clear): entries end at once,
//     the list is compacted when the walk is over;
//   - remove any display object, the one the callback belongs to or any group above it.
// A cancelled or finished entry drops its callables at once (a running one as soon as it returns), so
// nothing its closures hold outlives it. Cancelling, pausing or resuming an ended handle, or an empty
// one, does nothing.
#include <memory>
#include <utility>
#include <vector>

#include "engine/anim/Callback.h"

namespace eng {

// What every scheduled thing shares: whether it still runs, whether it is paused, and how it lets go of
// its callables.
class Entry {
public:
    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    virtual ~Entry() = default;

    bool live() const { return !ended_; }
    bool paused() const { return paused_; }
    void setPaused(bool p) {
        paused_ = p && !ended_;
        pausedChanged();
    }
    // Ends the entry for good and drops its callables (when the running call, if any, returns).
    void end() {
        if (ended_) return;
        ended_ = true;
        paused_ = false;
        if (running_ == 0) release();
    }

    // Held around every call of the entry's callables: an end() meanwhile drops them only when the
    // last hold goes.
    class Hold {
    public:
        explicit Hold(Entry& e) : e_(e) { ++e_.running_; }
        ~Hold() {
            if (--e_.running_ == 0 && e_.ended_) e_.release();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Entry& e_;
    };

protected:
    // Drops every callable the entry holds; it is never called again.
    virtual void release() = 0;
    // An entry that runs through other entries (a chain of timers) passes a pause on to them.
    virtual void pausedChanged() {}

private:
    bool ended_ = false, paused_ = false;
    int running_ = 0;
};

// An entry with one callable: a frame, accelerometer or keyboard listener, and the base of a timer.
template <class Sig>
struct Listener : Entry {
    explicit Listener(Callback<Sig> f) : fn(std::move(f)) {}
    Callback<Sig> fn;

protected:
    void release() override { fn = nullptr; }
};

class Handle {
public:
    Handle() = default;
    explicit Handle(const std::shared_ptr<Entry>& e) : e_(e) {}
    // Ends it: it never runs again and drops what it holds.
    void cancel() {
        if (auto e = e_.lock()) e->end();
    }
    // A paused timer or tween holds its remaining time; a paused listener is passed over.
    void pause() {
        if (auto e = e_.lock()) e->setPaused(true);
    }
    void resume() {
        if (auto e = e_.lock()) e->setPaused(false);
    }
    // Scheduled or listening, and not yet finished or cancelled.
    bool active() const {
        auto e = e_.lock();
        return e && e->live();
    }

private:
    std::weak_ptr<Entry> e_;
};

// The names game code uses; they are all the one handle.
using TimerHandle = Handle;
using TweenHandle = Handle;
using FrameHandle = Handle;
using AccelHandle = Handle;
using KeyHandle = Handle;

// The engine's list of entries of one kind. Walks run over the entries the list held when the walk
// began; entries that end meanwhile are passed over, and the list is compacted when the outermost walk
// is over. Nothing here allocates in the steady state: the list keeps its room once it has grown.
template <class E>
class EntryList {
public:
    EntryList() { items_.reserve(64); }

    Handle add(std::shared_ptr<E> e) {
        Handle h(e);
        items_.push_back(std::move(e));
        return h;
    }

    // f(E&) for each live entry, oldest first.
    template <class F>
    void each(F&& f) {
        Walk w(*this);
        for (size_t i = 0, n = items_.size(); i < n; ++i) {
            std::shared_ptr<E> keep = items_[i];  // the entry outlives its own call
            if (keep->live()) f(*keep);
        }
    }
    // f(E&) for each live entry, newest first, until one returns true; returns whether one did.
    template <class F>
    bool untilTaken(F&& f) {
        Walk w(*this);
        for (size_t i = items_.size(); i-- > 0;) {
            std::shared_ptr<E> keep = items_[i];
            if (keep->live() && f(*keep)) return true;
        }
        return false;
    }

    // Ends every entry (their callables go now, or when their running call returns).
    void clear() {
        Walk w(*this);  // an entry's release may run closures' destructors; keep the list in one piece
        for (size_t i = 0; i < items_.size(); ++i) items_[i]->end();
    }

    // f(const E&) for each live entry, oldest first; f must not call back into the list.
    template <class F>
    void eachLive(F&& f) const {
        for (auto& e : items_)
            if (e->live()) f(static_cast<const E&>(*e));
    }
    size_t live() const {
        size_t n = 0;
        for (auto& e : items_) n += e->live() ? 1 : 0;
        return n;
    }

private:
    struct Walk {
        explicit Walk(EntryList& l) : l_(l) { ++l_.walking_; }
        ~Walk() {
            if (--l_.walking_ == 0) std::erase_if(l_.items_, [](const auto& e) { return !e->live(); });
        }
        EntryList& l_;
    };

    std::vector<std::shared_ptr<E>> items_;
    int walking_ = 0;
};

}  // namespace eng
