/*
 * Counts every reported error but passes each distinct line on once, to the sink if one is set and
 * otherwise to standard error.
 */
#include "engine/platform/Errors.h"

#include <cstdio>
#include <set>

namespace eng {
namespace {
int g_count = 0;
// Built on first use, so an error reported during static initialisation finds it ready.
std::set<std::string>& seen() {
    static std::set<std::string> s;
    return s;
}
std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> s;
    return s;
}
}  // namespace

void reportError(const char* origin, const std::string& what) {
    ++g_count;
    std::string line = std::string("error in ") + origin + " callback: " + what;
    if (!seen().insert(line).second) return;  // logged once
    if (sink())
        sink()(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}
int caughtErrors() { return g_count; }
// Lines seen before will be logged again after this; the sink stays.
void resetErrors() {
    g_count = 0;
    seen().clear();
}
void setErrorSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }
}  // namespace eng
