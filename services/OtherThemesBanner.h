#pragma once
// The other-editions banner: the edition tiles in one small row under a call to collect them all.
// The caller inserts and places the group; its origin is the middle of the row.
#include "engine/display/Group.h"

namespace bw {

class OtherThemesBanner {
public:
    eng::GroupPtr create() const;
};

extern OtherThemesBanner otherthemesbanner;

}  // namespace bw
