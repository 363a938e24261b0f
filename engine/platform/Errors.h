#pragma once
// The engine's one channel for what goes wrong: every line the game logs for a player or a developer
// (a missing picture, a store that cannot be written, a refused address), every exception caught where
// its event was dispatched (logged once with its origin, and the game goes on), and every BW_CHECK that
// does not hold. Lines go to standard error (the console in a page) unless a sink takes them. It never
// stops the game: a check that fails is logged and the caller goes on the safe way it chose.
#include <functional>
#include <sstream>
#include <string>

namespace eng {

// One line to the channel (no line end: the channel adds it).
void logLine(const std::string& line);
// The same, formatted as printf does.
void logLinef(const char* format, ...) __attribute__((format(printf, 1, 2)));

void reportError(const char* origin, const std::string& what);
// How many errors were caught since start (tests read it).
int caughtErrors();
void resetErrors();
// Where the channel's lines go (default, or null: standard error).
void setErrorSink(std::function<void(const std::string&)> sink);

// A check that stays on in every build: BW_CHECK(condition, message pieces...) logs
// "check failed at FILE:LINE (condition): message" once per distinct line, counts it, tells the check
// handler, and yields the condition, so that the caller can take its safe way:
//   if (!BW_CHECK(n >= 0, "a count below zero: ", n)) return;
// The pieces are streamed (std::ostream <<) only when the check fails.
// The handler (the test harness's fails the running test); null: none.
void setCheckHandler(std::function<void(const char* file, int line, const std::string& message)> handler);
// How many checks failed since start (or since resetErrors).
int failedChecks();
void checkFailed(const char* file, int line, const char* condition, const std::string& message);

template <class... Pieces>
std::string checkMessage(const Pieces&... pieces) {
    std::ostringstream out;
    (out << ... << pieces);
    return out.str();
}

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

#define BW_CHECK(condition, ...)                                                                      \
    (static_cast<bool>(condition)                                                                     \
         ? true                                                                                       \
         : (::eng::checkFailed(__FILE__, __LINE__, #condition, ::eng::checkMessage(__VA_ARGS__)), false))
