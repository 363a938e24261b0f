/*
 * Runs a private PostgreSQL server for tests: it makes a data folder, runs initdb in it, starts
 * postgres on a Unix socket, and waits until the server answers. Both programs go through one fork
 * helper, which drops root when needed and sends output to a log whose end is quoted in startup
 * errors. Callers then get connection strings for newly created databases in that one cluster, and
 * a helper runs a single statement and returns its result as text. Shutdown ends and reaps the
 * server before its folders are deleted.
 */
#include "server_postgres_cluster.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace bwtest {

namespace {

// The ids and the name are filled in only when switchTo is true; otherwise they keep their
// defaults and must not be used.
struct Account {
    bool switchTo = false;  // only as root: everyone else runs PostgreSQL as themselves
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
};

Account unprivilegedAccount() {
    Account a;
    if (geteuid() != 0) return a;
    for (const char* name : {"postgres", "nobody"}) {
        if (passwd* pw = getpwnam(name)) {
            a.switchTo = true;
            a.uid = pw->pw_uid;
            a.gid = pw->pw_gid;
            a.name = name;
            return a;
        }
    }
    throw std::runtime_error("running as root, and neither a postgres nor a nobody user exists to run PostgreSQL as");
}

// The newest PostgreSQL of Debian's packages.
std::string serverBinaries() {
    // Versions are compared as numbers, since as text "9" would sort above "16". Names that are
    // not all digits, such as "9.6", are skipped before stoi sees them. A missing directory only
    // sets ec, so the loop does not run and the empty `best` leads to the throw.
    std::string best;
    int bestVersion = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        std::string version = entry.path().filename().string();
        if (version.empty() || !std::all_of(version.begin(), version.end(), ::isdigit)) continue;
        if (!fs::exists(entry.path() / "bin" / "postgres")) continue;
        if (std::stoi(version) > bestVersion) {
            bestVersion = std::stoi(version);
            best = (entry.path() / "bin").string();
        }
    }
    if (best.empty())
        throw std::runtime_error("PostgreSQL's server is not installed (/usr/lib/postgresql/N/bin/postgres): "
                                 "apt-get install postgresql (make deps does)");
    return best;
}

// Whether `account` can walk down to `dir` (each folder above it searchable for it).
bool reachable(const fs::path& dir, const Account& account) {
    if (!account.switchTo) return true;
    fs::path walked;
    for (const auto& part : fs::absolute(dir)) {
        walked /= part;
        struct stat st{};
        if (stat(walked.c_str(), &st) != 0) return false;
        // As in the kernel, exactly one class of bits applies: an owner without the x bit is
        // refused even if others have it. For a folder of root:root with mode 0700 and an
        // unprivileged account, S_IXOTH is tested and the answer is false.
        mode_t bit = st.st_uid == account.uid ? S_IXUSR : st.st_gid == account.gid ? S_IXGRP : S_IXOTH;
        if (!(st.st_mode & bit)) return false;
    }
    return true;
}

std::string makeFolder(const std::string& pattern) {
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make the folder " + pattern);
    return name.data();
}

// mkdtemp creates folders with mode 0700, so after a change of user the server could not enter
// them unless they were handed over first. Without a change of user this does nothing.
void giveTo(const std::string& path, const Account& account) {
    if (account.switchTo && chown(path.c_str(), account.uid, account.gid) != 0)
        throw std::runtime_error("cannot give " + path + " to the user " + account.name);
}

// Starts `args` as `account` in `dir`, output into `log`. A plain posix_spawn cannot change the user,
// and the server must end with this thread when the test process dies (a parent-death signal set after
// the change of user, which would clear it): hence a fork of our own.
pid_t startAs(const Account& account, const std::vector<std::string>& args, const std::string& dir,
              const std::string& log, bool endWithParent) {
    // The argument array is built before the fork because allocating memory is not safe in the
    // child. The pointers refer to the strings in `copies`, which must therefore outlive the execv
    // call.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls from here on.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    close_range(3, ~0U, 0);  // nothing of the test (a listening server's socket) is held open by it
    // The order matters: setuid comes last because once root is given up, the groups can no longer
    // be changed.
    if (account.switchTo && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)) {
        static const char why[] = "cannot change to the unprivileged user\n";
        (void)!write(2, why, sizeof why - 1);
        _exit(126);
    }
    if (endWithParent) {
        prctl(PR_SET_PDEATHSIG, SIGQUIT);  // PostgreSQL's immediate shutdown
        // If the parent died between the fork and the prctl call, no signal would ever arrive; a
        // changed parent id reveals that case.
        if (getppid() != parent) _exit(0);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    // Reached only if execv failed. 127 marks that, while 126 marks a failure in the preparation
    // above.
    _exit(127);
}

// Waits up to `limit` for `pid` to end; its wait status, or -1 when it is still running.
int waitUpTo(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got < 0) return 0;  // not ours any more
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// At most the last 4000 bytes, to keep error messages short; a log that cannot be opened gives an
// empty string.
std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    return s.size() > 4000 ? s.substr(s.size() - 4000) : s;
}

}  // namespace

