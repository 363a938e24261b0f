// A text's size is known before its raster is made: measured as SDL_ttf lays the text out, it is the size
// of the raster SDL_ttf draws, and a text outside its clip is never rasterised. The answer sheet, built
// that way, lays out and draws exactly as it does with every raster made at once.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/display/Group.h"
#include "engine/display/Text.h"
#include "engine/display/TextExtent.h"
#include "engine/widgets/ScrollView.h"
#include "shell/Layout.h"
#include "shell/SceneSwitcher.h"

using namespace bwtest;

namespace {

struct SizeCase {
    const char* text;
    int px;
    int wrapPx;  // 0: one line a newline
    int align;   // TTF_WRAPPED_ALIGN_*
};

// One line, lines cut at spaces, a word wider than the wrap (cut inside it), newlines with and without a
// wrap, runs of spaces and a tab at a cut, a carriage return, a line that fills the wrap to its end,
// accents that reach above the line, a one-line text centred in its wrap.
const SizeCase kSizeCases[] = {
    {"Tap the creature.", 36, 0, TTF_WRAPPED_ALIGN_LEFT},
    {"Tap the creature.", 36, 864, TTF_WRAPPED_ALIGN_LEFT},
    {"Tap the creature.", 36, 864, TTF_WRAPPED_ALIGN_CENTER},
    {"Q7: Wait until the robot stops talking, then tap it. Remember its words: #I #am #a #robot", 36, 864,
     TTF_WRAPPED_ALIGN_LEFT},
    {"Q16: Rub the zeros out of the question and scrub the soap into 200 bubbles, before the bomb.", 18, 432,
     TTF_WRAPPED_ALIGN_LEFT},
    {"Supercalifragilisticexpialidocious and more", 40, 200, TTF_WRAPPED_ALIGN_CENTER},
    {"first line\nsecond, the longest line\nthird", 30, 0, TTF_WRAPPED_ALIGN_LEFT},
    {"first line\nsecond, the longest line of them all\nthird", 30, 300, TTF_WRAPPED_ALIGN_RIGHT},
    {"ends with a newline\n", 24, 0, TTF_WRAPPED_ALIGN_LEFT},
    {"spaces    between\twords   at   the cut", 26, 150, TTF_WRAPPED_ALIGN_LEFT},
    {"one\rtwo three four", 26, 120, TTF_WRAPPED_ALIGN_LEFT},
    {"#There #are #no #answers #here", 26, 310, TTF_WRAPPED_ALIGN_CENTER},
    {"Wäit, Á ÉÎÕ über the line", 52, 400, TTF_WRAPPED_ALIGN_LEFT},
    {" ", 30, 0, TTF_WRAPPED_ALIGN_LEFT},
    {"x", 120, 60, TTF_WRAPPED_ALIGN_LEFT},
};

// Every text under `o`, bottom to top.
void collectTexts(eng::DisplayObject& o, std::vector<eng::Text*>& out) {
    if (o.kind() == eng::DisplayObject::Kind::Text) out.push_back(static_cast<eng::Text*>(&o));
    if (o.kind() != eng::DisplayObject::Kind::Group) return;
    auto& g = static_cast<eng::Group&>(o);
    for (size_t i = 0; i < g.numChildren(); ++i) collectTexts(*g.child(i), out);
}

eng::ScrollView* sheet() {
    std::vector<eng::DisplayObject*> stack{bw::switcher.currentScene().get()};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        if (o->name == "answersheet") return static_cast<eng::ScrollView*>(o);
        if (o->kind() == eng::DisplayObject::Kind::Group)
            for (size_t i = 0; i < static_cast<eng::Group*>(o)->numChildren(); ++i)
                stack.push_back(static_cast<eng::Group*>(o)->child(i).get());
    }
    return nullptr;
}

