#include "app/ScriptGrammar.h"

#include <cctype>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace bw::script {

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(const std::string& s, size_t from) {
    size_t b = from, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The words of `words` ("a|b|c").
std::vector<std::string> alternatives(const std::string& words) {
    std::vector<std::string> out;
    std::istringstream in(words);
    for (std::string w; std::getline(in, w, '|');) out.push_back(w);
    return out;
}

bool among(std::string_view words, std::string_view w) {
    for (size_t from = 0;;) {
        const size_t bar = words.find('|', from);
        if (words.substr(from, bar == std::string_view::npos ? bar : bar - from) == w) return true;
        if (bar == std::string_view::npos) return false;
        from = bar + 1;
    }
}

// The words of a line as the arguments ask for them; a double-quoted text is one word, quotes kept.
// Words are read only as far as they are asked for, so a rest of the line is never split (a `type`
// may hold a lone quote).
class Cursor {
public:
    Cursor(const std::string& line, size_t from) : s_(line), p_(from) {}
    bool more() {
        fill(1);
        return i_ < words_.size();
    }
    const std::string& peek() { return words_[i_]; }  // after more()
    std::string take() { return words_[i_++]; }         // after more()
    size_t left() {
        fill(std::numeric_limits<size_t>::max());
        return words_.size() - i_;
    }
    // Every word left, and where the next one is among them (a thing reads as far as its filters go).
    const std::vector<std::string>& all(size_t& next) {
        left();
        next = i_;
        return words_;
    }
    void seek(size_t next) { i_ = next; }
    // Where the rest of the line begins: the next word not yet taken.
    size_t restAt() const { return i_ < starts_.size() ? starts_[i_] : p_; }

private:
    void fill(size_t n) {
        while (words_.size() - i_ < n) {
            while (p_ < s_.size() && blank(s_[p_])) ++p_;
            if (p_ >= s_.size()) return;
            size_t start = p_;
            if (s_[p_] == '"') {
                size_t close = s_.find('"', p_ + 1);
                if (close == std::string::npos) throw Mistake{"a quoted text is not closed"};
                p_ = close + 1;
            } else {
                while (p_ < s_.size() && !blank(s_[p_])) ++p_;
            }
            starts_.push_back(start);
            words_.push_back(s_.substr(start, p_ - start));
        }
    }
    const std::string& s_;
    size_t p_;
    size_t i_ = 0;
    std::vector<std::string> words_;
    std::vector<size_t> starts_;
};

double wholeNumber(const std::string& s, const std::string& what, double lo, double hi) {
    double v = parseNumber(s, what, lo, hi);
    if (v != std::floor(v)) throw Mistake{what + " '" + s + "' is not a whole number"};
    return v;
}

Position parsePosition(const std::string& s, const std::string& what) {
    static const std::pair<const char*, Position::Edge> edges[] = {{"left", Position::Edge::Left},
                                                                   {"right", Position::Edge::Right},
                                                                   {"top", Position::Edge::Top},
                                                                   {"bottom", Position::Edge::Bottom}};
    for (const auto& [name, edge] : edges) {
        const std::string e = name;
        if (s.rfind(e, 0) != 0) continue;
        if (s.size() == e.size()) return {edge, 0};
        char sign = s[e.size()];
        if (sign != '+' && sign != '-') break;
        double d = parseNumber(s.substr(e.size() + 1), what, -kMaxCoordinate, kMaxCoordinate);
        return {edge, sign == '+' ? d : -d};
    }
    return {Position::Edge::None, parseNumber(s, what, -kMaxCoordinate, kMaxCoordinate)};
}

// "'a' or 'b'", "'a', 'b' or 'c'".
std::string quotedChoice(const std::string& words) {
    auto w = alternatives(words);
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) out += (i == 0 ? "" : i + 1 == w.size() ? " or " : ", ") + ("'" + w[i] + "'");
    return out;
}

// A thing with its index and filters, from the next word on; `need` words must stay for what follows.
void readThing(Cursor& c, const Arg& a, size_t need, Value& v) {
    size_t i = 0;
    const auto& t = c.all(i);
    try {
        if (i >= t.size() || !looksLikeSelector(t[i]))
            throw std::invalid_argument("a picture file, a \"text\" or a #name is missing");
        std::vector<std::string> name{t[i]};
        size_t j = 0;
        v.thing = readSelector(name, j);
        ++i;
        v.number = 1;
        if (a.withIndex && i < t.size() && !t[i].empty() &&
            (std::isdigit(static_cast<unsigned char>(t[i][0])) || t[i][0] == '-') && t.size() - (i + 1) >= need) {
            v.number = wholeNumber(t[i], a.what, a.lo, a.hi);
            ++i;
        }
        readFilters(v.thing, t, i);
    } catch (const std::invalid_argument& e) {
        throw Mistake{e.what()};
    }
    c.seek(i);
}

