#pragma once
// The one rule of a run's time, for every place that shows or keeps it (the HUD's clock, the result
// card, the menu's best time, the medal, the store's best time, the splits chart, the state): a run's
// time is the milliseconds the run clock ran (the sum of its splits, to the frame), and it is shown as
// whole seconds or as tenths, both cut down from those milliseconds, never rounded up. So a run of
// 99 970 ms is 99 seconds on the card and 99.9 s on the chart, never 100. A delta is the difference of
// the two tenths it compares, so the figures shown subtract as the player reads them. Nothing here
// reads or keeps anything.
#include <cmath>
#include <string>

namespace bw {

// Frame times add up in floating point (sixty frames of 1000/60 ms may make 999.9999...): a
// microsecond's slack keeps a whole second whole.
inline constexpr double kRunTimeSlackMs = 1e-3;

inline long long wholeSecondsOf(double ms) { return static_cast<long long>(std::floor((ms + kRunTimeSlackMs) / 1000)); }
inline long long tenthsOf(double ms) { return static_cast<long long>(std::floor((ms + kRunTimeSlackMs) / 100)); }

// "99.5 s".
inline std::string tenthsText(double ms) {
    const long long t = tenthsOf(ms);
    return std::to_string(t / 10) + "." + std::to_string(t % 10) + " s";
}
// The delta of `ms` against `bestMs` in tenths of a second (negative: faster).
inline long long deltaTenths(double ms, double bestMs) { return tenthsOf(ms) - tenthsOf(bestMs); }
// "-1.2", "+0.8", "0.0".
inline std::string deltaText(long long tenths) {
    const long long a = tenths < 0 ? -tenths : tenths;
    return std::string(tenths < 0 ? "-" : tenths > 0 ? "+" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

}  // namespace bw