// The screen as drawn now, as pixels.
std::vector<Uint32> screenPixels(eng::Engine& e, const std::string& path) {
    EXPECT_TRUE(e.capture(path));
    SDL_Surface* s = IMG_Load(path.c_str());
    std::vector<Uint32> px;
    if (!s) {
        ADD_FAILURE() << "cannot read " << path;
        return px;
    }
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    for (int y = 0; y < c->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(c->pixels) + y * c->pitch);
        px.insert(px.end(), row, row + c->w);
    }
    SDL_FreeSurface(c);
    SDL_FreeSurface(s);
    return px;
}

class AnswerSheetTest : public GameTest {
protected:
    AnswerSheetTest() { autoStart = false; }
    // The sheet on a 960 x 640 screen (texts at twice the content's scale).
    void SetUp() override {
        GameTest::SetUp();
        startGame({}, 960, 640);
        bw::switcher.setBackTo("answersscreen", "menu");
        showScene("answersscreen");
    }
};

}  // namespace

TEST_F(GameTest, MeasuredTextsHaveTheSizeOfSdlTtfsRaster) {
    std::string scratch;
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" " << c.px << "px wrap " << c.wrapPx);
        TTF_Font* font = engine->fonts.get(bw::layout().font, c.px);
        ASSERT_NE(font, nullptr);
        TTF_SetFontWrappedAlign(font, c.align);
        SDL_Surface* drawn =
            TTF_RenderUTF8_Blended_Wrapped(font, c.text, SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(c.wrapPx));
        ASSERT_NE(drawn, nullptr);
        int w = -1, h = -1;
        EXPECT_TRUE(eng::rasterExtent(font, c.text, c.wrapPx, c.align == TTF_WRAPPED_ALIGN_LEFT, scratch, w, h));
        EXPECT_EQ(w, drawn->w);
        EXPECT_EQ(h, drawn->h);
        SDL_FreeSurface(drawn);
    }
    // Where SDL_ttf draws nothing, nothing is measured.
    int w = -1, h = -1;
    EXPECT_FALSE(eng::rasterExtent(engine->fonts.get(bw::layout().font, 20), "", 100, true, scratch, w, h));
    EXPECT_FALSE(eng::rasterExtent(nullptr, "text", 0, true, scratch, w, h));
}

TEST_F(GameTest, ATextIsMeasuredWithoutItsRasterAndDrawnAtThatSize) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.text);
        const auto align = c.align == TTF_WRAPPED_ALIGN_LEFT    ? eng::Align::Left
                           : c.align == TTF_WRAPPED_ALIGN_RIGHT ? eng::Align::Right
                                                                : eng::Align::Center;
        eng::Text t(c.text, bw::layout().font, c.px / 2.0, c.wrapPx / 2.0, align);
        const double w = t.width(), h = t.height();
        EXPECT_EQ(t.raster, nullptr);  // measuring made no raster
        EXPECT_GT(h, 0);
        auto* r = engine->texts.current(t);
        ASSERT_NE(r, nullptr);
        const double k = engine->texts.scale();
        if (c.wrapPx == 0) EXPECT_DOUBLE_EQ(r->pw / k, w);
        EXPECT_DOUBLE_EQ(r->ph / k, h);
        EXPECT_DOUBLE_EQ(t.width(), w);  // the same size once drawn
        EXPECT_DOUBLE_EQ(t.height(), h);
        // A changed string is measured anew, still without a raster of its own.
        t.setText(std::string(c.text) + " and a few more words");
        const double h2 = t.height();
        EXPECT_GE(h2, h);
        EXPECT_DOUBLE_EQ(engine->texts.current(t)->ph / k, h2);
    }
}

TEST_F(AnswerSheetTest, EntriesStandByTheHeightsTheirRastersHave) {
    auto* view = sheet();
    ASSERT_NE(view, nullptr);
    std::vector<eng::Text*> texts;
    collectTexts(*view->content(), texts);
    ASSERT_EQ(texts.size(), 50u);
    // Built with no raster below the window; each entry's measured box is its raster's.
    const double k = engine->texts.scale();
    int unmade = 0;
    for (auto* t : texts) unmade += t->raster == nullptr;
    EXPECT_GE(unmade, 30);
    const double line = eng::Text("Q", bw::layout().font, 18, 432, eng::Align::Left).height();
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]->text());
        const double measured = texts[i]->height();
        auto* r = engine->texts.current(*texts[i]);
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->ph / k, measured);
        EXPECT_GE(measured, line - 1e-9);
        if (i > 0) EXPECT_NEAR(texts[i]->y, texts[i - 1]->y + texts[i - 1]->height() + line, 1e-9);
    }
}

