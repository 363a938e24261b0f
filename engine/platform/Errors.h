#pragma once
// The error hook: an exception escaping any callback is caught where its event was dispatched, logged
// once with its origin, and the game goes on.
#include <functional>
#include <string>

namespace eng {

void reportError(const char* origin, const std::string& what);
// How many errors were caught since start (tests read it).
int caughtErrors();
void resetErrors();
// Where error lines go (default: standard error).
void setErrorSink(std::function<void(const std::string&)> sink);

template <class F>
bool guarded(const char* origin, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        reportError(origin, e.what());
    } catch (...) {
        reportError(origin, "unknown exception");
    }
    return false;
}

}  // namespace eng
