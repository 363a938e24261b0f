/*
 * Starts a child process with its output redirected, waits for it, and reports how it ended.
 * runProcess() joins the two steps and times them; a failed start passes between them as pid -1
 * and comes out as the default end.
 */
#include "RunProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>

extern char** environ;

namespace bwtest {

std::string ProcessEnd::how() const {
    if (signal) return "killed by signal " + std::to_string(signal);
    return "exit status " + std::to_string(status);
}

pid_t spawnProcess(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    if (args.empty()) return -1;
    // posix_spawnp wants writable strings and a closing null pointer, so the copies must outlive
    // the call.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one descriptor keeps a common write position. Opening the file twice would let the
    // two streams overwrite each other.
    if (err == out)
        posix_spawn_file_actions_adddup2(&files, 1, 2);
    else
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

ProcessEnd waitForProcess(pid_t pid) {
    ProcessEnd end;
    int status = 0;
    // The check comes first because waitpid(-1) would wait for any child at all.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return end;
    if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

ProcessEnd runProcess(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    auto t0 = std::chrono::steady_clock::now();
    ProcessEnd end = waitForProcess(spawnProcess(args, out, err));
    end.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return end;
}

}  // namespace bwtest
