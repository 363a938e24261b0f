#pragma once
// Moved to toolkit/Stage.h; this forwarder lasts until the includes are rewritten (the renames script removes it).
#include "toolkit/Stage.h"
