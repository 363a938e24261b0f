// The one-line text field: the keyboard goes to it by touch, typed text and BackSpace edit it, Return
// submits, a touch elsewhere ends the editing; a long text scrolls inside the box.
#include <string>
#include <vector>

#include "Harness.h"

#include "app/Globals.h"
#include "engine/Api.h"
#include "engine/widgets/TextField.h"

using namespace bwtest;

namespace {

struct Recorder {
    std::vector<std::string> steps;  // "began:", "editing:abc", ...
    void attach(eng::TextField& f) {
        f.onInput = [this](eng::TextField&, const eng::TextFieldEvent& e) {
            static const char* names[] = {"began", "editing", "submitted", "ended"};
            steps.push_back(std::string(names[e.phase]) + ":" + e.text);
        };
    }
};

void typeText(const std::string& s) {
    eng::KeyEvent e;
    e.text = s;
    eng::engine().keys.emit(e);
}

bool pressKey(const std::string& name) {
    eng::KeyEvent e;
    e.name = name;
    bool taken = eng::engine().keys.emit(e);
    e.down = false;
    eng::engine().keys.emit(e);
    return taken;
}

eng::TextFieldPtr makeField() {
    eng::TextFieldOptions opts;
    opts.font = bw::TEXT;
    return eng::TextField::create(eng::stageGroup(), opts, 240, 100);
}

}  // namespace

TEST_F(GameTest, TextFieldReportsEachStepOfAnEdit) {
    auto field = makeField();
    Recorder rec;
    rec.attach(*field);
    typeText("ignored");  // no keyboard yet
    EXPECT_EQ(field->text(), "");
    d.tap(240, 100);
    EXPECT_TRUE(field->hasFocus());
    typeText("ab");
    typeText("c\n");  // a one-line field keeps no line breaks
    EXPECT_TRUE(pressKey("BackSpace"));
    EXPECT_TRUE(pressKey("s"));  // every key is the field's while it types (no shake from "s")
    pressKey("Return");
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(pressKey("s"));  // the keyboard is free again
    d.tap(240, 100);
    d.tap(240, 250);  // elsewhere: the editing ends
    d.tap(240, 100);
    pressKey("Escape");
    EXPECT_EQ(rec.steps, (std::vector<std::string>{"began:", "editing:ab", "editing:abc", "editing:ab",
                                                   "submitted:ab", "began:ab", "ended:ab", "began:ab", "ended:ab"}));
}

TEST_F(GameTest, TextFieldBackSpaceRemovesWholeCharacters) {
    auto field = makeField();
    d.tap(240, 100);
    typeText("caf\xC3\xA9");  // "café"
    pressKey("BackSpace");
    EXPECT_EQ(field->text(), "caf");
    for (int i = 0; i < 5; ++i) pressKey("BackSpace");  // more than there is
    EXPECT_EQ(field->text(), "");
}

TEST_F(GameTest, TextFieldShowsTheEndOfALongTextInsideItsBox) {
    auto field = makeField();
    d.tap(240, 100);
    std::string typed(60, 'W');
    typed += "END";
    typeText(typed);
    EXPECT_EQ(field->text(), typed);  // all of it is kept
    auto& shown = field->shownText();
    ASSERT_LT(shown->text().size(), typed.size());
    EXPECT_TRUE(shown->text().ends_with("END"));
    double left = field->x - field->fieldWidth() / 2, right = field->x + field->fieldWidth() / 2;
    EXPECT_GE(field->x + shown->x, left);
    EXPECT_LE(field->x + shown->x + shown->width(), right);
    EXPECT_LE(field->x + field->caret()->x, right);
}

TEST_F(GameTest, ARemovedFieldLetsGoOfTheKeyboard) {
    auto field = makeField();
    Recorder rec;
    rec.attach(*field);
    d.tap(240, 100);
    field->removeSelf();
    typeText("x");
    EXPECT_FALSE(pressKey("Return"));
    d.tap(240, 250);
    EXPECT_EQ(rec.steps, (std::vector<std::string>{"began:"}));  // no Ended for a removed field
}
