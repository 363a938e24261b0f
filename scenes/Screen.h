#pragma once
// The frame of a screen that is not a question: the scene's group with the backdrop in it, the centre of
// the content area and, last, the HUD. The HUD lives in whichever scene is shown, so a scene that did not
// take it would leave it in the scene going away, to be destroyed with it for good: a screen hands back
// its group only through done(), which takes the HUD above everything the screen put in.
#include "engine/display/Group.h"

namespace bw {

class Screen {
public:
    Screen();
    eng::Group* group() const { return scene_.get(); }
    const double cx, cy;  // the centre of the content area
    // Takes the HUD and gives the scene's group, to be returned by the scene function.
    eng::GroupPtr done();

private:
    eng::GroupPtr scene_;
};

}  // namespace bw