Arg make(Arg::Kind kind, const char* shown, const char* what = "", double lo = 0, double hi = 0) {
    Arg a;
    a.kind = kind;
    a.shown = shown;
    a.what = what;
    a.lo = lo;
    a.hi = hi;
    return a;
}

bool leadsWith(const Form& f, const std::string& first) {
    if (f.args.empty()) return false;
    const Arg& a = f.args.front();
    return (a.kind == Arg::Kind::Word && among(a.shown, first)) || (a.kind == Arg::Kind::Thing && looksLikeSelector(first));
}

bool leadsWithNeither(const Form& f) {
    return f.args.empty() || (f.args.front().kind != Arg::Kind::Word && f.args.front().kind != Arg::Kind::Thing);
}

std::string usages(const std::vector<const Form*>& forms) {
    std::string out;
    for (const Form* f : forms) out += (out.empty() ? "" : " | ") + usage(*f);
    return "usage: " + out;
}

// The values of `raw` as the form `f` (of `forms`) reads them. A line of the wrong shape gets the usage
// of its form when a leading word or thing chose it, else of every form of the command.
std::vector<Value> readArgs(const std::vector<const Form*>& forms, const Form& f, bool byLead, const std::string& command,
                            const std::string& line, const std::string& raw, Cursor& c) {
    auto wrongShape = [&](const std::string& more = "") {
        return Mistake{(byLead ? "usage: " + usage(f) : usages(forms)) + more};
    };
    std::vector<Value> values;
    std::string said = command;  // the command and its words so far, as a message names them
    for (size_t k = 0; k < f.args.size(); ++k) {
        const Arg& a = f.args[k];
        Value v;
        if (a.kind == Arg::Kind::Rest || a.kind == Arg::Kind::RawRest) {
            // The line without its comment is the start of the line as written: one offset serves both.
            v.text = trimmed(a.kind == Arg::Kind::RawRest ? raw : line, c.restAt());
            if (v.text.empty() && !a.optional) throw wrongShape();
            values.push_back(v);
            return values;  // a rest is the last argument
        }
        size_t need = 0;
        for (size_t m = k + 1; m < f.args.size(); ++m) need += f.args[m].optional ? 0 : 1;
        if (!c.more() || (a.optional && c.left() <= need)) {
            if (!a.optional) throw wrongShape();
            v.number = a.byDefault;
            values.push_back(v);
            continue;
        }
        if (a.kind == Arg::Kind::Thing) {
            readThing(c, a, need, v);
            values.push_back(v);
            continue;
        }
        v.text = c.take();
        switch (a.kind) {
            case Arg::Kind::Word:
                if (!among(a.shown, v.text)) throw wrongShape();
                said += " " + v.text;
                break;
            case Arg::Kind::OneOf:
                if (!among(a.shown, v.text)) throw Mistake{said + " takes " + quotedChoice(a.shown) + ", not '" + v.text + "'"};
                break;
            case Arg::Kind::Time:
            case Arg::Kind::Shift:
            case Arg::Kind::Number: v.number = parseNumber(v.text, a.what, a.lo, a.hi); break;
            case Arg::Kind::Whole: v.number = wholeNumber(v.text, a.what, a.lo, a.hi); break;
            case Arg::Kind::Position: v.position = parsePosition(v.text, a.what); break;
            case Arg::Kind::Letter:
                if (v.text.size() != 1) throw Mistake{said + " needs one character, not '" + v.text + "'"};
                break;
            default: break;  // a Name is any word
        }
        values.push_back(v);
    }
    if (c.more()) {
        if (!f.args.empty() && f.args.back().kind == Arg::Kind::Thing)
            throw wrongShape("; '" + c.peek() + "' is not a filter");
        throw wrongShape();
    }
    return values;
}

}  // namespace

