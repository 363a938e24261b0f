// Where the engine keeps what it calls back: closures inside the callback (larger ones on the heap),
// each capture destroyed exactly once whatever is copied or moved; entries' memory reused from the
// engine's pool, but never while a handle still watches the entry.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/Callback.h"
#include "engine/anim/Pool.h"

namespace {

using eng::Callback;

// A closure that holds a token, and `Pad` bytes beside it.
template <size_t Pad>
struct Holder {
    std::shared_ptr<int> token;
    std::array<char, Pad> pad{};
    int operator()(int x) const { return *token + x; }
};

template <size_t Pad>
void keepsItsCaptureExactlyOnce(bool inside) {
    auto token = std::make_shared<int>(40);
    std::weak_ptr<int> watch = token;
    {
        Callback<int(int)> a = Holder<Pad>{std::move(token)};
        EXPECT_EQ(a.keptInside(), inside);
        EXPECT_EQ(a(2), 42);
        Callback<int(int)> b = a;  // a copy holds the capture too
        EXPECT_EQ(watch.use_count(), 2);
        Callback<int(int)> c = std::move(a);  // a move hands it over
        EXPECT_FALSE(a);
        EXPECT_EQ(watch.use_count(), 2);
        EXPECT_EQ(c(1), 41);
        b = c;  // assigning drops what b held first
        EXPECT_EQ(watch.use_count(), 2);
        b = nullptr;
        EXPECT_EQ(watch.use_count(), 1);
        c = std::move(c);  // onto itself: nothing lost
        ASSERT_TRUE(c);
        EXPECT_EQ(c(0), 40);
    }
    EXPECT_TRUE(watch.expired());
}

TEST(Callbacks, KeepTheirClosureInsideOrOnTheHeapAndDestroyEachCaptureOnce) {
    keepsItsCaptureExactlyOnce<8>(true);    // a shared pointer and a little: std::function would allocate
    keepsItsCaptureExactlyOnce<40>(true);   // just inside
    keepsItsCaptureExactlyOnce<200>(false);  // too large: on the heap, and the same otherwise
}

TEST(Callbacks, AnEmptyFunctionOrNullPointerIsAnEmptyCallbackAndCallingOneThrows) {
    std::function<void()> none;
    void (*nothing)() = nullptr;
    Callback<void()> fromNone = none, fromNull = nothing, fromNullptr = nullptr, byDefault;
    for (const auto* cb : {&fromNone, &fromNull, &fromNullptr, &byDefault}) {
        EXPECT_FALSE(*cb);
        EXPECT_THROW((*cb)(), std::bad_function_call);
    }
    int runs = 0;
    std::function<void()> some = [&runs] { ++runs; };
    Callback<void()> fromSome = some;
    ASSERT_TRUE(fromSome);
    fromSome();
    EXPECT_EQ(runs, 1);
}

TEST(Callbacks, PassArgumentsByReferenceAndReturnResults) {
    std::string seen;
    Callback<bool(const std::string&)> cb = [&seen](const std::string& s) {
        seen = s;
        return s.size() > 3;
    };
    EXPECT_TRUE(cb(std::string("touch")));
    EXPECT_FALSE(cb(std::string("no")));
    EXPECT_EQ(seen, "no");
    Callback<void(int)> ignoresResult = [](int x) { return x * 2; };  // a result the signature drops
    ignoresResult(3);
}

struct Entry {
    int value = 0;
    std::array<char, 100> room{};
};

TEST(Pool, ABlockLetGoIsReusedButNotWhileAWeakPointerStillWatchesIt) {
    const void* first = nullptr;
    {
        auto a = eng::makePooled<Entry>();
        first = a.get();
    }
    auto b = eng::makePooled<Entry>();
    EXPECT_EQ(b.get(), first) << "the block let go was not reused";

    // A handle watches the entry: its count lives in the same block, which must not be handed out.
    std::weak_ptr<Entry> handle = b;
    const void* watched = b.get();
    b.reset();
    EXPECT_TRUE(handle.expired());
    auto c = eng::makePooled<Entry>();
    EXPECT_NE(c.get(), watched);
    c->value = 7;
    EXPECT_EQ(handle.lock(), nullptr);  // the handle still reads its own, ended, count
    handle.reset();
    c.reset();
    auto d = eng::makePooled<Entry>(), e = eng::makePooled<Entry>();
    EXPECT_TRUE(d.get() == watched || e.get() == watched) << "the block was not given back";
}

}  // namespace
