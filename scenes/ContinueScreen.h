#pragma once
// The continue overlay: laid over the question when the last life is lost. "Yes (use continue)" and a
// watched video refill the lives; "No" gives up. It removes itself before it reports the answer.
#include <functional>
#include <string>

#include "engine/display/Group.h"

namespace bw {

class ContinueScreen {
public:
    eng::GroupPtr create(std::function<void(const std::string&)> callback);
    bool isOpen() const { return group_ && !group_->removed(); }
    void close();

private:
    eng::GroupPtr group_;
};

extern ContinueScreen continuescreen;

}  // namespace bw
