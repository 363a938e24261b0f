// The answer sheet: one long page, scrolled by dragging, with the solution of every question; the
// back control returns to the screen that opened it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"
#include "engine/widgets/ScrollView.h"
#include "scenes/Demo.h"
#include "scenes/Screen.h"
#include "scenes/WatchControls.h"
#include "scenes/questions/Links.h"
#include "shell/Globals.h"
#include "shell/SceneSwitcher.h"

namespace bw {
namespace {

// What to do with the device, and on the desktop the key that stands for it.
std::string device(const std::string& what, const std::string& key) {
    return platformName == "desktop" ? what + " (" + key + ")" : what;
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

// Five blocks of ten entries: "Q{n}: " and its solution, an empty line between entries, and an
// empty line after each of the first four blocks.
// The entries "Q{n}: ..." of block b (0 to 4).
std::vector<std::string> blockEntries(size_t b) {
    auto list = solutions();
    std::vector<std::string> entries;
    for (size_t i = b * 10; i < b * 10 + 10 && i < list.size(); ++i)
        entries.push_back("Q" + std::to_string(i + 1) + ": " + list[i]);
    return entries;
}

std::array<std::string, 5> sheetBlocks() {
    std::array<std::string, 5> blocks;
    for (size_t b = 0; b < blocks.size(); ++b) {
        std::string& text = blocks[b];
        for (const auto& entry : blockEntries(b)) {
            if (!text.empty()) text += "\n\n";
            text += entry;
        }
        if (b + 1 < blocks.size()) text += "\n\n";
    }
    return blocks;
}

eng::GroupPtr answersscreen() {
    Screen screen;
    auto* g = screen.group();
    const double cx = screen.cx, cy = screen.cy;

    double visH = maxVisibleY - minVisibleY;
    auto view = eng::ScrollView::create(g, 470, visH, cx, cy);
    view->name = "answersheet";
    double top = minVisibleY + 70;
    // The text leaves a margin on the right, where a full first line still has room for its watch control.
    const double textW = 432, textX = 5 + textW / 2;
    auto line = [&](const std::string& text, const char* name) {
        auto t = eng::newText(view->content(), text, TEXT, 18, textX, top, textW, eng::Align::Left);
        t->anchorY = 0;
        t->color = questionColour();
        t->name = name;
        top = t->y + t->height();
        return t;
    };
    // After a lost mirror run the player saw every picture flipped: the sheet's left and right are
    // those of a normal run.
    if (wantsMirrorMode && goingToAnswersFrom == "gameover") {
        auto note = line(kMirrorNote, "mirrornote");
        top += note->height();  // an empty line after it, as between the entries
    }
    // Each block stands under the one before, by its measured height, on every platform (no block is
    // moved up: with this font that laid the blocks over each other).
    auto blocks = sheetBlocks();
    for (size_t b = 0; b < blocks.size(); ++b)
        addWatchControls(*view, *line(blocks[b], "answerblock"), static_cast<int>(b * 10 + 1), blockEntries(b));
    // The page scrolls 3000 units; should a font set the text taller, the page grows with it so that
    // the last answer can still be reached.
    view->setScrollHeight(std::max(3000.0, top + 40));
    if (auto back = demo::takeSheetScroll()) view->scrollTo(*back);  // where it stood before a demonstration

    auto back = eng::ImageButton::create(g, {"SquareButton.png", "SquareButtonDown.png", 67, 61}, maxVisibleX - 40,
                                         minVisibleY + 40);
    back->name = "answersback";
    auto holder = eng::newGroup(back.get());
    holder->xScale = -1;  // the arrow points left
    eng::newImage(holder.get(), "ContinueArrow.png", 60, 60)->setScale(0.8);
    back->onRelease = [](eng::ImageButton&) {
        soundmanager.playSound();
        switcher.gotoScene(goingToAnswersFrom, Effect::FromLeft);
    };
    return screen.done();
}

BW_SCENE("answersscreen", answersscreen);

}  // namespace
}  // namespace bw
