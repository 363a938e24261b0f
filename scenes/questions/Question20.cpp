// Break the glass open: a glass box falls and bounces about the screen; hit it five times. Each hit
// knocks it rightwards and down and cracks it further; the fifth breaks it and gives a life. A touch
// beside the box costs a life.
#include <vector>

#include "audio/SoundManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "scenes/questions/Question.h"
#include "shell/Layout.h"
#include "shell/Random.h"
#include "toolkit/Hud.h"

namespace bw {
namespace {

struct Crack {
    double dx, dy, rotation;
};
constexpr Crack kCracks[4] = {{-12, 0, 0}, {12, 0, 108}, {0, 20, -213}, {0, -20, -90}};

eng::GroupPtr question20() {
    auto q = Question::create(20, {"Break the glass open!", 390, 10}, Stray::Ignored);
    double cx = WIDTH / 2, cy = HEIGHT / 2;

    // The world is the scene's: it ends with the scene, the answer and the last life.
    auto world = eng::PhysicsWorld::create();
    world->bindTo(*q->g());
    q->onStop([world] { world->stop(); });
    world->start();

    double screenW = layout().maxVisibleX - layout().minVisibleX, screenH = layout().maxVisibleY - layout().minVisibleY;
    struct Wall {
        double x, y, w, h;
    } walls[] = {{cx, layout().maxVisibleY - 30, screenW, 20},
                 {cx, layout().minVisibleY - 14, screenW, 20},
                 {layout().minVisibleX - 14, cy, 20, screenH},
                 {layout().maxVisibleX + 14, cy, 20, screenH}};
    for (const Wall& w : walls) {
        auto r = eng::newRect(q->g(), w.x, w.y, w.w, w.h);
        r->isVisible = false;
        r->name = "wall";
        world->addBody(r, {.type = eng::BodyType::Static});
    }

    auto catchArea = q->catchArea();
    auto box = eng::newImage(q->g(), "GlassBox_box.png", 88, 76, cx, cy);
    auto body = world->addBody(box, {.type = eng::BodyType::Dynamic,
                                     .material = {.bounce = 0.8, .friction = 1, .density = 0.5}});
    std::vector<std::shared_ptr<eng::Image>> cracks;
    for (int i = 0; i < 4; ++i) {
        auto c = eng::newImage(q->g(), "GlassBox_crack.png", 40, 40, cx + kCracks[i].dx, cy + kCracks[i].dy);
        c->isVisible = false;
        cracks.push_back(c);
    }

    // The cracks follow the box; their offsets do not turn with it.
    auto follow = q->onFrame([b = box, cracks] {
        for (size_t i = 0; i < cracks.size(); ++i) {
            cracks[i]->x = b->x + kCracks[i].dx;
            cracks[i]->y = b->y + kCracks[i].dy;
            cracks[i]->rotation = b->rotation + kCracks[i].rotation;
        }
    });

    auto hits = std::make_shared<int>(0);
    q->onTap(box, [q, world, body, hits, cracks, b = box, catchArea, follow]() mutable {
        body->applyLinearImpulse(randomInt(15, 25), randomInt(15, 25));
        ++*hits;
        soundmanager.playSound("metal");
        if (*hits <= 4) {
            cracks[static_cast<size_t>(*hits - 1)]->isVisible = true;
            return;
        }
        // The fifth hit breaks the glass.
        follow.cancel();
        world->stop();
        catchArea->clearTouch();
        b->clearTouch();
        auto flash = eng::newCircle(q->g(), b->x, b->y, 20);
        flash->fill = {1, 1, 1, 1};
        insertBelowHud(*q->g(), flash);
        eng::tweenTo(flash, {.xScale = 5.0, .yScale = 5.0, .alpha = 0.0, .time = 200,
                             .onComplete = [flash] { flash->removeSelf(); }});
        addLife(1);
        q->right("punch");
    });
    // The catch area's touch costs a life; with the last one the frame stops the cracks and the world.
    return q->finish();
}

BW_QUESTION(20, question20);

}  // namespace
}  // namespace bw
