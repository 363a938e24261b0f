/*
 * Decides which addresses and file names are acceptable, picks the HTTP backend at compile time,
 * and puts a finished body on disk. writeFileWhole vets the name, gets both paths from
 * downloadPaths, fills the part file and only then renames it over the target. Nothing here keeps
 * state between calls.
 */
#include "engine/platform/Http.h"

#include <cctype>
#include <cstdio>

#ifdef __EMSCRIPTEN__
#include "engine/platform/web/FetchHttp.h"
#else
#include "engine/platform/CurlHttp.h"
#endif

namespace eng {

namespace {
bool startsWithNoCase(const std::string& s, const char* prefix) {
    std::string p(prefix);
    if (s.size() <= p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i]) return false;
    return true;
}

std::string joinPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty()) return fileName;
    return folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
}
}  // namespace

bool Http::allowedUrl(const std::string& url) {
    if (url.find_first_of(" \t\r\n") != std::string::npos) return false;
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

bool Http::plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::unique_ptr<Http> networkHttp(Engine& engine, HttpLimits limits) {
#ifdef __EMSCRIPTEN__
    return std::make_unique<FetchHttp>(engine, limits);
#else
    return std::make_unique<CurlHttp>(engine, limits);
#endif
}

#ifndef __EMSCRIPTEN__
std::string pageOrigin() { return ""; }
#endif

// Folder "docs" and name "a.png" give "docs/a.png" and "docs/.a.png.part".
DownloadPaths downloadPaths(const std::string& folder, const std::string& fileName) {
    return {joinPath(folder, fileName), joinPath(folder, "." + fileName + ".part")};
}

std::string writeFileWhole(const std::string& folder, const std::string& fileName, const std::string& bytes,
                           std::string& pathOut) {
    if (!Http::plainFileName(fileName)) return "not a plain file name: '" + fileName + "'";
    const DownloadPaths to = downloadPaths(folder, fileName);
    std::FILE* f = std::fopen(to.part.c_str(), "wb");
    if (!f) return "cannot write " + to.part;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts too; it stands first
    // so that a short write still closes the file.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(to.part.c_str(), to.whole.c_str()) != 0) {
        std::remove(to.part.c_str());
        return "cannot write " + to.whole;
    }
    pathOut = to.whole;
    return "";
}

}  // namespace eng
