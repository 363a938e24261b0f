#pragma once
// The web build's site served by the service itself (--site DIR), as tools/web-serve serves it: GET and
// HEAD of the site's files, a file's precompressed twin (FILE.br, FILE.gz) to a browser that accepts
// it, names with a content hash cached for good and the rest revalidated, and the same security headers
// on every answer. It must never answer with anything outside the site: ".." (however encoded, the
// target reaches here decoded) is a 403, a link that leads out of the site a 403, a dotfile a 404.
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace srv {

// The headers every answer of the service carries (the page's content security policy among them).
const std::vector<std::pair<std::string, std::string>>& securityHeaders();
// The header each of the site's files carries ("brainwarp3"): the page reads it to know the service.
inline constexpr const char* kServiceHeader = "X-Brainwarp3-Service";

class Site {
public:
    // `dir` must be a folder; throws std::runtime_error otherwise.
    explicit Site(const std::string& dir);
    // Answers a GET or HEAD of `path` (decoded, from the root); plain-text errors.
    void answer(const httplib::Request& req, httplib::Response& res) const;

private:
    std::string root_;  // real path, no trailing slash
};

}  // namespace srv
