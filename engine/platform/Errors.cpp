/*
 * Sends log lines to a replaceable sink or to standard error, and counts caught exceptions and
 * failed checks. Both kinds of failure share one set of lines already seen, so a repeat is counted
 * again but not logged again.
 */
#include "engine/platform/Errors.h"

#include <cstdarg>
#include <cstdio>
#include <set>

namespace eng {
namespace {
int g_count = 0;
int g_checks = 0;
std::set<std::string>& seen() {
    static std::set<std::string> s;
    return s;
}
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}
std::function<void(const char*, int, const std::string&)>& checkHandler() {
    static std::function<void(const char*, int, const std::string&)> h;
    return h;
}
}  // namespace

void logLine(const std::string& line) {
    if (auto s = sink())  // a copy: the sink may replace itself
        s(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// Formats into a small buffer first; vsnprintf returns the full length, so 511 characters still
// fit, while 512 or more take a second pass into a string of the exact size.
void logLinef(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return logLine(format);  // an encoding error: the format at least says where
    if (static_cast<size_t>(n) < sizeof small) return logLine(small);
    std::string line(static_cast<size_t>(n), '\0');
    // The first pass used up the argument list, so it is started anew.
    va_start(args, format);
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    logLine(line);
}

void reportError(const char* origin, const std::string& what) {
    ++g_count;
    std::string line = std::string("error in ") + origin + " callback: " + what;
    if (seen().insert(line).second) logLine(line);  // logged once
}

void checkFailed(const char* file, int line, const char* condition, const std::string& message) {
    ++g_checks;
    std::string where = std::string(file) + ":" + std::to_string(line);
    // The message is part of the line, so the same check failing with -1 and then -2 logs twice.
    std::string text = "check failed at " + where + " (" + condition + ")" + (message.empty() ? "" : ": " + message);
    if (seen().insert(text).second) logLine(text);  // logged once
    // Called on every failure, even when the line was logged before.
    if (auto h = checkHandler()) h(file, line, text);
}

int caughtErrors() { return g_count; }
int failedChecks() { return g_checks; }
// Forgetting the seen lines lets them be logged again; the sink and the check handler stay set.
void resetErrors() {
    g_count = 0;
    g_checks = 0;
    seen().clear();
}
void setErrorSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }
void setCheckHandler(std::function<void(const char*, int, const std::string&)> h) { checkHandler() = std::move(h); }
}  // namespace eng
