// The word to enter: the prompt asks for "the secret word", and those very words are the answer.
// The field is the platform's own one-line text field, which lies on the stage outside the scene, so
// the scene removes it on every way out. A hidden party phrase starts the rainbow overlay for good.
#include <cctype>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/display/TextFit.h"
#include "engine/widgets/TextField.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "toolkit/RainbowScreen.h"

namespace bw {
namespace {

// The words with which the prompt names what is to be entered, in capitals.
constexpr const char* kAnswer = "THE SECRET WORD";
// Four words, 21 characters with the spaces.
constexpr const char kPartyPhrase[] = "START THE DISCO PARTY";
static_assert(sizeof(kPartyPhrase) - 1 == 21);

std::string capitals(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

eng::GroupPtr question34() {
    auto q = Question::create(34, {"To go any further you must type in the secret word.", 390, 4}, Stray::Ignored);
    eng::newImage(q->g(), "TextFieldBackground.png", 210, 70, WIDTH / 2, 100);

    eng::TextFieldOptions opts;
    opts.width = 180;
    opts.height = 20;
    opts.font = layout().font;
    // The answer shows whole as it is typed: the field's size is the largest at which it fits the box
    // (the field scrolls only a longer text).
    constexpr double kFieldPad = 3 + 1;
    opts.fontSize = eng::fittedSize(kAnswer, layout().font, 20, 10, 0, {opts.width - 2 * kFieldPad, opts.height + 6});
    opts.hasBackground = false;  // the picture is the field's box
    auto field = eng::TextField::create(eng::stageGroup(), opts, WIDTH / 2, 100);
    field->name = "question34Field";
    field->setText("Tap here to type");
    // Right answer, last life, or the scene going away for any other reason: the field goes too.
    q->onStop([field] { field->removeSelf(); });

    field->onInput = [q](eng::TextField& f, const eng::TextFieldEvent& e) {
        if (e.phase == eng::TextFieldEvent::Began) {
            f.setText("");
            return;
        }
        if (e.phase != eng::TextFieldEvent::Submitted && e.phase != eng::TextFieldEvent::Ended) return;
        std::string typed = capitals(f.text());
        if (typed == kAnswer) {
            q->right();
        } else if (typed == kPartyPhrase) {
            rainbowscreen.start({.duration = 99999999999.0, .colorChangeTime = 250});
            soundmanager.playSound();
        } else {
            q->wrong();  // with the last life the frame stops everything first, the field included
        }
    };
    return q->finish();
}

BW_QUESTION(34, question34);

}  // namespace
}  // namespace bw
