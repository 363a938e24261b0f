#pragma once
// brainwarp3-server started by a test as its own child process, on a free port, its output gathered;
// stopped (SIGTERM) or killed (SIGKILL) by the test, and killed in any case when the test lets it go.
// Beside it, the HTTP calls the tests make to it (cpp-httplib's client) and the wait for a run's verdict.
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace srvtest {

class ServerProcess {
public:
    // Starts it with `options` (--port 0 added) and waits until it listens; check ok().
    explicit ServerProcess(const std::vector<std::string>& options);
    ~ServerProcess();
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string output() const;
    // SIGTERM and the wait: its exit status.
    int stop();
    // SIGKILL, as a machine's crash ends it.
    void kill();
    httplib::Client client() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int out_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::string output_;
};

// A submission's body.
nlohmann::json submission(const std::string& token, const std::string& name, const std::string& mode, double timeMs,
                          long long time, const std::string& medal, const std::string& replayBytes);
std::string base64(const std::string& bytes);
// Waits (up to `seconds`) for run `id` to leave "pending"; its last answer.
nlohmann::json awaitVerdict(const ServerProcess& server, const std::string& id, double seconds = 30);
// A token made of one repeated hex digit pair ("ab" -> "abab...").
std::string token(const std::string& pair);

}  // namespace srvtest
