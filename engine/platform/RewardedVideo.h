#pragma once
// A rewarded-video ad network. The local stand-in really plays: a full-screen card with a countdown
// that the player can close early (which grants nothing). Whether a video is available, and whether
// showing it fails, can be set (tests and scripts do).
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Scheduler.h"
#include "engine/display/Group.h"

namespace eng {

struct VideoEvent {
    std::string type;  // primary role: "displayed", "rewarded", "closed", "failed";
                       // fallback role: "adStart", "adEnd", "closed", "failed"
};
using VideoListener = std::function<void(const VideoEvent&)>;

class VideoNetwork {
public:
    virtual ~VideoNetwork() = default;
    virtual void init(const std::string& appId, const std::string& signature, VideoListener listener) = 0;
    virtual bool available() const = 0;
    virtual void show(bool hideCloseButton) = 0;
    virtual void startSession(const std::string& appId, const std::string& signature) = 0;
};

class LocalVideoNetwork : public VideoNetwork {
public:
    enum class Role { Primary, Fallback };
    LocalVideoNetwork(Role role, std::string title) : role_(role), title_(std::move(title)) {}
    void init(const std::string& appId, const std::string& signature, VideoListener listener) override;
    bool available() const override { return available_; }
    void show(bool hideCloseButton) override;
    void startSession(const std::string&, const std::string&) override { ++sessions_; }

    // Controls of the stand-in.
    void setAvailable(bool a) { available_ = a; }
    void setFailOnShow(bool f) { failOnShow_ = f; }
    double lengthMs = 5000;
    bool playing() const { return card_ != nullptr; }
    void closeEarly();  // the player closes the card before the end
    int shows() const { return shows_; }
    int sessions() const { return sessions_; }
    std::string font = "";

private:
    void emit(const std::string& type);
    void finish(bool rewarded);

    Role role_;
    std::string title_;
    VideoListener listener_;
    bool initialised_ = false, available_ = true, failOnShow_ = false;
    int shows_ = 0, sessions_ = 0;
    GroupPtr card_;
    TimerHandle tick_;
    double started_ = 0;
};

}  // namespace eng
