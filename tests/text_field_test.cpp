// The one-line text field: the keyboard goes to it by touch, typed text and BackSpace edit it, Return
// submits, a touch elsewhere ends the editing; a long text scrolls inside the box.
#include <string>
#include <vector>

#include "Harness.h"

#include "engine/Api.h"
#include "engine/display/TextMeasure.h"
#include "engine/widgets/TextField.h"
#include "shell/Layout.h"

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

// A font in which every character is 10 units wide, counting what it is asked to measure.
size_t measuredCharacters = 0;
void tenUnitsEach(const eng::Text& t, double& w, double& h) {
    measuredCharacters += t.text().size();
    w = 10.0 * static_cast<double>(t.text().size());
    h = 20;
}

eng::TextFieldPtr makeField() {
    eng::TextFieldOptions opts;
    opts.font = bw::layout().font;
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

// The field holds a bounded text: what is typed past the bound is refused with a log line, whole
// characters are kept, and the field goes on working.
TEST_F(GameTest, TextFieldHoldsAtMostItsBoundAndRefusesTheRest) {
    const size_t most = eng::TextField::kMaxCharacters;
    auto field = makeField();
    Recorder rec;
    rec.attach(*field);
    d.tap(240, 100);
    ::testing::internal::CaptureStderr();
    typeText(std::string(16000, 'a'));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(field->text(), std::string(most, 'a'));
    EXPECT_NE(log.find("refused"), std::string::npos) << log;
    ASSERT_EQ(rec.steps.size(), 2u);  // began, and the part that fitted

    typeText("b");  // full: refused, nothing reported
    EXPECT_EQ(field->text().size(), most);
    EXPECT_EQ(rec.steps.size(), 2u);
    pressKey("BackSpace");
    typeText("bc");  // room for one more
    EXPECT_EQ(field->text(), std::string(most - 1, 'a') + "b");

    std::string accents;
    for (size_t i = 0; i < most + 50; ++i) accents += "\xC3\xA9";  // "é", two bytes each
    field->setText(accents);
    EXPECT_EQ(field->text(), accents.substr(0, 2 * most));  // whole characters, as many as the bound
    pressKey("Return");
    EXPECT_EQ(rec.steps.back(), "submitted:" + accents.substr(0, 2 * most));
}

// Laying out a text measures a bounded number of tails, however long the text: the work grows with the
// text's length, not with its square (re-measuring the text once per character dropped froze the game).
TEST_F(GameTest, TextFieldLaysOutALongTextInWorkLinearInItsLength) {
    eng::setTextMeasurer(&tenUnitsEach);
    auto field = makeField();
    const size_t fitting = static_cast<size_t>((field->fieldWidth() - 8) / 10);  // room less the padding
    for (size_t length : {10, 17, 18, 100, 300}) {
        SCOPED_TRACE(length);
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
        measuredCharacters = 0;
        field->setText(text);
        size_t shown = std::min(length, fitting);
        EXPECT_EQ(field->shownText()->text(), text.substr(length - shown));  // the longest tail that fits
        EXPECT_LE(measuredCharacters, 3 * length + 20 * fitting);
    }
}
