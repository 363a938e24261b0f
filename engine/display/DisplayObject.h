#pragma once
// The display tree: every visible thing is a shared-owned DisplayObject. A group owns its children.
// Removing an object detaches it and makes it inert (drawn nowhere, takes no touch); tweens, timers and
// listeners that still hold it do no harm.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/Geometry.h"

namespace eng {

class Group;
class DisplayObject;
using ObjectPtr = std::shared_ptr<DisplayObject>;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static Color rgb255(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
    static Color grey(float v, float a = 1) { return {v, v, v, a}; }
    bool operator==(const Color&) const = default;
};

enum class BlendMode { Normal, Screen, Add };

struct TouchEvent {
    enum Phase { Began, Moved, Ended, Cancelled };
    Phase phase = Began;
    double x = 0, y = 0;            // in the stage's own content coordinates (mirror and letterbox undone)
    double xStart = 0, yStart = 0;  // where this touch began, same coordinates
    int id = 0;
    DisplayObject* target = nullptr;  // valid only during the call
    bool began() const { return phase == Began; }
    bool moved() const { return phase == Moved; }
    bool ended() const { return phase == Ended || phase == Cancelled; }
};
// Returns true when the handler takes the touch (nothing below it sees the event).
using TouchHandler = std::function<bool(const TouchEvent&)>;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    enum class Kind { Group, Image, Text, Rect, Circle, Custom };

    explicit DisplayObject(Kind k) : kind_(k) { ++created_; }
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Transform and look. Position is where the anchor point sits in the parent's coordinates.
    double x = 0, y = 0;
    double xScale = 1, yScale = 1;
    double rotation = 0;  // degrees, clockwise on screen
    double alpha = 1;
    double anchorX = 0.5, anchorY = 0.5;
    bool isVisible = true;
    bool isHitTestable = false;  // touchable while fully transparent or invisible
    // Takes the touches that reach it beyond its left and right sides too, between its top and bottom
    // edges: a backdrop owns the whole width of a screen however wide, and a backdrop pulled up or
    // down still uncovers what lies above or below it.
    bool hitsFullWidth = false;
    Color tint{1, 1, 1, 1};      // multiplies the picture's colours
    BlendMode blendMode = BlendMode::Normal;
    std::string name;  // free label for debugging and tests
    unsigned userFlags = 0;  // bits the game keeps on an object (for example "a pop is running")

    Kind kind() const { return kind_; }
    // How many display objects were ever made (benchmarks tell frames that add objects from the others).
    static long createdCount() { return created_; }
    Group* parent() const { return parent_; }
    bool removed() const { return removed_; }

    virtual double width() const { return w_; }
    virtual double height() const { return h_; }
    // Only a picture or a shape has a size of its own to set. A group measures what it holds and a
    // text what it says: Group and Text have no setters, and a request that reaches one anyway (a
    // width or height tween) changes nothing and says so, once for the object.
    bool hasOwnSize() const { return kind_ != Kind::Group && kind_ != Kind::Text; }
    void setSize(double w, double h);
    void setWidth(double w) { setSize(w, height()); }
    void setHeight(double h) { setSize(width(), h); }
    void setPosition(double px, double py) {
        x = px;
        y = py;
    }
    void setScale(double s) { xScale = yScale = s; }
    void scaleBy(double sx, double sy) {
        xScale *= sx;
        yScale *= sy;
    }

    // Detaches the object from its parent and makes it (and its subtree) inert for good.
    void removeSelf();

    // Touch: the handler gets every phase of a touch that hits this object (or that it captured).
    void onTouch(TouchHandler h) { touch_ = std::move(h); }
    void clearTouch() { touch_ = nullptr; }
    bool hasTouch() const { return static_cast<bool>(touch_); }
    const TouchHandler& touchHandler() const { return touch_; }

    // Called once when the object is removed (directly or with an ancestor); on an object that is
    // removed already, at once.
    void onRemove(std::function<void()> f);

    // Transform from this object's drawing space (0..w, 0..h for leaves) to its parent's space.
    virtual Affine localTransform() const;
    // Transform from this object's drawing space to the stage's parent space (the player's content units).
    Affine worldTransform() const;
    // Converts a point in the stage's parent space into this object's drawing space.
    Point toLocal(double sx, double sy) const;

    // Bounds of the drawn content in this object's drawing space (used by groups and reports).
    virtual Bounds contentBounds() const;
    // Is the point (in drawing space) on this object?
    virtual bool containsLocal(double lx, double ly) const;

    // Effective opacity and visibility along the parent chain.
    double effectiveAlpha() const;
    bool shownOnStage() const;  // attached to the stage, visible along the chain

protected:
    friend class Group;
    virtual void markRemoved();

    Kind kind_;
    Group* parent_ = nullptr;
    bool removed_ = false;
    double w_ = 0, h_ = 0;
    bool sizeRefused_ = false;  // the refusal of a size was logged
    TouchHandler touch_;
    std::vector<std::function<void()>> removeHooks_;
    inline static long created_ = 0;
};

}  // namespace eng
