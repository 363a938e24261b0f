// See RateLimit.h.
#include "server/RateLimit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace srv {

// Meters requests with one token bucket per key, refilled lazily: take() works out what a key has
// earned from the time since its last call, so no timer is needed. take() holds the mutex
// throughout, and prune() relies on that when a new key meets a full table. The constructor raises
// the burst to at least 1, because a bucket capped below one token could never pay for a request.
RateLimit::RateLimit(double perSecond, double burst, std::size_t maxKeys)
    : perSecond_(perSecond), burst_(std::max(1.0, burst)), maxKeys_(std::max<std::size_t>(1, maxKeys)) {}

bool RateLimit::take(const std::string& key, int& retryAfter) {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(key);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxKeys_) prune(now);
        it = buckets_.emplace(key, Bucket{burst_, now}).first;
    }
    Bucket& b = it->second;
    double earned = std::chrono::duration<double>(now - b.at).count() * perSecond_;
    b.tokens = std::min(burst_, b.tokens + earned);
    b.at = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return true;
    }
    // At 0.5 tokens a second with 0.2 left, (1 - 0.2) / 0.5 = 1.6 rounds up to 2 seconds. A rate
    // of zero never refills, so it gets a fixed wait instead of a division by zero.
    retryAfter = perSecond_ > 0 ? std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_))) : 3600;
    return false;
}

void RateLimit::prune(std::chrono::steady_clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        double tokens = it->second.tokens + std::chrono::duration<double>(now - it->second.at).count() * perSecond_;
        it = tokens >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    if (buckets_.size() < maxKeys_) return;
    // The oldest tenth at once, so that a flood of new keys sorts the table once in many requests.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> ages;
    ages.reserve(buckets_.size());
    for (auto& [key, b] : buckets_) ages.emplace_back(b.at, key);
    std::size_t drop = std::max<std::size_t>(1, ages.size() / 10);
    std::nth_element(ages.begin(), ages.begin() + (drop - 1), ages.end());
    for (std::size_t i = 0; i < drop; ++i) buckets_.erase(ages[i].second);
}

}  // namespace srv
