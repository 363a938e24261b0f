#pragma once
// A group draws its children in order (later above earlier) and owns them.
#include <optional>

#include "engine/display/DisplayObject.h"

namespace eng {

class Group : public DisplayObject {
public:
    Group() : DisplayObject(Kind::Group) {}
    ~Group() override;

    // Inserts at the top (or at index), taking the object out of any group it was in.
    void insert(const ObjectPtr& obj);
    void insert(size_t index, const ObjectPtr& obj);
    // Takes the child out without making it inert (it can be inserted elsewhere).
    void detach(DisplayObject* obj);
    void toFront(DisplayObject* obj);
    void toBack(DisplayObject* obj);

    size_t numChildren() const { return children_.size(); }
    const ObjectPtr& child(size_t i) const { return children_[i]; }
    const std::vector<ObjectPtr>& children() const { return children_; }
    int indexOf(const DisplayObject* obj) const;

    // When true, the group's anchor applies to the bounds of its contents, so x and y place e.g. the
    // centre of what it holds. Otherwise the group's origin is its own (0, 0).
    bool anchorChildren = false;

    // When set, the children are drawn, touched and measured only inside this rectangle of the group's
    // own space (a scroll view's window onto its content). Unset, nothing is clipped.
    std::optional<Bounds> clip;

    double width() const override { return contentBounds().width() * 1.0; }
    double height() const override { return contentBounds().height() * 1.0; }
    // No size of its own (see DisplayObject::hasOwnSize).
    void setSize(double, double) = delete;
    void setWidth(double) = delete;
    void setHeight(double) = delete;

    Affine localTransform() const override;
    Bounds contentBounds() const override;
    bool containsLocal(double, double) const override { return false; }

protected:
    void markRemoved() override;

private:
    std::vector<ObjectPtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

// `obj` at (x, y), inserted into `parent` when there is one: how every widget's create() and the new...()
// calls put what they made on screen.
template <class T>
std::shared_ptr<T> placed(Group* parent, std::shared_ptr<T> obj, double x, double y) {
    obj->x = x;
    obj->y = y;
    if (parent) parent->insert(obj);
    return obj;
}

}  // namespace eng
