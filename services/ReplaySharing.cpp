// The desktop's share of a replay: a copy in the documents folder's "shared" folder, named by the
// moment it was shared, written whole or not at all.
#include "services/ReplaySharing.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Engine.h"

namespace bw {

void shareReplay(const std::string& path, std::function<void(const ShareResult&)> done) {
    ShareResult r;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        r.message = "There is no replay to share yet.";
        if (done) done(r);
        return;
    }
    const std::string folder = eng::engine().documentsDir() + "/shared";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", std::localtime(&now));
    const std::string target = folder + "/brainwarp3-" + stamp + ".bwreplay";
    const std::string part = target + ".part";
    {
        std::ofstream out(part, std::ios::binary);
        out << bytes.str();
        out.flush();
        if (!out) {
            std::filesystem::remove(part, ec);
            r.message = "The replay could not be saved in " + folder + ".";
            if (done) done(r);
            return;
        }
    }
    std::filesystem::rename(part, target, ec);
    r.ok = !ec;
    r.message = r.ok ? "Saved as " + target : "The replay could not be saved in " + folder + ".";
    if (done) done(r);
}

}  // namespace bw
