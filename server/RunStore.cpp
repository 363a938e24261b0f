// What both backends share: the status names, and openStore choosing the backend by the address's
// prefix among those registered (server/RunStore.h).
#include "server/RunStore.h"

#include <mutex>
#include <utility>

namespace srv {

// Maps run states to their stored words and opens a store through a table that Backend
// constructors fill. openStore() tries the prefixes in the order they registered, and the first
// match wins. If none matches, the error lists the known prefixes.
const char* statusName(RunStatus s) {
    switch (s) {
    case RunStatus::Pending: return "pending";
    case RunStatus::Verified: return "verified";
    case RunStatus::Refused: return "refused";
    }
    return "pending";
}

namespace {
// A function-local static is built on first use, so the list exists when a Backend constructor in
// another file runs, whatever order static objects are initialised in.
std::vector<std::pair<std::string, StoreOpener>>& backends() {
    static std::vector<std::pair<std::string, StoreOpener>> list;
    return list;
}
}  // namespace

Backend::Backend(const char* prefix, StoreOpener open) { backends().emplace_back(prefix, open); }

std::vector<std::string> backendPrefixes() {
    std::vector<std::string> names;
    for (auto& [prefix, open] : backends())
        names.push_back(prefix);
    return names;
}

std::unique_ptr<RunStore> openStore(const std::string& url) {
    for (auto& [prefix, open] : backends())
        if (url.compare(0, prefix.size(), prefix) == 0) {
            auto store = open(url);
            store->migrate();
            return store;
        }
    std::string known;
    for (auto& name : backendPrefixes())
        known += (known.empty() ? "" : ", ") + name + "...";
    throw StoreError("--db " + url + ": not a store this build opens (it opens " + known + ")");
}

}  // namespace srv
