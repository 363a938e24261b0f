#pragma once
// A one-line text field, drawn by the engine the way a phone draws its native field: a box with the
// typed text and a blinking caret. Touching the box gives it the keyboard (and, in a window, starts
// SDL's text input so the desktop keyboard and input methods type into it); a touch anywhere else, or
// Escape, takes the keyboard away again. Return submits the text and closes the keyboard.
//
// Typed text arrives through the engine's keyboard as KeyEvents with `text` set (scripts do the same
// with `type TEXT`); "BackSpace" removes the last character. While the field has the keyboard it takes
// every key, so the desktop's motion keys do not fire while the player types. The text holds at most
// kMaxCharacters characters (code points): typing past them is refused, with a log line. Typing that is
// not well-formed UTF-8 is repaired as the engine reads it (engine/display/Utf8.h).
//
// Each step is reported to `onInput`:
//   Began      the field got the keyboard;
//   Editing    the text changed by typing or BackSpace;
//   Submitted  Return was pressed (the keyboard closes; no Ended follows);
//   Ended      the keyboard was taken away by a touch elsewhere or by Escape.
// The callback may remove the field.
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Scheduler.h"
#include "engine/display/Group.h"
#include "engine/display/Shapes.h"
#include "engine/display/Text.h"
#include "engine/input/Keyboard.h"

namespace eng {

struct TextFieldEvent {
    enum Phase { Began, Editing, Submitted, Ended };
    Phase phase = Began;
    std::string text;           // the field's text after the step
    std::string newCharacters;  // what this step typed (Editing only)
};

struct TextFieldOptions {
    double width = 180, height = 20;
    std::string font;
    double fontSize = 20;
    Color textColor{0, 0, 0, 1};
    bool hasBackground = true;  // the white box with its thin outline
};

class TextField : public Group {
public:
    static constexpr size_t kMaxCharacters = 300;

    explicit TextField(const TextFieldOptions& opts);
    ~TextField() override;
    // A field centred on (x, y) in `parent`.
    static std::shared_ptr<TextField> create(Group* parent, const TextFieldOptions& opts, double x = 0, double y = 0);

    const std::string& text() const { return text_; }
    void setText(std::string t);  // reports nothing; cut to kMaxCharacters
    bool hasFocus() const { return focused_; }
    // Takes the keyboard (Began); does nothing when the field has it or is removed.
    void focus();
    // Takes the keyboard away (Ended); does nothing when the field does not have it.
    void blur();

    std::function<void(TextField&, const TextFieldEvent&)> onInput;

    // The box that takes touches, the text shown and the caret (tests and layout read them).
    const std::shared_ptr<Rect>& box() const { return box_; }
    const std::shared_ptr<Text>& shownText() const { return shown_; }
    const std::shared_ptr<Rect>& caret() const { return caret_; }
    double fieldWidth() const { return opts_.width; }
    double fieldHeight() const { return opts_.height; }

protected:
    void markRemoved() override;

private:
    bool key(const KeyEvent& e);
    void releaseKeyboard();
    void report(TextFieldEvent::Phase phase, const std::string& typed = {});
    void layoutText();

    TextFieldOptions opts_;
    std::string text_;
    bool focused_ = false;
    bool sdlTextInput_ = false;
    std::shared_ptr<Rect> watcher_, box_, caret_;
    std::shared_ptr<Text> shown_;
    KeyHandle keys_;
    TimerHandle blink_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace eng
