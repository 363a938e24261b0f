// The physics layer: a Box2D world bound to display objects, stepped by the frames, ended with its scene.
#include "Harness.h"

#include <cmath>

#include "engine/Api.h"
#include "engine/physics/PhysicsWorld.h"

using namespace bwtest;

namespace {

class Physics : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = eng::newGroup(eng::stageGroup());
        world = eng::PhysicsWorld::create();
        world->bindTo(*scene);
    }
    eng::GroupPtr scene;
    eng::WorldPtr world;
};

TEST_F(Physics, ABodyFallsAtTheDefaultGravityAndCarriesItsPicture) {
    auto crate = eng::newRect(scene.get(), 100, 50, 30, 30);
    auto body = world->addBody(crate);
    ASSERT_TRUE(body);
    world->start();
    d.frames(60);  // one second of fixed steps
    EXPECT_EQ(world->steps(), 60);
    // Free fall for one second: 9.8 m/s at 30 units a metre, and about half of 9.8 m travelled.
    EXPECT_NEAR(body->velocityY(), 9.8 * 30, 0.5);
    EXPECT_NEAR(crate->y - 50, 0.5 * 9.8 * 30, 6);
    EXPECT_DOUBLE_EQ(crate->y, body->y());
    EXPECT_NEAR(crate->x, 100, 1e-3);  // Box2D keeps floats
    // Default material: density 1, so a 1 m x 1 m box weighs 1 kg.
    EXPECT_NEAR(body->mass(), 1.0, 1e-6);
}

TEST_F(Physics, MaterialAndImpulseSetTheSpeed) {
    auto box = eng::newRect(scene.get(), 200, 100, 60, 30);  // 2 m x 1 m
    auto body = world->addBody(box, {.material = {.bounce = 0.8, .friction = 1, .density = 0.5}});
    EXPECT_NEAR(body->mass(), 1.0, 1e-6);
    body->applyLinearImpulse(3, 0);  // 3 kg·m/s on 1 kg: 3 m/s
    EXPECT_NEAR(body->velocityX(), 90, 1e-3);
}

TEST_F(Physics, StaticBodiesHoldAndBounceDecidesTheRebound) {
    struct Case {
        double bounce;
        double lowMin, lowMax;  // how high the ball climbs again, as a share of its drop
    } cases[] = {{0.0, 0.0, 0.06}, {0.8, 0.5, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounce);
        auto s = eng::newGroup(eng::stageGroup());
        auto w = eng::PhysicsWorld::create();
        w->bindTo(*s);
        auto floor = eng::newRect(s.get(), 240, 300, 480, 20);
        auto ground = w->addBody(floor, {.type = eng::BodyType::Static});
        auto ball = eng::newCircle(s.get(), 240, 100, 10);
        w->addBody(ball, {.material = {.bounce = c.bounce}, .shape = eng::BodyShape::Circle});
        w->start();
        double rest = 300 - 10 - 10, drop = rest - 100;
        bool landed = false;
        double top = rest;
        for (int i = 0; i < 240; ++i) {
            d.frames(1);
            if (ball->y > rest - 1) landed = true;
            if (landed) top = std::min(top, ball->y);
        }
        EXPECT_TRUE(landed);
        EXPECT_DOUBLE_EQ(floor->y, 300);  // the static body stays put
        EXPECT_GE((rest - top) / drop, c.lowMin);
        EXPECT_LE((rest - top) / drop, c.lowMax);
        EXPECT_TRUE(ground->alive());
        s->removeSelf();
        EXPECT_FALSE(ground->alive());
    }
}

TEST_F(Physics, PauseHoldsStartResumesStopEndsForGood) {
    auto crate = eng::newRect(scene.get(), 100, 50, 30, 30);
    auto body = world->addBody(crate);
    world->start();
    d.frames(10);
    world->pause();
    double y = crate->y;
    d.frames(10);
    EXPECT_DOUBLE_EQ(crate->y, y);
    EXPECT_EQ(world->steps(), 10);
    world->start();
    d.frames(1);
    EXPECT_GT(crate->y, y);
    world->stop();
    y = crate->y;
    body->applyLinearImpulse(0, -50);  // harmless once the world has ended
    world->start();                    // does nothing now
    d.frames(10);
    EXPECT_DOUBLE_EQ(crate->y, y);
    EXPECT_FALSE(body->alive());
    EXPECT_FALSE(world->running());
    EXPECT_EQ(world->addBody(eng::newRect(scene.get(), 0, 0, 10, 10)), nullptr);
}

TEST_F(Physics, TheWorldEndsWithItsScene) {
    auto crate = eng::newRect(scene.get(), 100, 50, 30, 30);
    auto body = world->addBody(crate);
    world->start();
    size_t listeners = eng::engine().sched.liveFrameListeners();
    std::weak_ptr<eng::PhysicsWorld> weak = world;
    world.reset();  // the scene keeps it alive
    d.frames(5);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->steps(), 5);
    scene->removeSelf();
    EXPECT_FALSE(body->alive());
    EXPECT_TRUE(weak.expired());
    d.frames(1);
    EXPECT_EQ(eng::engine().sched.liveFrameListeners(), listeners - 1);
}

TEST_F(Physics, BodiesWithoutAPictureOrSizeAreRefused) {
    EXPECT_EQ(world->addBody(nullptr), nullptr);
    auto flat = eng::newRect(scene.get(), 10, 10, 0, 10);
    EXPECT_EQ(world->addBody(flat), nullptr);
    auto gone = eng::newRect(scene.get(), 10, 10, 10, 10);
    gone->removeSelf();
    EXPECT_EQ(world->addBody(gone), nullptr);
    EXPECT_EQ(world->bodies(), 0u);
    // A given size stands in for the picture's.
    EXPECT_NE(world->addBody(flat, {.width = 30, .height = 30}), nullptr);
}

TEST_F(Physics, BodiesTurnTheirPictures) {
    auto floor = eng::newRect(scene.get(), 240, 300, 480, 20);
    world->addBody(floor, {.type = eng::BodyType::Static});
    // A plank landing on one corner tips over.
    auto plank = eng::newRect(scene.get(), 240, 200, 90, 20);
    plank->rotation = 30;
    auto body = world->addBody(plank);
    EXPECT_NEAR(body->rotation(), 30, 1e-4);
    world->start();
    d.frames(240);
    EXPECT_NEAR(std::remainder(plank->rotation, 180.0), 0, 1);
    EXPECT_DOUBLE_EQ(plank->rotation, body->rotation());
}

}  // namespace
