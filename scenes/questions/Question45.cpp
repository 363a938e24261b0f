// A secret message: the picture glitches and the prompt flashes noise, five strings of which each hide
// one word of the instruction "touch bottom left square twice". Touch the lower-left square of the
// enemy twice; anywhere else costs a life.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "audio/SoundManager.h"
#include "engine/Api.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {
namespace {

constexpr double kPixelateMs = 100;
constexpr double kNoiseMs = 180;

// The third, sixth, seventh, eighth and ninth hide, in order: touch, bottom, left, square, twice.
const std::array<const char*, 9> kNoise = {
    "x7!q:z9/k3|v;b*w^2l-r8.p+5j",  //
    "9?gk!e4;zq/x2|r*7u^m3.lv+8t",  //
    "7k:ToUcH!2x|9qz/w*4r^8.pl+j",  // touch
    "!vz8;q3/kx|5w-rj*2^l9.np+7g",  //
    "4rk/z!9:xq7|wv*3^jp2.l+8n;i",  //
    "2x:BoTtOm!9z/q|7kw*4^r.8jp;",  // bottom
    "*5hy:LeFt;3u!b|0dn/6^ws.1g+",  // left
    "^3k!SqUaRe/7c:y|2f-8*t.0hx+",  // square
    "6r:TwIcE!8n/d|4zs-1^yb*5kf+",  // twice
};

// Scrambles a picture into blocks of `units` content units. The filter counts source pixels, and a
// sharp screen draws from the @2x or @4x file: so every screen sees the same glitch.
void glitch(eng::Image& img, int units) {
    const auto* e = eng::engine().images.get(img.file());
    double perUnit = e && !e->missing && img.width() > 0 ? e->pw / img.width() : 1;
    img.pixelate = std::max(2, static_cast<int>(std::lround(units * perUnit)));
}

eng::GroupPtr question45() {
    auto q = Question::create(45, {"This is a top secret message.", 390, 2}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    // Stray touches cost a life: the catch area lies over the background and the prompt, under the
    // enemy, so a touch on the enemy beside the square is stray too.
    q->catchArea();
    auto enemy = eng::newImage(q->g(), "Enemy.png", 185, 174, cx, cy);
    enemy->name = "enemy";
    auto background = q->background();
    glitch(*background, randomInt(2, 8));
    glitch(*enemy, randomInt(2, 8));

    // Both glitches run from the start without end; the frame cancels them on the answer and, with the
    // last life, before the loss.
    auto running = std::make_shared<bool>(true);
    q->onStop([running] { *running = false; });
    q->timer(kPixelateMs, 0, [background, enemy] {
        glitch(*background, randomInt(2, 8));
        glitch(*enemy, randomInt(2, 8));
    });
    q->timer(kNoiseMs, 0, [q] { q->prompt()->setText(kNoise[randomInt(1, 9) - 1]); });

    // The secret square over the lower-left part of the enemy. Once the glitches have stopped it takes
    // no touches, and they fall through to the catch area.
    auto square = eng::newTouchArea(q->g(), cx - 58, cy + 56, 56, 56);
    square->name = "secretSquare";
    auto touches = std::make_shared<int>(0);
    square->onTouch([q, running, touches](const eng::TouchEvent& e) {
        if (!*running) return false;
        if (!e.began()) return true;
        if (++*touches == 2)
            q->right();  // cancels both timers, clicks and moves on
        else
            soundmanager.playSound();
        return true;
    });
    return q->finish();
}

BW_QUESTION(45, question45);

}  // namespace
}  // namespace bw
