// The answer sheet: one long page, scrolled by dragging, with the solution of every question; the
// back control returns to the screen that opened it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "engine/widgets/ScrollView.h"
#include "run/GameTracker.h"
#include "scenes/Demo.h"
#include "scenes/Screen.h"
#include "scenes/WatchControls.h"
#include "scenes/questions/Links.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"
#include "toolkit/Buttons.h"

namespace bw {
namespace {

// What to do with the device, and on the desktop the key that stands for it.
// What to do with the device, in the words of the device on hand: on a touch screen it is a phone
// ("shake the phone"); with a keyboard, the key that stands in for the motion follows.
std::string device(std::string what, const std::string& key) {
    if (eng::engine().touchScreen()) {
        if (auto at = what.find("device"); at != std::string::npos) what.replace(at, 6, "phone");
        return what;
    }
    return layout().platform == "desktop" ? what + " (" + key + ")" : what;
}

template <size_t N>
std::string joined(const std::array<std::string, N>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

std::string lightSequence() {
    std::string s;
    for (auto l : links::lightSequence) {
        const char* name = l == links::Light::Red ? "red" : l == links::Light::Yellow ? "yellow" : "blue";
        s += (s.empty() ? "" : ", ") + std::string(name);
    }
    return s;
}

std::string officeNumber() {
    const std::string& n = links::officeNumber;
    return "(" + n.substr(0, 3) + ") " + n.substr(3, 3) + "-" + n.substr(6);
}

// The solution of each question, in question order.
std::vector<std::string> solutions() {
    return {
        // 1 to 10
        "Tap the picture on the left, chicken or egg.",
        "Tap the upper ruler: its scale is bigger.",
        "1. There is only one cake.",
        "Press the code before it fades: up, up, down, down, left, right, left, right, B, A.",
        "Tap the yellow light while it is lit.",
        "Untangled, it says: tap the creature.",
        "Wait until the robot stops talking, then tap it. Remember its words: " + joined(links::robotWords),
        "Tap all eight nails five times each.",
        "B. A bear without its ear is just a B!",
        "Tap when the potato is inside the frame.",
        // 11 to 20
        "Drag the bowl right, under the words about the food, then " + device("shake the device", "press S") + ".",
        "Tap the siren itself. Remember its words: " + joined(links::sirenWords),
        "Tap the card, and remember the office number on it: " + officeNumber() + ".",
        "Tap the question's final question mark.",
        "Tap the left arrow: you can't see the bus doors, so they face the other way.",
        "Rub the zeros out of the question and scrub the soap into 200 bubbles, before the bomb.",
        "Just watch, and count the gold stamps.",
        device("Hold the device upside down", "hold U") + " and tap the rewind button: now it's play.",
        "Enter the number of gold stamps you counted in question 17, then \"PRESS ME!\".",
        "Tap the glass box five times to break it. You even win a life!",
        // 21 to 30
        "Biggest first: bottom right, bottom left, top right, the clock's time, your lives, top left.",
        "Don't fight the troll: touch nothing until the laughing stops, then tap the troll.",
        "Tap anywhere while the cards show 3-4-3.",
        "Just watch, and remember the lights: " + lightSequence() + ".",
        "Tap the 12th button, whatever it shows.",
        "Tap the 1 inside the sum itself.",
        device("Shake the device", "press S") + " three times: that's three punches.",
        "Catch every paper ball before it lands.",
        "Hold a finger down so the creature spins, and keep moving away from it until it has turned 5 times.",
        "Tap the book, then tap the open book.",
        // 31 to 40
        "Tap the game's own clock in the top left corner: it tells the right time.",
        "Rub away the bars, then rub the ghost.",
        "Every month has 28 days: tap all twelve before the bomb goes off.",
        "Type THE SECRET WORD (those three words, just as the question says them) and press Return.",
        "The robot's words in the order it said them: " + joined(links::robotWords) + ".",
        "Bottom right: beating all the games.",
        "Touch nothing: it answers itself after one second. Quick: the secret crown hides in the middle of "
        "the last line, between \"black\" and \"hole\": tap there!",
        "One life (top left). You really get it!",
        "Tap the helicopter 25 times, quickly!",
        "Repeat the lights of question 24: " + lightSequence() + ". Blue and yellow have swapped places!",
        // 41 to 50
        "Bats like the dark: " + device("turn the device face down", "hold F") + ", then tap the bat.",
        "Tap the button once for each m in the question, then wait without touching.",
        "The top right answer: the questions of all the games in the series added up.",
        "Shoot the three targets that don't spin. Never touch a spinning one.",
        "The flashing words say touch bottom left square twice: tap the enemy's lower left part twice.",
        "Press up, then stop at floor 8.",
        "Drag the bomb off the button hidden under it, then press the button.",
        "Tap each creature while its eyes are shut.",
        "Drag the background down, let go, and tap the light while it's green.",
        "Call the office from question 13's card: dial " + officeNumber() + ".",
    };
}

constexpr const char* kMirrorNote = "In mirror mode, left and right swap.";

// The back control: its size, and how far its centre stands in from the visible area's top right corner.
constexpr double kBackW = 67, kBackH = 61, kBackInset = 40;
// Between the back control's lower edge and the sheet's window.
constexpr double kClearOfBack = 12;

eng::GroupPtr answersscreen() {
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx;

    // The sheet's window begins under the back control, so that nothing it scrolls (a watch control
    // least of all) passes under the control at any scroll, on any shape of screen.
    const double viewTop = layout().minSafeY + kBackInset + kBackH / 2 + kClearOfBack;
    const double visH = layout().maxVisibleY - viewTop;
    auto view = eng::ScrollView::create(g, 470, visH, cx, viewTop + visH / 2);
    view->name = "answersheet";
    double top = 2;
    // The text leaves a margin on the right, where a full first line still has room for its watch control.
    const double textW = 470 - 5 - watchControlRoom(), textX = 5 + textW / 2;
    auto line = [&](const std::string& text, const char* name) {
        auto t = eng::newText(view->content(), text, layout().font, 18, textX, top, textW, eng::Align::Left);
        t->anchorY = 0;
        t->color = questionColour();
        t->name = name;
        top = t->y + t->height();
        return t;
    };
    // The empty line between entries is one line of the sheet's text.
    const double emptyLine = eng::Text("Q", layout().font, 18, textW, eng::Align::Left).height();
    // After a lost mirror run the player saw every picture flipped: the sheet's left and right are
    // those of a normal run.
    if (gametracker.mirrorMode() && switcher.backTo("answersscreen") == "gameover") {
        line(kMirrorNote, "mirrornote");
        top += emptyLine;
    }
    // Fifty entries, "Q{n}: " and the solution, one text each: an entry is laid out once, the next
    // stands under it by its measured height and an empty line (the blocks of ten read as one page),
    // and its watch control stands level with its first line.
    auto list = solutions();
    for (size_t i = 0; i < list.size(); ++i) {
        const int question = static_cast<int>(i) + 1;
        addWatchControl(*view, *line("Q" + std::to_string(question) + ": " + list[i], "answer"), question, emptyLine);
        top += emptyLine;
    }
    // The page scrolls 3000 units; should a font set the text taller, the page grows with it so that
    // the last answer can still be reached.
    view->setScrollHeight(std::max(3000.0, top + 40));
    if (auto back = demo::takeSheetScroll()) view->scrollTo(*back);  // where it stood before a demonstration

    auto back = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", kBackW, kBackH},
                                         layout().maxSafeX - kBackInset, layout().minSafeY + kBackInset);
    back->name = "answersback";
    auto holder = eng::newGroup(back.get());
    holder->xScale = -1;  // the arrow points left
    eng::newImage(holder.get(), "ContinueArrow.png", 60, 60)->setScale(0.8);
    back->onRelease = goesBackTo("answersscreen", Effect::FromLeft);
    return screen.done();
}

BW_SCENE("answersscreen", answersscreen);

}  // namespace
}  // namespace bw
