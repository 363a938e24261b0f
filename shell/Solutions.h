#pragma once
// The solution of each question: a short automation script (assets/solutions/qNN.txt) that plays it
// from the moment the question is shown, in scene coordinates, so it solves the mirrored question
// too. The answer sheet's demonstrations play them, and so do the tests.
#include <optional>
#include <string>

namespace bw {

// The script that solves question n (1 to 50); nothing when there is no such file.
std::optional<std::string> solutionScript(int n);
// Its name as error messages give it: "solutions/q07.txt".
std::string solutionName(int n);

}  // namespace bw
