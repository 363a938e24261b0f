#include "app/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace bw {

namespace {

std::string defaultBase() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        if (const char* v = std::getenv(name); v && v[0] == '/') return v;
    return "/tmp";
}

// A real folder (not a link to one), ours, that no other user can enter or write into.
bool ours(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

std::string privateTempDir(std::string& error, const std::string& baseDir) {
    std::string base = baseDir.empty() ? defaultBase() : absoluteDir(baseDir);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string named = base + "/brainwarp3-" + std::to_string(::getuid());
    if (::mkdir(named.c_str(), 0700) == 0 || errno == EEXIST) {
        if (ours(named)) return named;
    }
    // Someone else holds that name, or it is open to others: a fresh folder of our own instead.
    std::string pattern = base + "/brainwarp3-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) return buf.data();
    error = "cannot make a private folder in " + base + ": " + std::strerror(errno);
    return "";
}

std::string absoluteDir(const std::string& dir) {
    std::error_code ec;
    auto p = std::filesystem::absolute(dir, ec);
    return ec ? dir : p.lexically_normal().string();
}

}  // namespace bw
