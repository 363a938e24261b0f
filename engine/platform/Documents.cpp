/*
 * Reports whether the documents folder has reached storage and passes single files between the
 * game and the player, with one set of functions for a page and one for the desktop. In a page an
 * import is answered later: askForFile keeps the callback under an id, and bw_web_file_picked
 * finds it by that id and posts the outcome to the engine's event queue. On the desktop the same
 * calls use ordinary files and are finished when they return.
 */
#include "engine/platform/Documents.h"

#include <cstdio>
#include <map>
#include <utility>

#include "engine/Engine.h"
#include "engine/platform/Http.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

extern "C" {
int bw_web_documents_written();
int bw_web_documents_kept();
void bw_web_keep_documents();
int bw_web_offer_file(const char* name, const char* bytes, int size, const char* type);
void bw_web_ask_for_file(int id, const char* accept, double maxBytes);
}
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
namespace {
// The pick still waiting for its answer: id -> size limit and callback. askForFile empties the map
// before adding, so it holds one entry at most.
std::map<int, std::pair<std::size_t, FileTaken>>& picking() {
    static std::map<int, std::pair<std::size_t, FileTaken>> p;
    return p;
}
int g_nextPick = 1;
}  // namespace

Written documentsWritten() {
    int w = bw_web_documents_written();
    return w > 0 ? Written::Yes : w == 0 ? Written::NotYet : Written::Never;
}

Kept documentsKept() {
    switch (bw_web_documents_kept()) {
        case 1: return Kept::ForGood;
        case 0: return Kept::MayBeCleared;
        case -1: return Kept::NotSaved;
        default: return Kept::NotKnown;
    }
}

void keepDocumentsForGood() { bw_web_keep_documents(); }

std::string offerFile(const std::string&, const std::string& name, const std::string& contents, std::string& error) {
    if (!bw_web_offer_file(name.c_str(), contents.data(), static_cast<int>(contents.size()), "application/json")) {
        error = "the browser refused the download";
        return "";
    }
    // Success has no path to show here, but the text must not be empty: callers tell failure by
    // "".
    return "your downloads";
}

void askForFile(const std::string&, const std::string& name, std::size_t maxBytes, FileTaken done) {
    // Only the latest ask is answered: a picker opened again replaces the one before.
    picking().clear();
    // Each ask takes a new number, so a late answer to a replaced picker finds no entry and is
    // dropped.
    int id = g_nextPick++;
    picking()[id] = {maxBytes, std::move(done)};
    // The picker's filter is the last extension with its dot: "save.json" gives ".json", and a
    // name without a dot gives "", which is no filter.
    std::string accept = name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
    bw_web_ask_for_file(id, accept.c_str(), static_cast<double>(maxBytes));
}

std::string askedFileWhere(const std::string&, const std::string&) { return ""; }
#else
Written documentsWritten() { return Written::Yes; }
Kept documentsKept() { return Kept::ForGood; }
void keepDocumentsForGood() {}

std::string offerFile(const std::string& folder, const std::string& name, const std::string& contents,
                      std::string& error) {
    std::string path;
    error = writeFileWhole(folder, name, contents, path);
    return error.empty() ? path : "";
}

// `done` runs before this returns, on the caller's own stack, unlike in a page.
void askForFile(const std::string& folder, const std::string& name, std::size_t maxBytes, FileTaken done) {
    const std::string path = askedFileWhere(folder, name);
    std::string contents, error;
    bool ok = false;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        // Reading stops once the limit is passed, so a huge file costs at most one buffer beyond
        // it. With maxBytes 10 and a 5000-byte file, the first 4096 bytes are kept, the next read
        // ends the loop, and the size check below refuses the file.
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && contents.size() <= maxBytes) contents.append(buf, n);
        // Asked before fclose, after which the stream may not be used.
        bool failed = std::ferror(f) != 0;
        std::fclose(f);
        if (failed)
            error = "cannot read " + path;
        else if (contents.size() > maxBytes)
            error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
        else
            ok = true;
    } else {
        error = "there is no file " + path;
    }
    // A failed or oversized read hands over no partial contents.
    if (!ok) contents.clear();
    if (done) done(ok, contents, error);
}

std::string askedFileWhere(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}
#endif

}  // namespace eng

#ifdef __EMSCRIPTEN__
// The page's answer to bw_web_ask_for_file, posted onto the event queue: it runs at the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_web_file_picked(int id, const char* bytes, int size, const char* error) {
    auto& p = eng::picking();
    auto it = p.find(id);
    if (it == p.end()) return;  // a later ask replaced it
    // Moved out first, because erase destroys the entry that holds the callback.
    auto [maxBytes, done] = std::move(it->second);
    p.erase(it);
    std::string contents = size > 0 ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    std::string why = error ? error : "";
    // An error from the page wins over the size message; an empty file without an error counts as
    // ok.
    bool ok = why.empty() && contents.size() <= maxBytes;
    if (ok == false && why.empty()) why = "the file is larger than " + std::to_string(maxBytes) + " bytes";
    eng::engine().post([done = std::move(done), ok, contents = ok ? contents : std::string(), why] {
        if (done) done(ok, contents, why);
    });
}
#endif
