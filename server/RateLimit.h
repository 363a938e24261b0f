#pragma once
// Token buckets by key (a token's hash, an address): each key may spend `burst` requests at once and
// earns `perSecond` back. The table is bounded: past `maxKeys` the buckets that are full again (idle
// long enough to be as good as new) are dropped first, then the oldest, so a flood of new keys costs
// memory once and never grows it. It never sleeps or blocks a request: it answers at once.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace srv {

class RateLimit {
public:
    RateLimit(double perSecond, double burst, std::size_t maxKeys = 100000);
    // True when `key` may go on now (and spends one); otherwise false with the whole seconds to wait.
    bool take(const std::string& key, int& retryAfter);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    void prune(std::chrono::steady_clock::time_point now);
    double perSecond_, burst_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace srv
