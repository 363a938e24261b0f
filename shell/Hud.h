#pragma once
// Moved to toolkit/Hud.h; this forwarder lasts until the includes are rewritten (the renames script removes it).
#include "toolkit/Hud.h"
