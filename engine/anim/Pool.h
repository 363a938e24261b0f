#pragma once
// Memory for the engine's small objects that come and go every few frames (the entries of tweens and
// timers, with their shared pointers' counts): blocks of one size each, kept for reuse when they are let
// go, so that once a scene has run as many at once as it ever does, starting one allocates nothing.
// `makePooled<T>(args...)` is std::make_shared with this memory. The engine runs on one thread; so do
// these lists.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng {

namespace pool {

// The free blocks of one size (and alignment): a list threaded through the blocks themselves.
template <size_t Size, size_t Align>
class Blocks {
    static_assert(Align <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "plain operator new gives the alignment");

public:
    static void* take() {
        Blocks& b = instance();
        if (b.free_) {
            Free* f = b.free_;
            b.free_ = f->next;
            return f;
        }
        return ::operator new(kSize);
    }
    static void give(void* p) noexcept {
        Blocks& b = instance();
        auto* f = static_cast<Free*>(p);
        f->next = b.free_;
        b.free_ = f;
    }
private:
    struct Free {
        Free* next;
    };
    static constexpr size_t kSize = Size < sizeof(Free) ? sizeof(Free) : Size;
    // Never destroyed: a block may come back from a static object's destructor at exit.
    static Blocks& instance() {
        static Blocks* const b = new Blocks;
        return *b;
    }
    Free* free_ = nullptr;
};

// An allocator over those blocks, for std::allocate_shared (which asks for one object at a time).
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(Blocks<sizeof(T), alignof(T)>::take());
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        Blocks<sizeof(T), alignof(T)>::give(p);
    }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace pool

template <class T, class... A>
std::shared_ptr<T> makePooled(A&&... args) {
    return std::allocate_shared<T>(pool::Allocator<T>(), std::forward<A>(args)...);
}

// Puts `n` blocks for makePooled<T> in the pool (made with `args`, and let go), once a process: the
// blocks stay in the pool for good.
template <class T, class... A>
void reservePooled(size_t n, const A&... args) {
    static bool reserved = false;
    if (reserved) return;
    reserved = true;
    std::vector<std::shared_ptr<T>> made;
    made.reserve(n);
    for (size_t i = 0; i < n; ++i) made.push_back(makePooled<T>(args...));
}

}  // namespace eng
