/*
 * Turns asset names into paths under one settable folder and keeps a registry of packages: the
 * files and scenes each one serves, and whether it has arrived. Queries about files and scenes
 * read that registry, and some pass the name of a package still to come on to the requester.
 * Folder and registry are function-local statics, built on first use and shared by all callers
 * without a lock.
 */
#include "engine/display/Assets.h"

#include <sys/stat.h>

#include <map>
#include <set>
#include <unordered_map>

namespace eng {
namespace {
std::string& dir() {
    static std::string d = "assets";
    return d;
}

struct Package {
    std::set<std::string> scenes;
    bool arrived = false;
};
struct Packages {
    std::map<std::string, Package> byName;
    std::unordered_map<std::string, std::string> fileIn;  // relative file -> the package that holds it
    unsigned arrivals = 0;
    std::function<void(const std::string&)> request;
    std::function<void(const std::string&, double&, double&)> progress;
};
Packages& packages() {
    static Packages p;
    return p;
}

// The slash after the folder is checked too: with the folder assets, assets/ui/a.png becomes
// ui/a.png, while assets2/a.png stays whole.
std::string relativeOf(const std::string& path) {
    const std::string& d = dir();
    if (path.size() > d.size() + 1 && path.compare(0, d.size(), d) == 0 && path[d.size()] == '/')
        return path.substr(d.size() + 1);
    return path;
}

// The packages `scene` needs: those that name it, or those that serve every other scene.
std::vector<std::string> packagesOf(const std::string& scene) {
    // The names are copied out, so a requester that changes the registry cannot upset a caller's
    // loop. With no match and no star package the result is empty, and sceneReady then answers
    // true.
    std::vector<std::string> named, rest;
    for (const auto& [name, p] : packages().byName) {
        if (p.scenes.count(scene)) named.push_back(name);
        if (p.scenes.count("*")) rest.push_back(name);
    }
    return named.empty() ? rest : named;
}
}  // namespace

void setAssetDir(std::string d) { dir() = std::move(d); }
const std::string& assetDir() { return dir(); }
std::string assetPath(const std::string& relative) {
    if (!relative.empty() && relative[0] == '/') return relative;
    return dir() + "/" + relative;
}
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string variantName(const std::string& file, double k) {
    const char* suffix = k >= 3.2 ? "@4x" : k >= 1.6 ? "@2x" : nullptr;
    if (!suffix) return file;
    auto dot = file.rfind('.');
    if (dot == std::string::npos) return file + suffix;
    return file.substr(0, dot) + suffix + file.substr(dot);
}

FileState fileState(const std::string& path) {
    if (fileExists(assetPath(path))) return FileState::Here;
    auto& p = packages();
    auto it = p.fileIn.find(relativeOf(path));
    if (it == p.fileIn.end()) return FileState::Missing;
    auto pkg = p.byName.find(it->second);
    return pkg != p.byName.end() && !pkg->second.arrived ? FileState::Pending : FileState::Missing;
}

void expectPackage(const std::string& package, const std::vector<std::string>& files,
                   const std::vector<std::string>& scenes) {
    auto& p = packages();
    auto& pkg = p.byName[package];
    // Announcing a package again adds to its scenes and keeps its arrived flag; a file named by
    // two packages belongs to the later one.
    pkg.scenes.insert(scenes.begin(), scenes.end());
    for (const auto& f : files) p.fileIn[f] = package;
}

void packageArrived(const std::string& package) {
    auto& p = packages();
    auto it = p.byName.find(package);
    // A repeated or unknown arrival leaves the count alone, so caches that watch it do not look
    // again for nothing.
    if (it == p.byName.end() || it->second.arrived) return;
    it->second.arrived = true;
    ++p.arrivals;
}

void clearPackages() {
    auto& p = packages();
    p.byName.clear();
    p.fileIn.clear();
    p.request = nullptr;
    p.progress = nullptr;
    // Counted up, not set back to 0, so a cache that compares the count notices the change.
    ++p.arrivals;
}

bool sceneReady(const std::string& scene) {
    bool ready = true;
    for (const auto& name : packagesOf(scene)) {
        if (packages().byName[name].arrived) continue;
        // The loop goes on after a miss, so one call requests all the missing packages, and does
        // so again on each call until they arrive.
        ready = false;
        if (packages().request) packages().request(name);
    }
    return ready;
}

void wantFile(const std::string& path) {
    auto& p = packages();
    auto it = p.fileIn.find(relativeOf(path));
    if (it == p.fileIn.end() || p.byName[it->second].arrived) return;
    if (p.request) p.request(it->second);
}

unsigned packageArrivals() { return packages().arrivals; }

void packageProgress(const std::string& scene, double& arrived, double& total) {
    arrived = total = 0;
    if (!packages().progress) return;
    for (const auto& name : packagesOf(scene)) {
        double a = 0, t = 0;
        packages().progress(name, a, t);
        arrived += a;
        total += t;
    }
}

void setPackageRequester(std::function<void(const std::string&)> request,
                         std::function<void(const std::string&, double&, double&)> progress) {
    packages().request = std::move(request);
    packages().progress = std::move(progress);
}

}  // namespace eng
