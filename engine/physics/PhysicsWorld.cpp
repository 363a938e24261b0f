/*
 * Runs a Box2D world and copies its results onto display objects. addBody turns an object's
 * position, rotation and size into a body with one fixture, converting content units to metres and
 * degrees to radians; step() advances the world and converts back. start() hooks step() to the
 * scheduler's frames, pause() only makes that hook idle, and stop() is final. The world owns the
 * Box2D memory, while the game may hold PhysicsBody handles for longer, so stop() empties their
 * pointers and each body method checks for that first.
 */
#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/display/Geometry.h"
#include "engine/display/Group.h"
#include "engine/platform/Errors.h"

namespace eng {

namespace {
// Each call of step() advances the simulation by this much however long the frame took, so the
// motion depends on the number of steps and not on measured time.
constexpr float kStep = 1.0f / 60.0f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr double kRadToDeg = 180.0 / kPi;
}  // namespace

// ---- bodies ----

bool PhysicsBody::alive() const { return body_ != nullptr; }

// The impulse is passed on unscaled, unlike velocities, which are converted from content units.
// The last argument wakes a sleeping body, which would otherwise ignore the impulse.
void PhysicsBody::applyLinearImpulse(double ix, double iy) {
    if (body_) body_->ApplyLinearImpulseToCenter(b2Vec2(static_cast<float>(ix), static_cast<float>(iy)), true);
}

void PhysicsBody::setLinearVelocity(double vx, double vy) {
    if (!body_) return;
    // At 30 units per metre, a velocity of 60 units a second becomes 2 m/s.
    double s = world_->settings_.unitsPerMetre;
    body_->SetLinearVelocity(b2Vec2(static_cast<float>(vx / s), static_cast<float>(vy / s)));
    // Box2D itself wakes a body only for a velocity other than zero; this wakes it for zero as
    // well.
    body_->SetAwake(true);
}

double PhysicsBody::velocityX() const { return body_ ? body_->GetLinearVelocity().x * world_->unitsPerMetre() : 0; }
double PhysicsBody::velocityY() const { return body_ ? body_->GetLinearVelocity().y * world_->unitsPerMetre() : 0; }
double PhysicsBody::mass() const { return body_ ? body_->GetMass() : 0; }
double PhysicsBody::x() const { return body_ ? body_->GetPosition().x * world_->unitsPerMetre() : 0; }
double PhysicsBody::y() const { return body_ ? body_->GetPosition().y * world_->unitsPerMetre() : 0; }
double PhysicsBody::rotation() const { return body_ ? body_->GetAngle() * kRadToDeg : 0; }

// ---- world ----

PhysicsWorld::PhysicsWorld(PhysicsSettings s) : settings_(s) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative values;
    // later conversions divide by this scale.
    if (!(settings_.unitsPerMetre > 0)) {
        eng::logLinef("physics: units per metre must be above 0 (got %g); using %g", settings_.unitsPerMetre,
                      PhysicsSettings::kUnitsPerMetre);
        settings_.unitsPerMetre = PhysicsSettings::kUnitsPerMetre;
    }
    world_ = std::make_unique<b2World>(
        b2Vec2(static_cast<float>(settings_.gravityX), static_cast<float>(settings_.gravityY)));
}

std::shared_ptr<PhysicsWorld> PhysicsWorld::create(PhysicsSettings s) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<PhysicsWorld>(new PhysicsWorld(s));
}

PhysicsWorld::~PhysicsWorld() { stop(); }

void PhysicsWorld::bindTo(Group& scene) {
    // A scene that is already removed ends the world at once instead of getting a hook.
    if (scene.removed()) {
        stop();
        return;
    }
    // The hook keeps the world alive as long as the scene, and ends it with the scene.
    scene.onRemove([self = shared_from_this()] { self->stop(); });
}

void PhysicsWorld::start() {
    if (stopped_ || running_) return;
    running_ = true;
    // The listener outlives a pause, so starting again must not add a second one, which would step
    // the world twice a frame.
    if (!frame_.active()) {
        // The listener holds only a weak pointer, so the scheduler does not keep the world alive;
        // the locked one keeps it alive through the step.
        frame_ = engine().sched.onFrame([w = weak_from_this()] {
            auto self = w.lock();
            if (self && self->running_) self->step();
        });
    }
}

