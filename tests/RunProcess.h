#pragma once
// Another program run from a test, the benchmarks or the soak, as a shell would run it but without a
// shell: its arguments as given, its standard output and error into files, its end as it ended. Never
// for the game's own code: only programs that test or measure the game start processes.
#include <sys/types.h>

#include <string>
#include <vector>

namespace bwtest {

struct ProcessEnd {
    int status = -1;  // the exit status, -1 when it did not exit (killed, or never started)
    int signal = 0;   // the signal that killed it, 0 when none did
    double ms = 0;    // wall time from start to end
    bool exited(int code) const { return status == code; }
    // "exit status N" or "killed by signal N", for a failure's message.
    std::string how() const;
};

// Starts `args` (args[0] a path, or a name looked up in PATH) with standard output into `out` and
// standard error into `err` (the same file when they are equal; "/dev/null" drops either); returns its
// process id, or -1 when it could not start.
pid_t spawnProcess(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                   const std::string& err = "/dev/null");
// Waits for the child `pid` to end (a pid below 0: one that never started).
ProcessEnd waitForProcess(pid_t pid);
// Starts `args` as spawnProcess() does and waits for it to end.
ProcessEnd runProcess(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                      const std::string& err = "/dev/null");

}  // namespace bwtest
