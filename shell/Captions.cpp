/*
 * Parses a script once, in the constructor, into two parallel tables with one entry per script
 * line, so lookups by zero-based line number need no more parsing. A "#:" line starts a caption
 * that holds until the next one.
 */
#include "shell/Captions.h"

#include <cctype>
#include <sstream>

namespace bw {

namespace {
std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}
}  // namespace

Captions::Captions(const std::string& script) {
    std::istringstream in(script);
    int current = -1;
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = trimmed(raw);
        std::string command;
        if (line.rfind("#:", 0) == 0) {
            std::string rest = line.substr(2);
            Caption c;
            c.line = static_cast<int>(ofLine_.size());
            // Only the whole word right after the colon counts: "#:fast Go" sets fast and keeps
            // "Go", while "#:faster" is all words.
            if (rest.rfind("fast", 0) == 0 && (rest.size() == 4 || std::isspace(static_cast<unsigned char>(rest[4])))) {
                c.fast = true;
                rest = rest.substr(4);
            }
            c.words = trimmed(rest);
            current = static_cast<int>(captions_.size());
            captions_.push_back(std::move(c));
        } else if (!line.empty() && line[0] != '#') {
            command = line.substr(0, line.find_first_of(" \t"));
        }
        // Blank and comment lines are pushed too, or the indices would drift from the script's
        // lines; -1 marks lines before the first caption.
        ofLine_.push_back(current);
        commands_.push_back(std::move(command));
    }
}

const Caption* Captions::at(int line) const {
    if (line < 0 || line >= static_cast<int>(ofLine_.size()) || ofLine_[line] < 0) return nullptr;
    return &captions_[ofLine_[line]];
}

std::string_view Captions::command(int line) const {
    if (line < 0 || line >= static_cast<int>(commands_.size())) return {};
    return commands_[line];
}

std::string captionWords(const Caption& c, int n) {
    std::string s = c.words;
    // The search resumes past the inserted number: with n = 12, "{n} of {n}" gives "12 of 12".
    for (size_t at = s.find("{n}"); at != std::string::npos; at = s.find("{n}", at)) {
        const std::string number = std::to_string(n);
        s.replace(at, 3, number);
        at += number.size();
    }
    return s;
}

}  // namespace bw
