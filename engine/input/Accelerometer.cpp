#include "engine/input/Accelerometer.h"

#include <algorithm>

#include "engine/platform/Errors.h"

namespace eng {

struct AccelState {
    bool dead = false;
    std::function<void(const AccelEvent&)> fn;
};

void AccelHandle::cancel() {
    if (s_) s_->dead = true;
}
bool AccelHandle::active() const { return s_ && !s_->dead; }

AccelHandle Accelerometer::listen(std::function<void(const AccelEvent&)> fn) {
    auto s = std::make_shared<AccelState>();
    s->fn = std::move(fn);
    list_.push_back(s);
    return AccelHandle(s);
}

void Accelerometer::emit(const AccelEvent& e) {
    for (size_t i = 0, n = list_.size(); i < n; ++i) {
        auto s = list_[i];
        if (s->dead) continue;
        guarded("accelerometer", [&] { s->fn(e); });
    }
    std::erase_if(list_, [](const auto& s) { return s->dead; });
}

void Accelerometer::clear() {
    for (auto& s : list_) s->dead = true;
    list_.clear();
}

size_t Accelerometer::listeners() const {
    return static_cast<size_t>(std::count_if(list_.begin(), list_.end(), [](auto& s) { return !s->dead; }));
}

}  // namespace eng
