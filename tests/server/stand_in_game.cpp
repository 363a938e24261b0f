// A stand-in for the game's program, for the verifier's limits: started as the game is
// (`--replay FILE --headless --state OUT`), it misbehaves in the one way it was built for
// (BW_STAND_IN): "alloc" takes memory until there is none, "crash" dies of a bad pointer, "sleep" takes
// three seconds and then writes a state of a finished run, "probe" writes what it was handed (its open
// descriptors, its environment) as its state, with no run finished; "garble" fails with bytes that are
// not UTF-8, "longname" ends on a scene of a thousand bytes of two-byte characters.
#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    std::string state;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--state") state = argv[i + 1];
    const std::string mode = BW_STAND_IN;
    if (mode == "alloc") {
        std::vector<char*> held;
        for (;;) {
            char* block = new char[16u << 20];
            std::memset(block, 1, 16u << 20);
            held.push_back(block);
        }
    }
    if (mode == "crash") {
        std::raise(SIGSEGV);
        return 0;
    }
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::ofstream(state) << R"({"scene": "Question50", "mode": "normal", "time": 99, "medal": "RankS", "splits": []})";
        return 0;
    }
    if (mode == "garble") {
        std::fputs("\xff\xfe\xc3 not UTF-8\n", stderr);
        return 3;
    }
    if (mode == "longname") {
        std::string scene;
        while (scene.size() < 1000) scene += "\xc3\xa9";  // é, cut anywhere by a byte count
        std::ofstream(state) << "{\"scene\": \"x" << scene << "\", \"mode\": \"normal\", \"time\": 0, \"medal\": \"none\", \"splits\": []}";
        return 0;
    }
    std::string fds, env;
    if (DIR* d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::stoi(e->d_name) != own) fds += std::string(fds.empty() ? "" : ",") + e->d_name;
        closedir(d);
    }
    for (char** e = environ; *e; ++e) env += std::string(env.empty() ? "" : ",") + *e;
    std::ofstream(state) << "{\"scene\": \"fds=" << fds << " env=" << env
                         << "\", \"mode\": \"normal\", \"time\": 0, \"medal\": \"none\", \"splits\": []}";
    return 0;
}
