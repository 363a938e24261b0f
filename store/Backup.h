#pragma once
// Moved to run/Backup.h; this forwarder lasts until the includes are rewritten (the renames script removes it).
#include "run/Backup.h"
