#pragma once
// The stores the service's tests run on, by name: each gives a fresh, empty store's --db address for a
// test (and can reach the same store again, for a restart). A backend that cannot run here (its server
// is not installed) gives "" and its tests are skipped with the reason.
#include <string>
#include <vector>

namespace srvtest {

struct TestBackend {
    std::string name;
    // A fresh store's address for the test named `test`, under the folder `dir`; "" with `why` when the
    // backend cannot run here.
    std::string (*freshStore)(const std::string& test, const std::string& dir, std::string& why);
};

const std::vector<TestBackend>& testBackends();
std::vector<std::string> testBackendNames();
const TestBackend& testBackend(const std::string& name);

}  // namespace srvtest
