#pragma once
// The web view. A phone shows the page inside the game; this stand-in draws a plain panel over its
// area and hands the page to the system's browser through the opener (when the opener is live, as in a
// window); headless it only records the pages it showed.
// Every address the view is about to load, its own page or a link followed inside it, is first shown
// to the URL-request hook, which may call stop() to keep the view on the page it has.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"

namespace eng {

class WebView : public Group {
public:
    WebView(double w, double h, const std::string& font = "");
    static std::shared_ptr<WebView> create(Group* parent, double w, double h, double x, double y,
                                           const std::string& font = "");

    // Called with each address before it loads; calling stop() inside it cancels that load.
    std::function<void(WebView&, const std::string& url)> onUrlRequest;

    // Loads a page.
    void request(const std::string& url);
    // The page asks for another address (the player followed a link in it).
    void followLink(const std::string& url) { request(url); }
    // Stops the load in progress; the view keeps the page it shows.
    void stop() { stopped_ = true; }

    const std::string& url() const { return url_; }
    const std::vector<std::string>& pagesShown() const { return shown_; }
    const std::vector<std::string>& requests() const { return requests_; }

    Affine localTransform() const override;
    Bounds contentBounds() const override { return Bounds{0, 0, w_, h_, false}; }

private:
    std::shared_ptr<Rect> panel_;
    std::shared_ptr<Text> address_, note_;
    std::string url_;
    std::vector<std::string> shown_, requests_;
    bool stopped_ = false;
    int depth_ = 0;
};

using WebViewPtr = std::shared_ptr<WebView>;

}  // namespace eng
