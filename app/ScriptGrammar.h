#pragma once
// The form of an automation script's lines: the kinds of argument a command takes, each with its
// bounds, a command's forms as the command table writes them (app/Script.cpp), and reading one line
// against them into checked values. The runner reads a whole script this way before it plays a line,
// so a typo, a missing argument or a number past its bound is a message naming the line and what was
// expected, and nothing has run.
// It only reads text: it never looks at the screen or the game (an edge of the screen and a thing on
// it are looked up when the command runs).
#include <string>
#include <vector>

#include "app/Selector.h"

namespace bw::script {

// A line that is not what its command takes: the message says what was expected.
struct Mistake {
    std::string what;
};

// Every number a script gives has a bound: past it the line is a mistake, never a cast that overflows
// (a wait of 1e12 ms is a typo, not thirty years of frames).
constexpr double kMaxTimeMs = 3600000;     // one hour of game time in one command
constexpr double kMaxCoordinate = 100000;  // content units, far beyond any screen's margins
constexpr double kMaxWhole = 1000000000;

struct Arg {
    enum class Kind {
        Word,      // a word of the command itself: `goldstamps`, or one of `question|lives|time`
        Time,      // milliseconds, 0 to kMaxTimeMs
        Position,  // a coordinate, or a visible edge (left, right, top, bottom) with +N or -N
        Shift,     // a distance along an axis (no edge)
        Number,    // a number from lo to hi
        Whole,     // a whole number from lo to hi
        OneOf,     // one of the words of `shown`: `screen|scene`
        Name,      // one word, any
        Letter,    // one character
        Thing,     // a thing on the screen with its filters (app/Selector.h), with [N] when withIndex
        Rest,      // the rest of the line, comment taken off
        RawRest,   // the rest of the line as written, `#` and all
    };
    Kind kind = Kind::Word;
    std::string shown;  // as the usage line shows it: "MS", "X", "goldstamps", "normal|upside-down|face-down"
    std::string what;   // as a message names a bad value: "time", "x"
    double lo = 0, hi = 0;  // a number's bounds (a Thing's: those of its index)
    bool optional = false;  // may be left out at the end of the line (a Rest: may be empty)
    double byDefault = 0;   // the value when left out
    bool withIndex = false;
};

// The arguments as the command table writes them.
Arg word(const char* words);
Arg time(const char* shown = "MS");
Arg position(const char* shown, const char* what);
Arg shift(const char* shown, const char* what);
Arg number(const char* shown, const char* what, double lo, double hi);
Arg whole(const char* shown, const char* what, double lo, double hi);
Arg oneOf(const char* words);
Arg name(const char* shown);
Arg letter(const char* shown);
Arg thing(bool withIndex);
Arg rest(const char* shown, bool mayBeEmpty);
Arg rawRest(const char* shown);
Arg optional(Arg a, double byDefault);

// One form of a command: its names (`tap|down|move|up`, all taking the same arguments) and arguments.
struct Form {
    std::string names;
    std::vector<Arg> args;
};
std::vector<std::string> namesOf(const Form& f);
// "tap|down|move|up X Y", "tapon|tapany THING [N] [FILTERS]", "solve [MS]".
std::string usage(const Form& f);

struct Position {
    enum class Edge { None, Left, Right, Top, Bottom } edge = Edge::None;
    double offset = 0;  // from the edge, or the coordinate itself
};

// One argument as read from the line.
struct Value {
    std::string text;   // the word as written (a Word's or OneOf's word, a Name, a Letter, a Rest)
    double number = 0;  // a Time, Shift, Number or Whole; the index of a Thing (1 when not given)
    Position position;
    Selector thing;
};

struct Line {
    std::string command;  // the command word as written: "down" of `tap|down|move|up`
    size_t form = 0;      // which of the forms it was read against
    std::vector<Value> values;  // one for each argument of the form
};

// The line without its comment. `#` starts a comment, except inside a quoted text and where it opens
// a #name (a `#` right before a letter, after the command word).
std::string withoutComment(const std::string& raw);
// The first word of the line without its comment; empty for a blank line or a comment.
std::string commandWord(const std::string& raw);
// Reads the line (as written) against the forms of its command word (all named by it): the first form
// whose leading word or thing the line has, else the one that leads with neither. Throws Mistake.
Line read(const std::vector<const Form*>& forms, const std::string& raw);

// A number of a script: the whole word, finite, from lo to hi; `what` names it in the message.
double parseNumber(const std::string& s, const std::string& what, double lo, double hi);

}  // namespace bw::script
