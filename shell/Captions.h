#pragma once
// The captions of a question's solution (assets/solutions/qNN.txt), for a demonstration to show: a
// comment line `#: words` gives the words shown while the lines below it play, up to the next such
// line; `#:fast words` says the question needs the speed its lines are written at, so a
// demonstration plays them at that speed and says so. `{n}` in the words stands for the number of the
// press or shake under way since the caption began ("Shake {n} of 3").
// It only reads the script's text: what a line means is the script runner's (app/Script.h).
#include <string>
#include <string_view>
#include <vector>

namespace bw {

struct Caption {
    std::string words;
    bool fast = false;
    int line = 0;  // the index (from 0) of its `#:` line
};

class Captions {
public:
    explicit Captions(const std::string& script);
    // The caption that line `line` (from 0) plays under; nullptr before the first.
    const Caption* at(int line) const;
    // The command word of line `line` ("tapon", "wait"; "" for a comment, a blank line or past the end).
    std::string_view command(int line) const;
    const std::vector<Caption>& all() const { return captions_; }

private:
    std::vector<Caption> captions_;
    std::vector<int> ofLine_;  // for each line, its caption's index in captions_, -1 for none
    std::vector<std::string> commands_;
};

// The words with `{n}` replaced by n.
std::string captionWords(const Caption& c, int n);

}  // namespace bw
