#pragma once
// The URL opener and the share pop-up. The opener hands web and store addresses to the system (the
// browser, the store) and refuses every other scheme; each address handed over is recorded.
#include <string>
#include <vector>

namespace eng {

class Opener {
public:
    // http, https and the store schemes (itms-apps, itms, market) only.
    static bool allowed(const std::string& url);
    bool open(const std::string& url);
    const std::vector<std::string>& opened() const { return opened_; }
    bool live = false;  // hand the address to the system (window mode); otherwise only record it

private:
    std::vector<std::string> opened_;
};

struct ShareRequest {
    std::string service, imagePath, message, url;
};

class Share {
public:
    explicit Share(Opener& opener) : opener_(opener) {}
    // On the desktop the share page of the service opens in the browser with the message and link.
    void share(const ShareRequest& r);
    const std::vector<ShareRequest>& requests() const { return requests_; }

private:
    Opener& opener_;
    std::vector<ShareRequest> requests_;
};

std::string urlEncode(const std::string& s);

}  // namespace eng
