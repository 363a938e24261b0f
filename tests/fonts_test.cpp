// A missing or damaged font file: the font built into the game stands in, texts keep their size and
// shape, the fault is logged once, and a question that is played on its texts stays solvable.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Harness.h"
#include "engine/display/Assets.h"
#include "shell/Layout.h"

using namespace bwtest;

namespace {

struct BadFont {
    const char* what;
    // Writes the bad file (or nothing, for a missing one) and returns its path.
    std::string (*make)(const std::string& dir);
};

std::string gameFontBytes() {
    std::ifstream in(eng::assetPath("fonts/Comfortaa-Bold.ttf"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

const BadFont kBadFonts[] = {
    {"missing", [](const std::string& dir) { return dir + "/no-such-font.ttf"; }},
    {"not a font", [](const std::string& dir) { return writeFile(dir + "/noise.ttf", std::string(4096, '\x5a')); }},
    {"cut short", [](const std::string& dir) { return writeFile(dir + "/cut.ttf", gameFontBytes().substr(0, 20000)); }},
    {"outlines overwritten", [](const std::string& dir) {
         std::string bytes = gameFontBytes();
         for (size_t i = bytes.size() / 4; i < bytes.size() * 3 / 4; ++i) bytes[i] = '\xff';
         return writeFile(dir + "/scrambled.ttf", bytes);
     }},
};

class DamagedFont : public GameTest {
protected:
    // Points the game's font, and the fallback file, at `file`, as if the copied font were bad.
    void breakFont(const std::string& file) {
        engine->texts.clear();
        engine->fonts.clear();
        engine->fonts.registerFont(bw::layout().font, file);
        engine->fonts.setFallback(file);
    }
};

}  // namespace

TEST_F(DamagedFont, TextsKeepTheirSizeAndQuestion16StaysSolvable) {
    double goodW = 0, goodH = 0;
    {
        eng::Text probe("Blow 200 bubbles", bw::layout().font, 30);
        goodW = probe.width();
        goodH = probe.height();
    }
    ASSERT_GT(goodW, 0);
    for (const BadFont& bad : kBadFonts) {
        SCOPED_TRACE(bad.what);
        startGame();
        testing::internal::CaptureStderr();
        breakFont(bad.make(tempDir));
        // The same font is built into the game: a text measures as it did.
        eng::Text probe("Blow 200 bubbles", bw::layout().font, 30);
        EXPECT_NEAR(probe.width(), goodW, 1);
        EXPECT_NEAR(probe.height(), goodH, 1);
        eng::Text other("Another text, another size", bw::layout().font, 18);
        EXPECT_GT(other.width(), 0);

        // Question 16 is played on its prompt's zeros: rub them out, make 200 bubbles.
        jumpToQuestion(16);
        engine->renderToScreen();  // the question is drawn, as a player sees it
        auto zeros = d.findText(",000,000");
        ASSERT_EQ(zeros.size(), 1u);
        ASSERT_GT(zeros[0].w, 0);
        d.down(zeros[0].x, zeros[0].y);
        for (int i = 0; i < 50; ++i) d.move(zeros[0].x + (i % 2 == 0 ? 1 : -1), zeros[0].y);
        d.up(zeros[0].x, zeros[0].y);
        auto soap = d.imageAt("Soap_bar.png");
        ASSERT_TRUE(soap);
        d.down(soap->x, soap->y);
        for (int i = 0; i < 200; ++i) d.move(soap->x + (i % 2 == 0 ? 30 : 0), soap->y);
        d.up(soap->x, soap->y);
        d.wait(100);
        EXPECT_EQ(question(), 17);

        std::string log = testing::internal::GetCapturedStderr();
        size_t first = log.find("using the font built into the game");
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find("using the font built into the game", first + 1), std::string::npos)
            << "logged more than once:\n" << log;
    }
}
