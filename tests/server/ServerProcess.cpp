// See ServerProcess.h.
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "server/Codec.h"

namespace srvtest {

ServerProcess::ServerProcess(const std::vector<std::string>& options) {
    std::vector<std::string> args = {BW_SERVER_BINARY, "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that dies takes its server with it
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    out_ = pipeFds[0];
    if (pid_ < 0) return;
    reader_ = std::thread([this] {
        char buf[4096];
        for (ssize_t n; (n = read(out_, buf, sizeof buf)) > 0;) {
            std::lock_guard lock(mutex_);
            output_.append(buf, static_cast<std::size_t>(n));
        }
    });
    static const std::regex listening(R"(listening on http://[^:]+:([0-9]+)/)");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch m;
        std::string text = output();
        if (std::regex_search(text, m, listening)) {
            port_ = std::stoi(m[1]);
            return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ServerProcess::~ServerProcess() {
    kill();
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
}

std::string ServerProcess::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    port_ = 0;
    return status;
}

void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    port_ = 0;
}

httplib::Client ServerProcess::client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(5);
    c.set_read_timeout(30);
    return c;
}

std::string base64(const std::string& bytes) { return srv::base64Encode(bytes); }

nlohmann::json submission(const std::string& token, const std::string& name, const std::string& mode, double timeMs,
                          long long time, const std::string& medal, const std::string& replayBytes) {
    return {{"token", token}, {"name", name},   {"mode", mode},
            {"timeMs", timeMs}, {"time", time}, {"medal", medal}, {"replay", base64(replayBytes)}};
}

nlohmann::json awaitVerdict(const ServerProcess& server, const std::string& id, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    nlohmann::json last;
    auto c = server.client();
    while (std::chrono::steady_clock::now() < deadline) {
        auto r = c.Get(("/api/runs/" + id).c_str());
        if (r && r->status == 200) {
            last = nlohmann::json::parse(r->body, nullptr, false);
            if (last.is_object() && last.value("status", "") != "pending") return last;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

std::string token(const std::string& pair) {
    std::string t;
    while (t.size() < 64) t += pair;
    return t.substr(0, 64);
}

}  // namespace srvtest
