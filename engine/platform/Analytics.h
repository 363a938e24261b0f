#pragma once
// Analytics and push notifications have no service on the desktop: both keep a log file of their own
// in the documents directory, one line per event, so a player's session can be read back.
#include <map>
#include <string>
#include <vector>

namespace eng {

class EventLog {
public:
    void open(const std::string& path) { path_ = path; }
    void write(const std::string& line);
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string path_;
    std::vector<std::string> lines_;
};

class Analytics {
public:
    explicit Analytics(EventLog& log) : log_(log) {}
    void init(const std::string& appKey);
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params = {});
    const std::string& key() const { return key_; }

private:
    EventLog& log_;
    std::string key_;
};

class PushNotifications {
public:
    explicit PushNotifications(EventLog& log) : log_(log) {}
    void init(const std::string& appId, const std::string& senderId);
    void clearAll();

private:
    EventLog& log_;
};

}  // namespace eng