TEST_F(AnswerSheetTest, ScrollingShowsWhatAnEagerSheetShows) {
    // Drag the lazily built sheet up through the whole page, drawing every frame as the window does; at
    // stops along the way its pixels are those of the same sheet with every raster made at once.
    auto* view = sheet();
    ASSERT_NE(view, nullptr);
    std::vector<double> stops;
    std::vector<std::vector<Uint32>> lazy;
    const double x = 240, y0 = 300, step = 37;
    d.down(x, y0);
    double y = y0;
    while (view->scrollY() < view->maxScroll() && y > -20000) {
        y -= step;
        d.move(x, y);
        engine->renderToScreen();
        // Every entry whose box reaches into the window has its raster, made in the frame it came in.
        std::vector<eng::Text*> texts;
        collectTexts(*view->content(), texts);
        for (auto* t : texts) {
            double top = t->y - view->scrollY(), bottom = top + t->height();
            if (bottom > 0 && top < view->viewHeight())
                EXPECT_FALSE(t->raster == nullptr || t->dirty_) << t->text() << " at scroll " << view->scrollY();
        }
        if (stops.size() < 6 && static_cast<int>(view->scrollY()) / 700 >= static_cast<int>(stops.size())) {
            stops.push_back(view->scrollY());
            lazy.push_back(screenPixels(*engine, tempDir + "/lazy.png"));
        }
    }
    d.up(x, y);
    ASSERT_GE(stops.size(), 4u);
    EXPECT_DOUBLE_EQ(view->scrollY(), view->maxScroll());

    // The same sheet anew, every text rasterised as it is built, then shown at the same stops.
    bw::switcher.gotoScene("answersscreen");
    d.wait(100);
    view = sheet();
    ASSERT_NE(view, nullptr);
    std::vector<eng::Text*> texts;
    collectTexts(*view->content(), texts);
    for (auto* t : texts) engine->texts.current(*t);
    for (size_t i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(stops[i]);
        view->scrollTo(stops[i]);
        auto eager = screenPixels(*engine, tempDir + "/eager.png");
        ASSERT_EQ(eager.size(), lazy[i].size());
        size_t differ = 0;
        for (size_t p = 0; p < eager.size(); ++p) differ += eager[p] != lazy[i][p];
        EXPECT_EQ(differ, 0u);
    }
}

// A text that changes among strings (a clock's digits, a noise word) copies each into its own string's
// room, grown only when a longer one comes; one handed over is taken as it is. Each change is seen.
TEST(TextStrings, ChangesKeepTheTextsRoomAndAreSeen) {
    eng::Text t("a rather long first string of words", "Comfortaa Bold", 12);
    const char* room = t.text().data();
    const std::string longer = "a slightly shorter one";
    struct Step {
        std::function<void()> set;
        const char* shows;
    };
    const Step steps[] = {
        {[&] { t.setText("static noise, static noise"); }, "static noise, static noise"},
        {[&] { t.setText(std::string_view("a view of some text")); }, "a view of some text"},
        {[&] { t.setText(longer); }, "a slightly shorter one"},
        {[&] { t.setText(std::string("a")); }, "a"},
    };
    for (const auto& s : steps) {
        t.dirty_ = t.sized_ = false;
        t.setText(std::string(t.text()));  // the same string: no change
        EXPECT_FALSE(t.dirty_);
        s.set();
        EXPECT_EQ(t.text(), s.shows);
        EXPECT_TRUE(t.dirty_ && !t.sized_) << s.shows;
    }
    EXPECT_EQ(t.text().data(), room) << "a change reallocated the text's string";
    std::string handed(40, 'x');
    const char* handedRoom = handed.data();
    t.setText(std::move(handed));
    EXPECT_EQ(t.text().data(), handedRoom);
}
