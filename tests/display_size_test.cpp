// A size is set only on what has one of its own: a picture or a shape takes a width or height tween, a
// group (which measures what it holds) and a text (which measures what it says) have no size setter,
// and a tween that asks one for a size anyway leaves it as it was and says so.
#include "Harness.h"

#include <functional>

#include "engine/Api.h"
#include "engine/widgets/ImageButton.h"

using namespace bwtest;

namespace {

template <class T>
concept Sizable = requires(T& o) {
    o.setSize(1.0, 1.0);
    o.setWidth(1.0);
    o.setHeight(1.0);
};
static_assert(Sizable<eng::Image> && Sizable<eng::Rect> && Sizable<eng::Circle>);
static_assert(!Sizable<eng::Group> && !Sizable<eng::Text> && !Sizable<eng::ImageButton>);

struct SizeCase {
    const char* name;
    std::function<eng::ObjectPtr(eng::Group*)> make;
    bool sized;  // takes the size it is tweened to
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase kSizeCases[] = {
    {"Picture", [](eng::Group* g) { return eng::newImage(g, "Ghost.png", 40, 50, 100, 100); }, true},
    {"Rectangle", [](eng::Group* g) { return eng::newRect(g, 100, 100, 40, 50); }, true},
    {"Group",
     [](eng::Group* g) {
         auto group = eng::newGroup(g);
         eng::newRect(group.get(), 100, 100, 40, 50);
         return group;
     },
     false},
    {"Text", [](eng::Group* g) { return eng::newText(g, "Hello", "", 20, 100, 100); }, false},
};

class SizeTween : public GameTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTween, ResizesWhatHasASizeAndLeavesTheRestAsItWas) {
    const SizeCase& c = GetParam();
    auto obj = c.make(eng::stageGroup());
    const double w = obj->width(), h = obj->height();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    testing::internal::CaptureStderr();
    eng::tweenTo(obj, {.width = 2 * w, .height = 3 * h, .time = 200});
    d.wait(300);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.sized) {
        EXPECT_DOUBLE_EQ(obj->width(), 2 * w);
        EXPECT_DOUBLE_EQ(obj->height(), 3 * h);
        EXPECT_EQ(said.find("no size of its own"), std::string::npos) << said;
    } else {
        EXPECT_DOUBLE_EQ(obj->width(), w);
        EXPECT_DOUBLE_EQ(obj->height(), h);
        EXPECT_DOUBLE_EQ(obj->xScale, 1);
        EXPECT_DOUBLE_EQ(obj->yScale, 1);
        // Said once, not on every frame of the tween.
        auto first = said.find("no size of its own");
        ASSERT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find("no size of its own", first + 1), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SizeTween, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
