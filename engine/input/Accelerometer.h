#pragma once
// Accelerometer events: gravity along the device's axes in g, and a shake flag.
// Device axes (landscape game): held normally, gravity reads (-1, 0, 0); upside down (1, 0, 0);
// lying with the screen facing the floor (0, 0, 1); facing the sky (0, 0, -1).
#include <functional>
#include <memory>
#include <vector>

namespace eng {

struct AccelEvent {
    double xGravity = -1, yGravity = 0, zGravity = 0;
    bool isShake = false;
};

struct AccelState;
class AccelHandle {
public:
    AccelHandle() = default;
    explicit AccelHandle(std::shared_ptr<AccelState> s) : s_(std::move(s)) {}
    void cancel();
    bool active() const;

private:
    std::shared_ptr<AccelState> s_;
};

class Accelerometer {
public:
    AccelHandle listen(std::function<void(const AccelEvent&)> fn);
    void emit(const AccelEvent& e);
    void clear();
    size_t listeners() const;

private:
    std::vector<std::shared_ptr<AccelState>> list_;
};

}  // namespace eng
