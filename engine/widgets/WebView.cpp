/*
 * Draws a panel with an address and a note, and passes each requested address through a hook
 * before loading it. The request is recorded first, then the hook may cancel it with stop(),
 * remove the view or ask for another address, which runs a nested request. Only a load that
 * survives this sets the current address, joins the shown pages and goes to the opener.
 */
#include "engine/widgets/WebView.h"

#include "engine/Engine.h"
#include "engine/platform/Errors.h"

namespace eng {

namespace {
// "https://host/path?query" shown without its scheme.
std::string shownAddress(const std::string& url) {
    auto p = url.find("://");
    return p == std::string::npos ? url : url.substr(p + 3);
}
}  // namespace

WebView::WebView(double w, double h, const std::string& font) {
    w_ = w;
    h_ = h;
    clip = Bounds{0, 0, w, h, false};
    panel_ = std::make_shared<Rect>(w, h);
    panel_->anchorX = panel_->anchorY = 0;
    panel_->setFill(Color::rgb255(250, 248, 242));
    panel_->onTouch([](const TouchEvent&) { return true; });  // the page takes its own touches
    Group::insert(panel_);
    address_ = std::make_shared<Text>("", font, 16, w - 40);
    address_->color = Color::grey(0.3f);
    address_->x = w / 2;
    address_->y = h / 2 - 14;
    Group::insert(address_);
    note_ = std::make_shared<Text>("", font, 14, w - 40);
    note_->color = Color::grey(0.45f);
    note_->x = w / 2;
    note_->y = h / 2 + 16;
    Group::insert(note_);
}

std::shared_ptr<WebView> WebView::create(Group* parent, double w, double h, double x, double y,
                                         const std::string& font) {
    return placed(parent, std::make_shared<WebView>(w, h, font), x, y);
}

Affine WebView::localTransform() const {
    return Affine::translate(x, y) * Affine::rotateDeg(rotation) * Affine::scale(xScale, yScale) *
           Affine::translate(-anchorX * w_, -anchorY * h_);
}

void WebView::request(const std::string& url) {
    // The outermost request sees depth 0 and each one made inside a hook sees one more, so nine
    // can nest and the tenth is dropped unrecorded.
    if (removed() || depth_ > 8) return;  // a hook that keeps redirecting cannot loop for ever
    requests_.push_back(url);
    stopped_ = false;
    if (onUrlRequest) {
        // Holds the view alive if the hook drops the last other reference, since depth_ and
        // removed() are read after it returns.
        auto keep = shared_from_this();
        ++depth_;
        auto fn = onUrlRequest;  // the hook may replace itself or remove the view
        guarded("web view request", [&] { fn(*this, url); });
        --depth_;
        if (removed()) return;
    }
    // A request made inside the hook clears this flag, so a hook that redirects must call stop()
    // after its own request, or this load goes ahead too.
    if (stopped_) {
        stopped_ = false;
        return;
    }
    url_ = url;
    shown_.push_back(url);
    auto& opener = engine().opener;
    address_->setText(shownAddress(url));
    // The opener is called only when live; otherwise the note is blanked, so that no message stays
    // from an earlier page.
    if (opener.live && opener.open(url))
        note_->setText("The page has opened in your browser.");
    else
        note_->setText("");
}

}  // namespace eng
