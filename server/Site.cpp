// See Site.h. The headers and the containment follow tools/web-serve (the browser tests hold that one);
// files are streamed in pieces; byte ranges (the service ignores them, see Api.cpp) and conditional
// requests are left to tools/web-serve.
#include "server/Site.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace srv {

namespace fs = std::filesystem;

namespace {
// Turns a request path into one file under the site's root and streams it. answer() splits the
// path into segments, turns away those it will not serve, resolves the rest through
// resolveInside(), moves from a folder to its index.html, then looks for precompressed twins
// before setting the headers. The content type and cache policy follow the requested name, not the
// twin that is sent or the target of a link.
const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; connect-src 'self' https:; worker-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr std::size_t kPieceBytes = 64u << 10;  // what one write of a file sends

const std::pair<const char*, const char*> kTypes[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "application/javascript; charset=utf-8"},
    {".mjs", "application/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"}, {".webmanifest", "application/manifest+json; charset=utf-8"},
    {".wasm", "application/wasm"}, {".png", "image/png"}, {".jpg", "image/jpeg"}, {".svg", "image/svg+xml"},
    {".ico", "image/vnd.microsoft.icon"}, {".mp3", "audio/mpeg"}, {".ogg", "audio/ogg"}, {".wav", "audio/wav"},
    {".ttf", "font/ttf"}, {".woff2", "font/woff2"}, {".txt", "text/plain; charset=utf-8"},
    {".data", "application/octet-stream"}, {".bwreplay", "application/octet-stream"},
};

std::string typeOf(const fs::path& p) {
    std::string ext = p.extension().string();
    for (auto& [e, type] : kTypes)
        if (ext == e) return type;
    return "application/octet-stream";
}

void plain(httplib::Response& res, int status, const std::string& words) {
    res.status = status;
    res.set_header("Cache-Control", "no-cache");
    res.set_content(std::to_string(status) + " " + words + "\n", "text/plain; charset=utf-8");
}

// Both paths must already be canonical. The slash test keeps siblings out: with root /srv/site,
// /srv/site/a.js passes, while /srv/site2/a.js shares the prefix but has '2' where the slash must
// be.
bool inside(const std::string& root, const std::string& real) {
    return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

// The real path of `named` when it exists inside the site; "" when missing; "!" when outside.
std::string resolveInside(const std::string& root, const fs::path& named) {
    std::error_code ec;
    // canonical() follows every link, so containment is judged on the real target and not on the
    // name. It fails for a missing path, which is how "" comes about.
    fs::path real = fs::canonical(named, ec);
    if (ec) return "";
    return inside(root, real.string()) ? real.string() : "!";
}

// A path segment for a Location header: every byte but the unreserved ones as %XX.
std::string percentEncoded(const std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive, as isalnum() and the index into digits
    // need. A space, 0x20, becomes %20 from its high half 2 and low half 0.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Whether the request accepts `coding` (absent, or with q=0, it does not).
bool accepts(const httplib::Request& req, const std::string& coding) {
    std::string header = req.get_header_value("Accept-Encoding");
    std::stringstream parts(header);
    for (std::string part; std::getline(parts, part, ',');) {
        std::smatch m;
        static const std::regex item(R"(^\s*([A-Za-z0-9*-]+)\s*(?:;\s*q\s*=\s*([0-9.]+))?\s*$)");
        if (!std::regex_match(part, m, item)) continue;
        // The first item naming the coding, or a star, decides, and later items are not read. For
        // "gzip;q=0, br", gzip is refused and br accepted, since a missing q counts as acceptance.
        if (m[1] != coding && m[1] != "*") continue;
        return !m[2].matched || std::atof(m[2].str().c_str()) > 0;
    }
    return false;
}
}  // namespace

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Security-Policy", kContentSecurityPolicy},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
    };
    return headers;
}

Site::Site(const std::string& dir) {
    std::error_code ec;
    // The canonical form is absolute and free of links, which is what inside() needs to compare a
    // file's real path with the root.
    fs::path real = fs::canonical(dir, ec);
    if (ec || !fs::is_directory(real)) throw std::runtime_error("--site " + dir + ": not a folder");
    root_ = real.string();
}

