#include "engine/platform/Memory.h"

#include <sys/resource.h>

namespace eng {

double peakMemoryMB() {
    struct rusage ru {};
    if (getrusage(RUSAGE_SELF, &ru) != 0) return 0;
    return ru.ru_maxrss / 1024.0;  // kilobytes on Linux
}

}  // namespace eng