Arg word(const char* words) { return make(Arg::Kind::Word, words); }
Arg time(const char* shown) { return make(Arg::Kind::Time, shown, "time", 0, kMaxTimeMs); }
Arg position(const char* shown, const char* what) {
    return make(Arg::Kind::Position, shown, what, -kMaxCoordinate, kMaxCoordinate);
}
Arg shift(const char* shown, const char* what) { return make(Arg::Kind::Shift, shown, what, -kMaxCoordinate, kMaxCoordinate); }
Arg number(const char* shown, const char* what, double lo, double hi) { return make(Arg::Kind::Number, shown, what, lo, hi); }
Arg whole(const char* shown, const char* what, double lo, double hi) { return make(Arg::Kind::Whole, shown, what, lo, hi); }
Arg oneOf(const char* words) { return make(Arg::Kind::OneOf, words); }
Arg name(const char* shown) { return make(Arg::Kind::Name, shown); }
Arg letter(const char* shown) { return make(Arg::Kind::Letter, shown); }
Arg thing(bool withIndex) {
    Arg a = make(Arg::Kind::Thing, "THING", "index", -kMaxWhole, kMaxWhole);  // the bounds of its [N]
    a.withIndex = withIndex;
    return a;
}
Arg rest(const char* shown, bool mayBeEmpty) {
    Arg a = make(Arg::Kind::Rest, shown);
    a.optional = mayBeEmpty;
    return a;
}
Arg rawRest(const char* shown) {
    Arg a = make(Arg::Kind::RawRest, shown);
    a.optional = true;
    return a;
}
Arg optional(Arg a, double byDefault) {
    a.optional = true;
    a.byDefault = byDefault;
    return a;
}

std::vector<std::string> namesOf(const Form& f) { return alternatives(f.names); }

std::string usage(const Form& f) {
    std::string out = f.names;
    for (const Arg& a : f.args) {
        std::string shown = a.kind == Arg::Kind::Thing ? (a.withIndex ? "THING [N] [FILTERS]" : "THING [FILTERS]") : a.shown;
        const bool bracketed = a.optional && a.kind != Arg::Kind::Rest && a.kind != Arg::Kind::RawRest;
        out += " " + (bracketed ? "[" + shown + "]" : shown);
    }
    return out;
}

double parseNumber(const std::string& s, const std::string& what, double lo, double hi) {
    double v = 0;
    try {
        size_t used = 0;
        v = std::stod(s, &used);
        if (used != s.size() || !std::isfinite(v)) throw std::invalid_argument(s);
    } catch (const std::out_of_range&) {
        throw Mistake{what + " '" + s + "' is out of range"};
    } catch (...) {
        throw Mistake{"bad " + what + " '" + s + "'"};
    }
    if (v < lo || v > hi) {
        std::ostringstream range;
        range << std::setprecision(12) << lo << " to " << hi;
        throw Mistake{what + " '" + s + "' is out of range (" + range.str() + ")"};
    }
    return v;
}

std::string withoutComment(const std::string& raw) {
    bool quoted = false;
    size_t first = raw.find_first_not_of(" \t");
    for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] == '"') quoted = !quoted;
        if (raw[k] != '#' || quoted) continue;
        bool opensName = k > first && blank(raw[k - 1]) && k + 1 < raw.size() &&
                         std::isalpha(static_cast<unsigned char>(raw[k + 1]));
        if (!opensName) return raw.substr(0, k);
    }
    return raw;
}

namespace {
std::string firstWord(const std::string& line) {
    size_t b = 0;
    while (b < line.size() && blank(line[b])) ++b;
    size_t e = b;
    while (e < line.size() && !blank(line[e])) ++e;
    return line.substr(b, e - b);
}
}  // namespace

std::string commandWord(const std::string& raw) { return firstWord(withoutComment(raw)); }

Line read(const std::vector<const Form*>& forms, const std::string& raw) {
    const std::string line = withoutComment(raw);
    Line out;
    out.command = firstWord(line);
    Cursor c(line, line.find(out.command) + out.command.size());
    std::string first = forms.size() > 1 && c.more() ? c.peek() : "";
    // A form that leads with its own word or a thing is chosen by it, and its usage is the message; a
    // form that leads with neither takes the rest, and the message gives every form of the command.
    size_t chosen = forms.size();
    for (size_t k = 0; k < forms.size() && chosen == forms.size(); ++k)
        if (forms.size() == 1 || leadsWith(*forms[k], first)) chosen = k;
    bool byLead = chosen < forms.size() && forms.size() > 1;
    for (size_t k = 0; k < forms.size() && chosen == forms.size(); ++k)
        if (leadsWithNeither(*forms[k])) chosen = k;
    if (chosen == forms.size()) throw Mistake{usages(forms)};
    out.form = chosen;
    out.values = readArgs(forms, *forms[chosen], byLead, out.command, line, raw, c);
    return out;
}

}  // namespace bw::script
