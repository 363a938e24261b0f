#pragma once
// What the engine calls back later: a callable of the signature, as std::function, but with room for
// the closures game code writes (a few shared pointers, a handle, a number or two) inside itself.
// std::function keeps a closure of more than two or three pointers on the heap (libstdc++ also any that
// is not trivially copyable, such as one holding a shared pointer), so every tween and timer a frame
// starts would allocate. A closure larger than kRoom still works: it is kept on the heap.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace eng {

template <class Sig>
class Callback;

namespace detail {
template <class T>
inline constexpr bool isStdFunction = false;
template <class S>
inline constexpr bool isStdFunction<std::function<S>> = true;
}  // namespace detail

template <class R, class... Args>
class Callback<R(Args...)> {
public:
    static constexpr size_t kRoom = 64;

    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Callback> && std::is_invocable_r_v<R, D&, Args...>>>
    Callback(F&& f) {  // NOLINT: converts as std::function does
        if constexpr ((std::is_pointer_v<D> && !std::is_function_v<std::remove_reference_t<F>>) ||
                      std::is_member_pointer_v<D> || detail::isStdFunction<D>) {
            if (!f) return;  // an empty function or a null pointer is an empty callback
        }
        if constexpr (fitsInside<D>) {
            ::new (static_cast<void*>(room_)) D(std::forward<F>(f));
            ops_ = &inside<D>;
        } else {
            *reinterpret_cast<D**>(room_) = new D(std::forward<F>(f));
            ops_ = &onHeap<D>;
        }
    }
    Callback(const Callback& o) {
        if (o.ops_) o.ops_->copy(room_, o.room_);
        ops_ = o.ops_;
    }
    Callback(Callback&& o) noexcept {
        if (o.ops_) o.ops_->move(room_, o.room_);
        ops_ = std::exchange(o.ops_, nullptr);
    }
    Callback& operator=(const Callback& o) {
        if (this != &o) *this = Callback(o);
        return *this;
    }
    Callback& operator=(Callback&& o) noexcept {
        if (this != &o) {
            reset();
            if (o.ops_) o.ops_->move(room_, o.room_);
            ops_ = std::exchange(o.ops_, nullptr);
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~Callback() { reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    R operator()(Args... args) const {
        if (!ops_) throw std::bad_function_call();
        return ops_->call(const_cast<unsigned char*>(room_), std::forward<Args>(args)...);
    }
    // Whether the callable is kept inside (for the tests of the engine's steady frames).
    bool keptInside() const noexcept { return ops_ && ops_->inside; }

private:
    struct Ops {
        R (*call)(void*, Args&&...);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from) noexcept;  // leaves `from` destroyed
        void (*destroy)(void*) noexcept;
        bool inside;
    };
    template <class D>
    static constexpr bool fitsInside = sizeof(D) <= kRoom && alignof(D) <= alignof(std::max_align_t) &&
                                       std::is_nothrow_move_constructible_v<D>;

    template <class D>
    static R run(D& f, Args&&... a) {
        if constexpr (std::is_void_v<R>)
            std::invoke(f, std::forward<Args>(a)...);
        else
            return std::invoke(f, std::forward<Args>(a)...);
    }
    template <class D>
    static constexpr Ops inside = {
        [](void* p, Args&&... a) -> R { return run(*static_cast<D*>(p), std::forward<Args>(a)...); },
        [](void* to, const void* from) { ::new (to) D(*static_cast<const D*>(from)); },
        [](void* to, void* from) noexcept {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        },
        [](void* p) noexcept { static_cast<D*>(p)->~D(); },
        true,
    };
    template <class D>
    static constexpr Ops onHeap = {
        [](void* p, Args&&... a) -> R { return run(**static_cast<D**>(p), std::forward<Args>(a)...); },
        [](void* to, const void* from) { *static_cast<D**>(to) = new D(**static_cast<D* const*>(from)); },
        [](void* to, void* from) noexcept { *static_cast<D**>(to) = *static_cast<D**>(from); },
        [](void* p) noexcept { delete *static_cast<D**>(p); },
        false,
    };

    void reset() noexcept {
        if (ops_) std::exchange(ops_, nullptr)->destroy(room_);
    }

    alignas(std::max_align_t) unsigned char room_[kRoom];
    const Ops* ops_ = nullptr;
};

}  // namespace eng
