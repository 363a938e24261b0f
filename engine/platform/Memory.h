#pragma once
// How much memory the game has used: the automation report states the peak.

namespace eng {

// The most memory the process has held at once so far, in megabytes (0 where the system does not say).
double peakMemoryMB();

}  // namespace eng