void PhysicsWorld::pause() { running_ = false; }

void PhysicsWorld::stop() {
    running_ = false;
    if (stopped_) return;
    stopped_ = true;
    frame_.cancel();
    // Handles the game still holds must lose their pointers before the world is freed, or their
    // next call would read released memory.
    for (auto& b : bodies_) {
        b->body_ = nullptr;
        b->world_ = nullptr;
    }
    bodies_.clear();
    world_.reset();  // frees every Box2D body and fixture
}

BodyPtr PhysicsWorld::addBody(const ObjectPtr& obj, const BodySpec& props) {
    if (stopped_) {
        eng::logLine("physics: cannot add a body to a world that has stopped");
        return nullptr;
    }
    if (!obj || obj->removed()) {
        eng::logLine("physics: a body needs a display object that is still shown");
        return nullptr;
    }
    double s = settings_.unitsPerMetre;
    // The absolute value keeps the size positive for a mirrored object: a width of 40 at xScale
    // -1.5 gives 60.
    double w = props.width > 0 ? props.width : obj->width() * std::fabs(obj->xScale);
    double h = props.height > 0 ? props.height : obj->height() * std::fabs(obj->yScale);
    if (!(w > 0) || !(h > 0)) {
        eng::logLinef("physics: body \"%s\" has no size (%g x %g); not added", obj->name.c_str(), w, h);
        return nullptr;
    }

    b2BodyDef def;
    def.type = props.type == BodyType::Static    ? b2_staticBody
               : props.type == BodyType::Kinematic ? b2_kinematicBody
                                                  : b2_dynamicBody;
    def.position.Set(static_cast<float>(obj->x / s), static_cast<float>(obj->y / s));
    def.angle = static_cast<float>(obj->rotation / kRadToDeg);
    b2Body* body = world_->CreateBody(&def);
    // Box2D makes none only while it steps, and nothing of the game runs inside a step.
    if (!BW_CHECK(body != nullptr, "Box2D made no body for \"", obj->name, "\"")) return nullptr;

    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef fix;
    if (props.shape == BodyShape::Circle) {
        // The larger side sets the radius: 60 x 40 at 30 units per metre gives 60 / 2 / 30 = 1 m.
        circle.m_radius = static_cast<float>(std::max(w, h) / 2 / s);
        fix.shape = &circle;
    } else {
        // SetAsBox takes half sizes: 60 x 30 at 30 units per metre becomes 1 by 0.5 m.
        box.SetAsBox(static_cast<float>(w / 2 / s), static_cast<float>(h / 2 / s));
        fix.shape = &box;
    }
    fix.density = static_cast<float>(props.material.density);
    fix.friction = static_cast<float>(props.material.friction);
    fix.restitution = static_cast<float>(props.material.bounce);
    // Box2D copies the shape into the fixture, so the local shapes may go out of scope. A dynamic
    // body's mass follows from the shape's area and the density.
    body->CreateFixture(&fix);

    auto b = std::make_shared<PhysicsBody>();
    b->world_ = this;
    b->body_ = body;
    b->object_ = obj;
    bodies_.push_back(b);
    return b;
}

// When the display object is gone its body stays in the simulation and can still be hit; it just
// has nothing left to move.
void PhysicsWorld::place(PhysicsBody& b) {
    auto obj = b.object_.lock();
    if (!obj || obj->removed()) return;
    const b2Vec2& p = b.body_->GetPosition();
    obj->x = p.x * settings_.unitsPerMetre;
    obj->y = p.y * settings_.unitsPerMetre;
    obj->rotation = b.body_->GetAngle() * kRadToDeg;
}

// Checks stopped_ but not running_, so a direct call advances a paused world by one step.
void PhysicsWorld::step() {
    if (stopped_) return;
    world_->Step(kStep, kVelocityIterations, kPositionIterations);
    ++steps_;
    // Static bodies are not moved by the simulation, so their display objects keep whatever
    // position the game gives them.
    for (auto& b : bodies_)
        if (b->body_->GetType() != b2_staticBody) place(*b);
}

}  // namespace eng
