#pragma once
// A small Box2D world bound to display objects. Content coordinates map straight onto the world's
// metres through one scale (y grows downwards in both), so gravity pulls towards the bottom of the
// screen. The world steps in fixed 1/60 s steps from a frame listener of its own, and after each step
// every body puts its display object where the body now is (position and rotation).
//
// A world belongs to one scene: bind it with `bindTo(sceneGroup)` and it ends when that group is
// removed. `stop()` ends it earlier (a solved question, the last life): no further step, every body
// becomes inert, the display objects stay where they were last placed.
#include <memory>
#include <vector>

#include "engine/anim/Scheduler.h"
#include "engine/display/DisplayObject.h"

class b2World;
class b2Body;

namespace eng {

class Group;

struct PhysicsSettings {
    static constexpr double kGravity = 9.8;        // m/s², downwards
    static constexpr double kUnitsPerMetre = 30;   // content units per metre
    double gravityX = 0, gravityY = kGravity;
    double unitsPerMetre = kUnitsPerMetre;
};

// The material of a body's fixture; bounce is Box2D's restitution.
struct Material {
    double bounce = 0.2;
    double friction = 0.3;
    double density = 1;
};

enum class BodyType { Static, Dynamic, Kinematic };

enum class BodyShape { Box, Circle };

struct BodySpec {
    BodyType type = BodyType::Dynamic;
    Material material{};
    BodyShape shape = BodyShape::Box;
    // Size of the shape in content units; 0 takes the display object's drawn size (width x height
    // times its scale; for a circle, half the larger side as radius).
    double width = 0, height = 0;
};

class PhysicsWorld;

// A body in a world, bound to one display object. Every call is harmless once the world has ended.
class PhysicsBody {
public:
    bool alive() const;
    // An impulse in Box2D units (kg·m/s) at the body's centre of mass; x rightwards, y downwards.
    void applyLinearImpulse(double ix, double iy);
    // Velocity in content units per second.
    void setLinearVelocity(double vx, double vy);
    double velocityX() const;
    double velocityY() const;
    double mass() const;  // kg
    // The body's centre in content units and its rotation in degrees (clockwise on screen).
    double x() const;
    double y() const;
    double rotation() const;
    const std::weak_ptr<DisplayObject>& object() const { return object_; }

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    b2Body* body_ = nullptr;
    std::weak_ptr<DisplayObject> object_;
};
using BodyPtr = std::shared_ptr<PhysicsBody>;

class PhysicsWorld : public std::enable_shared_from_this<PhysicsWorld> {
public:
    static std::shared_ptr<PhysicsWorld> create(PhysicsSettings s = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Ends the world when `scene` is removed (and keeps it alive until then).
    void bindTo(Group& scene);

    // Starts stepping (again, after a pause). Does nothing once the world has stopped.
    void start();
    // Holds the simulation where it is; start() carries on from there.
    void pause();
    // Ends the world for good: no further step, every body inert, Box2D's memory released.
    void stop();

    bool running() const { return running_; }
    bool stopped() const { return stopped_; }
    long steps() const { return steps_; }

    // Makes `obj` a body at its current position and rotation. Returns nullptr (with a message) for
    // a missing object, a shape without size, or a world that has stopped.
    BodyPtr addBody(const ObjectPtr& obj, const BodySpec& props = {});

    // One fixed step of 1/60 s, then every body moves its display object. The frame listener calls it.
    void step();

    double unitsPerMetre() const { return settings_.unitsPerMetre; }
    size_t bodies() const { return bodies_.size(); }

private:
    friend class PhysicsBody;
    explicit PhysicsWorld(PhysicsSettings s);
    void place(PhysicsBody& b);

    PhysicsSettings settings_;
    std::unique_ptr<b2World> world_;
    std::vector<BodyPtr> bodies_;
    FrameHandle frame_;
    bool running_ = false;
    bool stopped_ = false;
    long steps_ = 0;
};
using WorldPtr = std::shared_ptr<PhysicsWorld>;

}  // namespace eng
