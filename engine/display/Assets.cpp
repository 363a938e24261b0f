/*
 * Builds file paths under one process-wide asset folder and derives scaled image names from the
 * text alone, without looking for the file.
 */
#include "engine/display/Assets.h"

#include <sys/stat.h>

namespace eng {
namespace {
std::string& dir() {
    static std::string d = "assets";
    return d;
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

// At k = 1.5 the name comes back unchanged; from 1.6 the suffix goes before the last dot, or at
// the end without one.
std::string variantName(const std::string& file, double k) {
    const char* suffix = k >= 3.2 ? "@4x" : k >= 1.6 ? "@2x" : nullptr;
    if (!suffix) return file;
    auto dot = file.rfind('.');
    if (dot == std::string::npos) return file + suffix;
    return file.substr(0, dot) + suffix + file.substr(dot);
}

}  // namespace eng
