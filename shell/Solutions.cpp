/*
 * Finds a question's script under the asset folder and reads it whole; a number outside 1 to 99 or
 * a file that won't open gives nothing.
 */
#include "shell/Solutions.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/Api.h"

namespace bw {

std::string solutionName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "solutions/q%02d.txt", n);
    return name;
}

std::optional<std::string> solutionScript(int n) {
    if (n < 1 || n > 99) return std::nullopt;
    std::ifstream f(eng::engine().config().assetDir + "/" + solutionName(n));
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace bw
