/*
 * Filters addresses by scheme, records those that pass and, when live, hands them to the browser
 * or the system. Share keeps each request first and then, for one service, builds a link from
 * percent-encoded text and sends it through the same Opener, so the scheme check and the record
 * apply there too.
 */
#include "engine/platform/Opener.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>

#include "engine/platform/Errors.h"

#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPlatform.h"
#endif

namespace eng {

bool Opener::allowed(const std::string& url) {
    static const char* schemes[] = {"http://", "https://", "itms-apps://", "itms://", "market://"};
    for (const char* s : schemes) {
        std::string p(s);
        // The scheme alone is not enough: something must follow it.
        if (url.size() > p.size()) {
            bool same = true;
            for (size_t i = 0; i < p.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) same = false;
            if (same) return true;
        }
    }
    return false;
}

bool Opener::open(const std::string& url) {
    if (!allowed(url)) {
        eng::logLinef("refusing to open '%s': not a web or store address", url.c_str());
        return false;
    }
    // Recorded before the hand-over, so the call returns true and the address counts as opened
    // even when the system then fails to open it.
    opened_.push_back(url);
#ifdef __EMSCRIPTEN__
    // In a page, web addresses open in a new tab; a store's address has nothing there to open it.
    if (live) {
        std::string scheme = url.substr(0, url.find(':'));
        for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme == "http" || scheme == "https")
            web::openInNewTab(url);
        else
            eng::logLinef("not opening %s: no store in a browser", url.c_str());
    }
#else
    if (live && SDL_OpenURL(url.c_str()) != 0) eng::logLinef("cannot open %s: %s", url.c_str(), SDL_GetError());
#endif
    return true;
}

std::string urlEncode(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two hex digits and the terminator. Each UTF-8 byte is encoded by
            // itself: "é" (C3 A9) becomes "%C3%A9".
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

void Share::share(const ShareRequest& r) {
    requests_.push_back(r);
    if (opener_.live && r.service == "twitter")
        opener_.open("https://twitter.com/intent/tweet?text=" + urlEncode(r.message) + "&url=" + urlEncode(r.url));
}

}  // namespace eng
