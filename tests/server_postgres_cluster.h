#pragma once
// A PostgreSQL server of the tests' own, from Debian's package (/usr/lib/postgresql/N/bin): a fresh data
// folder, a Unix socket folder of its own and no TCP port, started by the test and stopped at its end.
// PostgreSQL refuses to run as root, so as root (this machine, CI) it runs as the unprivileged `postgres`
// user (or `nobody` where that user is missing); as anyone else it runs as that user. Never the
// machine's own cluster, never a network address: a test's database is its own.
#include <sys/types.h>

#include <string>

namespace bwtest {

class PostgresCluster {
public:
    struct Options {
        // Where its folder is made (a fresh one a cluster); a folder the unprivileged user cannot reach
        // (under a private home) falls back to /tmp.
        std::string parent;
        // Commits wait for the disk (the load test's figures); tests run without it.
        bool durable = false;
        int maxConnections = 100;
    };
    // Makes and starts the cluster; throws std::runtime_error saying why (with postgres's log) when it
    // cannot.
    explicit PostgresCluster(const Options& options);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // A connection address (a postgresql:// URI) of `database` on this cluster.
    std::string uri(const std::string& database) const;
    // Creates a fresh, empty database and returns its address.
    std::string newDatabase();
    // Stops the server (a fast shutdown: open sessions are ended) and removes its folders.
    void stop();

    pid_t pid() const { return pid_; }
    const std::string& folder() const { return folder_; }
    const std::string& socketFolder() const { return socketFolder_; }

private:
    std::string folder_, socketFolder_, bin_, user_;
    pid_t pid_ = -1;
    int databases_ = 0;
};

// Runs `sql` on the database at `uri`: the first value of its answer ("NULL" for a null, "" for none),
// or "error: ..." with PostgreSQL's words. For tests that look at or change a store behind its back.
std::string queryPostgres(const std::string& uri, const std::string& sql);

// Whether Debian's PostgreSQL server is installed here; when not, `why` says so (and how to install it).
bool postgresInstalled(std::string& why);

// The cluster of this test process, started at its first use (from the main thread: the server is
// ended with the thread that started it, so that a test process that dies leaves none behind) and
// stopped when the process exits. Its folder is under the build tree's `postgres` folder.
PostgresCluster& sharedPostgres();
// A fresh database on it (a test's own), as a postgresql:// URI.
std::string freshPostgresDatabase();

}  // namespace bwtest
