#include "engine/widgets/TextField.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/display/Utf8.h"
#include "engine/platform/Errors.h"

namespace eng {

namespace {
constexpr double kPad = 3;           // between the box's edge and the text
constexpr double kBlinkMs = 500;     // caret on, caret off
constexpr double kWatchSize = 1e5;   // the touch watcher covers any screen

// Characters are code points of the field's text, which is kept well-formed (engine/display/Utf8.h).
void popCharacter(std::string& s) { s.resize(utf8::previous(s, s.size())); }

size_t characters(const std::string& s) { return utf8::length(s); }

// The byte at which the last k characters of s begin (0 when s has no more than k).
size_t tailStart(const std::string& s, size_t k) {
    size_t i = s.size();
    for (; i > 0 && k > 0; --k) i = utf8::previous(s, i);
    return i;
}

// The byte after the first k characters of s.
size_t headEnd(const std::string& s, size_t k) {
    size_t i = 0;
    for (; i < s.size() && k > 0; --k) utf8::next(s, i);
    return i;
}
}  // namespace

TextField::TextField(const TextFieldOptions& opts) : opts_(opts) {
    // While the field has the keyboard, a touch that begins anywhere but on the box takes it away; the
    // watcher lets that touch go on to whatever lies below, as a phone's native field does.
    watcher_ = std::make_shared<Rect>(kWatchSize, kWatchSize);
    watcher_->alpha = 0;
    watcher_->isHitTestable = true;
    watcher_->isVisible = false;
    watcher_->name = "textFieldWatcher";
    watcher_->onTouch([this](const TouchEvent& e) {
        if (e.began() && focused_) blur();
        return false;
    });
    Group::insert(watcher_);

    box_ = std::make_shared<Rect>(opts.width, opts.height);
    box_->name = "textFieldBox";
    box_->setFill({1, 1, 1, 1});
    box_->stroke = Color::grey(0.55f);
    box_->strokeWidth = 1;
    box_->isHitTestable = true;
    if (!opts.hasBackground) box_->alpha = 0;
    box_->onTouch([this](const TouchEvent& e) {
        if (e.began()) focus();
        return true;
    });
    Group::insert(box_);

    shown_ = std::make_shared<Text>("", opts.font, opts.fontSize, 0, Align::Left);
    shown_->color = opts.textColor;
    shown_->anchorX = 0;
    shown_->x = -opts.width / 2 + kPad;
    Group::insert(shown_);

    caret_ = std::make_shared<Rect>(1.5, std::max(opts.height - 4, opts.fontSize * 0.9));
    caret_->name = "textFieldCaret";
    caret_->setFill(opts.textColor);
    caret_->isVisible = false;
    Group::insert(caret_);
    layoutText();
}

TextField::~TextField() {
    keys_.cancel();
    blink_.cancel();
    if (sdlTextInput_) SDL_StopTextInput();
}

std::shared_ptr<TextField> TextField::create(Group* parent, const TextFieldOptions& opts, double x, double y) {
    return placed(parent, std::make_shared<TextField>(opts), x, y);
}

void TextField::setText(std::string t) {
    utf8::repair(t);
    size_t n = characters(t);
    if (n > kMaxCharacters) {
        eng::logLinef("text field: %zu characters cut to %zu", n, kMaxCharacters);
        t.resize(headEnd(t, kMaxCharacters));
    }
    text_ = std::move(t);
    layoutText();
}

void TextField::layoutText() {
    // Shows as much of the end of the text as fits in the box, as a one-line field scrolls to its caret.
    // The longest tail that fits is found by doubling and then halving its length, so the work grows
    // with what the box shows, not with the square of the text's length.
    double room = opts_.width - 2 * kPad - 2;
    auto fits = [&](size_t k) {
        shown_->setText(text_.substr(tailStart(text_, k)));
        return shown_->width() <= room;
    };
    size_t total = characters(text_);
    size_t best = total;
    if (total > 0 && !fits(total)) {
        size_t lo = 0, hi = 1;  // a tail of lo characters fits, one of hi does not (once found)
        while (hi < total && fits(hi)) {
            lo = hi;
            hi *= 2;
        }
        hi = std::min(hi, total);
        while (hi - lo > 1) {
            size_t mid = lo + (hi - lo) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        best = lo;
    }
    shown_->setText(text_.substr(tailStart(text_, best)));
    double right = best == 0 ? shown_->x : shown_->x + shown_->width();
    caret_->x = right + 1;
}

void TextField::focus() {
    if (focused_ || removed()) return;
    focused_ = true;
    watcher_->isVisible = true;
    keys_ = engine().keys.listen([this](const KeyEvent& e) { return key(e); });
    if (!engine().headless()) {
        SDL_StartTextInput();
        sdlTextInput_ = true;
    }
    caret_->isVisible = true;
    blink_ = engine().sched.timer(kBlinkMs, 0, [this] { caret_->isVisible = focused_ && !caret_->isVisible; });
    report(TextFieldEvent::Began);
}

void TextField::blur() {
    if (!focused_) return;
    releaseKeyboard();
    report(TextFieldEvent::Ended);
}

void TextField::releaseKeyboard() {
    focused_ = false;
    keys_.cancel();
    blink_.cancel();
    if (sdlTextInput_) SDL_StopTextInput();
    sdlTextInput_ = false;
    watcher_->isVisible = false;
    caret_->isVisible = false;
}

bool TextField::key(const KeyEvent& e) {
    if (!focused_) return false;
    if (e.name.empty()) {  // typed text
        std::string typed;
        for (char c : e.text)
            if (c != '\n' && c != '\r') typed += c;
        if (typed.empty()) return true;
        utf8::repair(typed);
        size_t room = kMaxCharacters - std::min(kMaxCharacters, characters(text_));
        if (characters(typed) > room) {
            eng::logLinef("text field: full at %zu characters; the rest of the typing is refused",
                          kMaxCharacters);
            typed.resize(headEnd(typed, room));
            if (typed.empty()) return true;
        }
        text_ += typed;
        layoutText();
        report(TextFieldEvent::Editing, typed);
        return true;
    }
    if (!e.down) return true;
    if (e.name == "BackSpace") {
        if (text_.empty()) return true;
        popCharacter(text_);
        layoutText();
        report(TextFieldEvent::Editing);
    } else if (e.name == "Return") {
        releaseKeyboard();
        report(TextFieldEvent::Submitted);
    } else if (e.name == "Escape") {
        blur();
    }
    return true;  // every other key is the field's while it has the keyboard
}

void TextField::report(TextFieldEvent::Phase phase, const std::string& typed) {
    if (!onInput) return;
    auto keep = shared_from_this();  // the callback may remove the field
    auto fn = onInput;
    TextFieldEvent ev{phase, text_, typed};
    fn(*this, ev);
}

void TextField::markRemoved() {
    // A removed field gives the keyboard back without a word and reports nothing more.
    releaseKeyboard();
    onInput = nullptr;
    Group::markRemoved();
}

}  // namespace eng