PostgresCluster::PostgresCluster(const Options& options) {
    Account account = unprivilegedAccount();
    user_ = account.name;
    bin_ = serverBinaries();
    fs::create_directories(options.parent);
    std::string parent = fs::absolute(options.parent).string();
    if (!reachable(parent, account)) {
        fprintf(stderr, "PostgreSQL: %s cannot reach %s; its data folder goes under /tmp\n", account.name.c_str(),
                parent.c_str());
        parent = "/tmp";
    }
    folder_ = makeFolder(parent + "/bw-postgres-XXXXXX");
    // A socket's path is bounded (107 bytes): its own short folder, whatever the build tree's path.
    socketFolder_ = makeFolder("/tmp/bw-pg-XXXXXX");
    std::string log = folder_ + "/postgres.log";
    // A constructor that throws gets no destructor call, so the catch block calls stop() itself to
    // end the server and remove both folders.
    try {
        giveTo(folder_, account);
        giveTo(socketFolder_, account);
        std::string data = folder_ + "/data";
        pid_t init = startAs(account,
                             {bin_ + "/initdb", "-D", data, "-U", "bw", "-A", "trust", "-N", "-E", "UTF8",
                              "--no-locale", "--no-instructions"},
                             folder_, log, true);
        int status = waitUpTo(init, std::chrono::seconds(120));
        // The killed initdb is reaped here, but status stays -1, so the next check still reports
        // the failure.
        if (status == -1) kill(init, SIGKILL), waitpid(init, nullptr, 0);
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("initdb failed:\n" + tail(log));
        // Without `durable`, the server skips the disk flushes that protect against a crash of the
        // machine, which makes tests faster.
        const std::string off = options.durable ? "on" : "off";
        pid_ = startAs(account,
                       {bin_ + "/postgres", "-D", data, "-k", socketFolder_, "-c", "listen_addresses=",
                        "-c", "fsync=" + off, "-c", "synchronous_commit=" + off, "-c", "full_page_writes=" + off,
                        "-c", "max_connections=" + std::to_string(options.maxConnections)},
                       folder_, log, true);
        if (pid_ < 0) throw std::runtime_error("cannot start postgres");
        std::string probe = uri("postgres");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // An open socket is not enough: while starting up, the server may still turn connections
        // away, so the loop waits for PQPING_OK. Each round also looks for an early exit, which
        // reports the log at once instead of after the full minute.
        while (PQping(probe.c_str()) != PQPING_OK) {
            int ended = waitUpTo(pid_, std::chrono::milliseconds(0));
            if (ended != -1) {
                // waitUpTo has already reaped the process, so stop() must not signal this pid,
                // which the system may reuse.
                pid_ = -1;
                throw std::runtime_error("postgres ended as it started:\n" + tail(log));
            }
            if (std::chrono::steady_clock::now() >= until)
                throw std::runtime_error("postgres did not answer within a minute:\n" + tail(log));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (...) {
        stop();
        throw;
    }
}

PostgresCluster::~PostgresCluster() { stop(); }

std::string PostgresCluster::uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + socketFolder_ + "&user=bw";
}

// The counter is raised first, so the names run test_1, test_2 and so on. The connection goes to
// the "postgres" database, which initdb creates. The error text is copied before PQclear and
// PQfinish free it.
std::string PostgresCluster::newDatabase() {
    std::string name = "test_" + std::to_string(++databases_);
    PGconn* c = PQconnectdb(uri("postgres").c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    if (!error.empty()) throw std::runtime_error("cannot create the database " + name + ": " + error);
    return uri(name);
}

// Can be called twice, since the pid and the folder names are reset. It escalates from SIGINT (20
// seconds) to SIGQUIT (5 seconds) to SIGKILL, and deletes the folders only afterwards, so that no
// running server loses its files. Errors in deleting go into ec because the destructor must not
// throw.
void PostgresCluster::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGINT);  // fast shutdown
        if (waitUpTo(pid_, std::chrono::seconds(20)) == -1) {
            kill(pid_, SIGQUIT);
            if (waitUpTo(pid_, std::chrono::seconds(5)) == -1) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        pid_ = -1;
    }
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
    if (!socketFolder_.empty()) fs::remove_all(socketFolder_, ec);
    folder_.clear();
    socketFolder_.clear();
}

// Returns only the first column of the first row. A null value becomes "NULL", no rows or a plain
// command gives an empty string, and failures come back as text starting with "error: " rather
// than as an exception.
std::string queryPostgres(const std::string& uri, const std::string& sql) {
    PGconn* c = PQconnectdb(uri.c_str());
    std::string value;
    if (PQstatus(c) != CONNECTION_OK) {
        value = std::string("error: ") + PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        ExecStatusType s = PQresultStatus(r);
        if (s == PGRES_TUPLES_OK && PQntuples(r) > 0)
            value = PQgetisnull(r, 0, 0) ? "NULL" : PQgetvalue(r, 0, 0);
        else if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            value = std::string("error: ") + PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    return value;
}

// Only looks for the binaries and starts nothing; `why` is set only when the answer is false.
bool postgresInstalled(std::string& why) {
    try {
        serverBinaries();
        return true;
    } catch (const std::runtime_error& e) {
        why = e.what();
        return false;
    }
}

PostgresCluster& sharedPostgres() {
    // Started on first use and stopped when static objects are destroyed at normal exit. If the
    // constructor throws, the pointer stays empty and the next call tries again.
    static std::unique_ptr<PostgresCluster> cluster;
    if (!cluster) {
#ifdef BW_POSTGRES_DIR
        std::string parent = BW_POSTGRES_DIR;
#else
        std::string parent = (fs::current_path() / "postgres").string();
#endif
        cluster = std::make_unique<PostgresCluster>(PostgresCluster::Options{.parent = parent});
    }
    return *cluster;
}

// Tests share one server but not their data, as each call creates another database.
std::string freshPostgresDatabase() { return sharedPostgres().newDatabase(); }

}  // namespace bwtest
