/*
 * Turns analytics and push calls into text lines in a shared EventLog, which keeps them in memory
 * and, once a path is set, appends them to a file.
 */
#include "engine/platform/Analytics.h"

#include <cstdio>

namespace eng {

void EventLog::write(const std::string& line) {
    lines_.push_back(line);
    if (path_.empty()) return;
    // Opened and closed for each line, so earlier lines are already handed over if the game dies.
    if (FILE* f = std::fopen(path_.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void Analytics::init(const std::string& appKey) {
    key_ = appKey;
    log_.write("analytics init");  // the key is a credential: never written out
}

void Analytics::logEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    std::string line = "event " + name;
    // The map yields keys in sorted order: b=2 and a=1 are written as " a=1 b=2".
    for (auto& [k, v] : params) line += " " + k + "=" + v;
    log_.write(line);
}

void PushNotifications::init(const std::string& appId, const std::string&) {
    log_.write("push init " + appId.substr(0, 8) + "…");
}

void PushNotifications::clearAll() { log_.write("push clear all"); }

}  // namespace eng
