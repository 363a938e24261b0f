// The tests' own PostgreSQL: its databases apart, reachable on its own socket only, never run as root,
// and gone at the end, also when the test process dies without stopping it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "server_postgres_cluster.h"

namespace fs = std::filesystem;

namespace {

// Whether `pid` is a running process (a zombie no one reaped has ended).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

uid_t processUid(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "Uid:") {
            uid_t uid = 0;
            status >> uid;
            return uid;
        }
    return static_cast<uid_t>(-1);
}

const std::string kParent = std::string(BW_POSTGRES_DIR) + "/fixture-test";

}  // namespace

TEST(TestPostgres, ServesItsOwnDatabasesOnItsOwnSocketAndLeavesNothingBehind) {
    std::string folder, socketFolder;
    pid_t pid = -1;
    {
        bwtest::PostgresCluster cluster({.parent = kParent});
        pid = cluster.pid();
        folder = cluster.folder();
        socketFolder = cluster.socketFolder();
        ASSERT_TRUE(running(pid));
        EXPECT_TRUE(fs::exists(folder + "/data/PG_VERSION"));
        if (geteuid() == 0) EXPECT_NE(processUid(pid), 0u) << "PostgreSQL runs as root";

        std::string first = cluster.newDatabase(), second = cluster.newDatabase();
        ASSERT_NE(first, second);
        EXPECT_EQ(bwtest::queryPostgres(first, "CREATE TABLE runs (id TEXT)"), "");
        EXPECT_EQ(bwtest::queryPostgres(first, "SELECT to_regclass('runs') IS NOT NULL"), "t");
        EXPECT_EQ(bwtest::queryPostgres(second, "SELECT to_regclass('runs') IS NOT NULL"), "f") << "the databases are not apart";
        // A Unix socket of its own and no TCP port: no other program on the machine reaches it by accident.
        EXPECT_EQ(bwtest::queryPostgres(first, "SELECT inet_server_addr()"), "NULL");
        EXPECT_EQ(bwtest::queryPostgres(first, "SHOW listen_addresses"), "");
        EXPECT_EQ(bwtest::queryPostgres(first, "SHOW server_encoding"), "UTF8");
    }
    EXPECT_FALSE(running(pid)) << "the server outlived its fixture";
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(socketFolder));
}

TEST(TestPostgres, ATestProcessThatDiesTakesItsServerWithIt) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // A test process that dies in the middle (a crash): no destructor runs, nothing stops the server.
        close(report[0]);
        try {
            bwtest::PostgresCluster cluster({.parent = kParent});
            std::string line = std::to_string(cluster.pid()) + " " + cluster.folder() + " " + cluster.socketFolder();
            (void)!write(report[1], line.data(), line.size());
            raise(SIGKILL);
        } catch (...) {
        }
        _exit(3);  // only when the cluster could not start: the parent gets no line
    }
    close(report[1]);
    std::string line;
    char buffer[512];
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0) line.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(test, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the cluster did not start in the child";

    std::istringstream fields(line);
    pid_t server = -1;
    std::string folder, socketFolder;
    fields >> server >> folder >> socketFolder;
    ASSERT_GT(server, 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (running(server) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool outlived = running(server);
    if (outlived) kill(server, SIGKILL);
    EXPECT_FALSE(outlived) << "the server outlived the test process that started it";
    // What a dead process leaves is only its folders, which it could not remove.
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::remove_all(socketFolder, ec);
}
