#include "shell/Globals.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

namespace bw {

double minVisibleX = 0, minVisibleY = 0, maxVisibleX = WIDTH, maxVisibleY = HEIGHT;
double minSafeX = 0, minSafeY = 0, maxSafeX = WIDTH, maxSafeY = HEIGHT;
std::string TEXT = "Comfortaa Bold";
std::string BG_NAME = "background.jpg";
double BG_WIDTH = 780, BG_HEIGHT = 380;
double questionTitlePosition = 10;
double questionTextSize = 20;
double questionColourR = 181 / 255.0, questionColourG = 67 / 255.0, questionColourB = 55 / 255.0;
double singleButtonW = 187, singleButtonH = 80;
double multChoiceTopY = HEIGHT / 2 - 45, multChoiceBottomY = HEIGHT / 2 + 40;
double bombXPosition = WIDTH - 40, bombYPosition = 90;
double menubtnXOffset = -4, menubtnYOffset = 0;
bool ANDROID = false;
std::string platformName = "desktop";

std::string goingToAnswersFrom = "menu";
std::string goingToMoreThemesFrom = "pregame";
bool wantsMirrorMode = false;
bool alreadyFlippedGameOver = false;
std::optional<bool> shouldPlaySounds;
SoundsAskedBefore soundsAskedBefore = SoundsAskedBefore::No;
int goldStampCount = 0;

double insideSafeX(double x, double half) { return std::clamp(x, minSafeX + half, std::max(minSafeX + half, maxSafeX - half)); }
double insideSafeY(double y, double half) { return std::clamp(y, minSafeY + half, std::max(minSafeY + half, maxSafeY - half)); }

namespace {
std::mt19937_64& rng() {
    static std::mt19937_64 r(1);
    return r;
}
std::optional<std::uint64_t>& fixedSeed() {
    static std::optional<std::uint64_t> s;
    return s;
}
}  // namespace

// A whole number from a to b, the same on every platform for the same seed: the standard library's
// distributions are each library's own (the web build's differs from the desktop's), so this is
// written out. It is the multiply-and-reject method, as GCC's library does it for this generator, so
// the desktop keeps the numbers it always had.
int mRand(int a, int b) {
    if (b < a) std::swap(a, b);
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    unsigned __int128 product = static_cast<unsigned __int128>(rng()()) * range;
    std::uint64_t low = static_cast<std::uint64_t>(product);
    if (low < range) {
        const std::uint64_t threshold = (0 - range) % range;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(rng()()) * range;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<int>(a + static_cast<std::int64_t>(product >> 64));
}

void seedRandomFromClock() {
    if (fixedSeed()) {
        rng().seed(*fixedSeed());
        return;
    }
    auto t = std::chrono::system_clock::now().time_since_epoch().count();
    rng().seed(static_cast<std::uint64_t>(t));
}

void setFixedSeed(std::optional<std::uint64_t> seed) { fixedSeed() = seed; }

}  // namespace bw