void Site::answer(const httplib::Request& req, httplib::Response& res) const {
    const std::string& path = req.path;
    // A NUL is refused because system calls end a path there, so the file opened could differ from
    // the name checked.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return plain(res, 400, "Bad Request");
    std::vector<std::string> segments;
    std::stringstream parts(path);
    // Empty and "." segments vanish, so /a//./b gives a and b. Each remaining segment therefore
    // has the first character that the next loop reads.
    for (std::string s; std::getline(parts, s, '/');)
        if (!s.empty() && s != ".") segments.push_back(s);
    for (auto& s : segments) {
        // This test comes before the dotfile one, which would also match ".." and answer 404
        // instead of 403.
        if (s == "..") return plain(res, 403, "Forbidden");
        if (s[0] == '.') return plain(res, 404, "Not Found");
        // Windows takes a backslash as a separator, so one segment could name several folders
        // there.
        if (s.find('\\') != std::string::npos) return plain(res, 404, "Not Found");
    }
    fs::path named = root_;
    for (auto& s : segments) named /= s;
    std::string real = resolveInside(root_, named);
    if (real == "!") return plain(res, 403, "Forbidden");
    if (real.empty()) return plain(res, 404, "Not Found");
    if (fs::is_directory(real)) {
        // Without the final slash a browser resolves relative links against the parent: style.css
        // on /docs would be fetched as /style.css. The root has no segments and needs no redirect.
        if (path.back() != '/' && !segments.empty()) {
            std::string to;
            // Rebuilding the target from the segments leaves exactly one leading slash, so a path
            // starting with two cannot turn into a redirect to another host.
            for (auto& s : segments) to += "/" + percentEncoded(s);
            res.status = 301;
            res.set_header("Location", to + "/");
            res.set_header("Cache-Control", "no-cache");
            res.set_content("301 Moved Permanently\n", "text/plain; charset=utf-8");
            return;
        }
        named /= "index.html";
        real = resolveInside(root_, named);
        if (real == "!") return plain(res, 403, "Forbidden");
        if (real.empty()) return plain(res, 404, "Not Found");
    }
    std::error_code ec;
    if (!fs::is_regular_file(real, ec)) return plain(res, 404, "Not Found");
    std::string chosen = real, encoding;
    bool twins = false;
    // Brotli is listed first, so it wins when both are accepted. A twin that is missing, or whose
    // link leads outside, is passed over and the plain file remains the choice.
    for (auto [coding, ext] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        std::string twin = resolveInside(root_, named.string() + ext);
        if (twin.empty() || twin == "!" || !fs::is_regular_file(twin, ec)) continue;
        // Set even when the client accepts neither coding: the plain answer needs Vary too, or a
        // shared cache could give it to clients that should get the twin.
        twins = true;
        if (encoding.empty() && accepts(req, coding)) chosen = twin, encoding = coding;
    }
    // Opened now, so a file removed or replaced after this is still the one sent; streamed a piece at a
    // time, never held whole.
    auto in = std::make_shared<std::ifstream>(chosen, std::ios::binary);
    auto size = fs::file_size(chosen, ec);
    if (ec || !*in) return plain(res, 404, "Not Found");
    // Matches app.0123456789abcdef.js but not app.js. Such a name changes with its content, so the
    // answer may be cached for 31536000 seconds, which is 365 days.
    static const std::regex hashed(R"(^[^/]+\.[0-9a-f]{16}\.[^./]+$)");
    res.status = 200;
    // The page learns from its own files that the game's service serves it (web/boot.js), and only then
    // asks it anything: a static host is never sent a request it would answer 404.
    res.set_header(kServiceHeader, "brainwarp3");
    res.set_header("Cache-Control", std::regex_match(named.filename().string(), hashed)
                                        ? "public, max-age=31536000, immutable"
                                        : "no-cache");
    if (twins) res.set_header("Vary", "Accept-Encoding");
    if (!encoding.empty()) res.set_header("Content-Encoding", encoding);
    // The lambda shares ownership of the stream, which keeps the file open after answer() returns.
    // It is called until the announced size is sent: 150000 bytes go out as 65536, 65536 and
    // 18928.
    res.set_content_provider(static_cast<std::size_t>(size), typeOf(named),
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 char piece[kPieceBytes];
                                 // A short read leaves the stream in a failed state, in which
                                 // seekg() would not move, so the state is cleared first.
                                 in->clear();
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 in->read(piece, static_cast<std::streamsize>(std::min(length, sizeof piece)));
                                 // Nothing read means the file is shorter than the size already
                                 // announced; returning false ends the transfer.
                                 if (in->gcount() <= 0) return false;
                                 return sink.write(piece, static_cast<std::size_t>(in->gcount()));
                             });
}

}  // namespace srv
