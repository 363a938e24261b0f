/*
 * Turns the command line into a ProgramOptions and prints the help from the same table, so a new
 * row is both read and listed. readOptions matches each argument to a row, fetches its value if
 * the row takes one, and calls the row's take function, which checks the value and stores it. A
 * bad value is thrown as a std::string, which readOptions catches and hands back as its error
 * text. The default screen size is settled last, because it depends on whether any option made the
 * run headless.
 */
#include "app/Options.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bw {

namespace {

using O = ProgramOptions;
// Being non-null, this text keeps a row in the browser's list even though the option does nothing
// there.
constexpr const char* kNoMeaning = "accepted, and without meaning in a browser";
// Fills the take column of rows whose game text is nullptr; readOptions passes over those rows, so
// it never calls this.
void nothing(O&, const std::string&) {}

// Reads the whole of v as an unsigned decimal or throws a message naming the option. "12a" is
// refused because the parse stops at the 'a'.
unsigned long long wholeNumber(const std::string& option, const std::string& v) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(v.c_str(), &end, 10);
    // The sign needs its own test: strtoull accepts "-1" and wraps it round to a huge number.
    if (v.empty() || !end || *end || v[0] == '-' || v[0] == '+' || v[0] == ' ')
        throw std::string(option + " needs a whole number, not '" + v + "'");
    return n;
}

void takeScreen(O& o, const std::string& v) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The trailing %c catches leftovers: "960x640" fills three fields and passes, "960x640p" fills
    // four and is refused. Each side must lie in 16 to 16384.
    if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 ||
        w > 16384 || h > 16384)
        throw std::string("--screen needs WxH in pixels, like 960x640, not '" + v + "'");
    o.engine.screenW = w;
    o.engine.screenH = h;
    // Tells readOptions to leave this size alone when it fills in the default.
    o.screenGiven = true;
}

// The order is left, top, right, bottom, and zero is allowed. As in takeScreen, a last %c refuses
// trailing text by making the count five instead of four.
void takeInsets(O& o, const std::string& v) {
    int l = -1, t = -1, r = -1, b = -1;
    char extra = 0;
    if (std::sscanf(v.c_str(), "%d,%d,%d,%d%c", &l, &t, &r, &b, &extra) != 4 || l < 0 || t < 0 || r < 0 || b < 0 ||
        l > 16384 || t > 16384 || r > 16384 || b > 16384)
        throw std::string("--insets needs four whole numbers of pixels L,T,R,B, like 141,0,141,63, not '" + v + "'");
    o.engine.insets = {static_cast<double>(l), static_cast<double>(t), static_cast<double>(r), static_cast<double>(b)};
}

void takePlatform(O& o, const std::string& v) {
    if (v != "desktop" && v != "ios" && v != "android")
        throw std::string("--platform is desktop, ios or android, not '" + v + "'");
    // The app and the engine each keep their own platform name, so both are set together and
    // cannot disagree.
    o.app.platform = v;
    o.engine.platform = v;
}

// Without the option soundsBefore keeps its initial value; the match is exact, so "On" is refused.
void takeSoundsAnswer(O& o, const std::string& v) {
    if (v == "asked")
        o.app.soundsBefore = SoundsAskedBefore::Asked;
    else if (v == "on")
        o.app.soundsBefore = SoundsAskedBefore::On;
    else if (v == "off")
        o.app.soundsBefore = SoundsAskedBefore::Off;
    else
        throw std::string("--sounds is asked, on or off, not '" + v + "'");
}

// The description after its option, wrapped at 100 columns under itself.
void listOne(std::string& out, const Option& opt, const char* text) {
    std::string head = std::string(opt.name) + (*opt.argument ? std::string(" ") + opt.argument : "");
    // Two spaces, the head padded to 18 columns, and two more make 22, the width of the indent
    // below. "--screen WxH" has 12 characters and gets 6 spaces of padding; a head over 18 would
    // get none and push its text right.
    std::string line = "  " + head + std::string(head.size() < 18 ? 18 - head.size() : 0, ' ') + "  ";
    const std::string indent(22, ' ');
    bool first = true;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        // The 1 counts the joining space: at 95 columns a four-letter word still fits, a
        // five-letter one wraps. The first word never wraps, or the option's name would stand
        // alone on its line.
        if (!first && line.size() + 1 + w.size() > 100) {
            out += line + "\n";
            line = indent + w;
        } else {
            line += (first ? "" : " ") + w;
        }
        first = false;
    }
    out += line + "\n";
}

}  // namespace

const std::vector<Option>& programOptions() {
    // Built once, on the first call, and kept until exit, so pointers to its rows stay valid. The
    // lambdas must capture nothing, since take is a plain function pointer.
    static const std::vector<Option> table = {
        {"--headless", "", "", "no window and no audio device; virtual clock at 60 frames per second", kNoMeaning,
         [](O& o, const std::string&) { o.headless = true; }},
        {"--script", "FILE", "a file", "run the commands of FILE (implies --headless), then exit", "the commands to run",
         [](O& o, const std::string& v) {
             o.script = v;
             // This also makes the default screen 480x320 for a script run.
             o.headless = true;
         }},
        {"--frames", "N", "a number", "headless without a script: run N frames, then exit", nullptr,
         [](O& o, const std::string& v) {
             char* end = nullptr;
             long n = std::strtol(v.c_str(), &end, 10);
             // Negative counts are refused because -1 in the field means that no count was given;
             // 0 is a valid count.
             if (v.empty() || !end || *end || n < 0) throw std::string("--frames needs a whole number, not '" + v + "'");
             o.frames = n;
             o.headless = true;
         }},
        {"--shots", "DIR", "a directory", "where `shot` writes its PNG files (default: the current directory)",
         "where `shot` writes its PNG files (default: the current directory)",
         [](O& o, const std::string& v) { o.shots = v; }},
        {"--state", "FILE", "a file", "at exit, write the state of the game to FILE as JSON",
         "at the end, write the state of the game to FILE as JSON", [](O& o, const std::string& v) { o.stateFile = v; }},
        {"--data-dir", "DIR", "a directory", "the documents directory, where settings.db lives",
         "the browser's profile folder: two runs with the same DIR share saved games",
         [](O& o, const std::string& v) { o.engine.dataDir = v; }},
        {"--temp-dir", "DIR", "a directory",
         "the temporary directory (screenshots for sharing, the promotion picture)", kNoMeaning,
         [](O& o, const std::string& v) { o.engine.tempDir = v; }},
        {"--screen", "WxH", "WxH", "the screen in pixels (default 960x640 in a window, 480x320 headless)",
         "the screen in pixels (default 480x320)", takeScreen},
        {"--platform", "NAME", "desktop, ios or android",
         "desktop (default), ios or android: the platform the game believes it is on", "desktop (default), ios or android",
         takePlatform},
        {"--seed", "N", "a number", "seed the random source with N wherever the game would seed it from the clock",
         "seed the random source with N", [](O& o, const std::string& v) { o.app.seed = wholeNumber("--seed", v); }},
        {"--insets", "L,T,R,B", "L,T,R,B",
         "the screen's safe-area insets in pixels (a notch, rounded corners, a home indicator): the HUD and the edge "
         "controls keep inside them (default 0,0,0,0)",
         "the screen's safe-area insets in pixels (a notch, rounded corners, a home indicator), given to the page as "
         "the browser gives env(safe-area-inset-*)",
         takeInsets},
        {"--sounds", "ANSWER", "asked, on or off",
         "the sounds screen as the web page drew it before the game started: asked (shown, its buttons in place), or "
         "answered there, on or off (the game goes on to the menu with that answer)",
         nullptr, takeSoundsAnswer},
        {"--replay", "FILE", "a file",
         "play the replay FILE (docs/replays.md): in a window, watch it; with --headless, play it without one, then exit",
         "play the replay FILE in the page in place of a script, then end", [](O& o, const std::string& v) { o.replay = v; }},
        {"--record", "FILE", "a file",
         "at exit, write the replay of everything played since the launch to FILE (a window's session, a script's run)",
         "at the end, write the replay of the page's session to FILE", [](O& o, const std::string& v) { o.record = v; }},
        {"--real-time", "", "",
         "with --script: play it in a window on the device's clock, frame by frame as the display goes, as a player "
         "plays (and records it as a player's session)",
         nullptr, [](O& o, const std::string&) { o.realTime = true; }},
        {"--help", "", "", "this list, and the keys that play on the desktop", "this list",
         [](O& o, const std::string&) { o.help = true; }},
        {"--version", "", "", "the game's version", nullptr, [](O& o, const std::string&) { o.version = true; }},
        // tools/web-run's own.
        {"--site", "DIR", "a directory", nullptr, "the web build to run (default: build/web/site)", nothing},
        {"--touch", "", "", nullptr, "the page is a phone's touch screen: fingers are touch events, not the mouse", nothing},
        {"--ratio", "N", "a number", nullptr, "device pixels per CSS pixel (default 1): the viewport is the screen over N",
         nothing},
        {"--strict", "", "", nullptr,
         "fail (status 1) when the page logs an error, asks for anything off this machine, or scrolls, zooms, selects "
         "text or lets a context menu open",
         nothing},
        {"--kill-at-end", "", "", nullptr, "kill the browser the moment the script ends, without closing it", nothing},
        {"--link", "DOWN,UP,MS", "DOWN,UP,MS", nullptr,
         "the browser's network emulation: DOWN and UP in Mbit/s, MS the latency (a phone's slow 4G: 1.6,0.75,150); "
         "the page loads as on that link",
         nothing},
        {"--requests", "FILE", "a file", nullptr, "at the end, write the paths the page asked the server for, one a line",
         nothing},
    };
    return table;
}

std::string optionList(bool browser) {
    std::string out;
    // Rows come out in table order, and one whose text for the chosen side is nullptr is left out.
    for (const Option& o : programOptions())
        if (const char* text = browser ? o.browser : o.game) listOne(out, o, text);
    return out;
}

// The option lines come from the table, but the keys below them are written by hand and must
// follow the code that handles them.
std::string helpText() {
    return "Brainwarp 3: fifty trick questions against the clock.\n"
           "\n"
           "usage: brainwarp3 [options]\n" +
           optionList(false) +
           "\n"
           "Playing on the desktop: the mouse is your finger. Keys stand in for moving the device:\n"
           "  S        shake the device\n"
           "  U (hold) hold the device upside down\n"
           "  F (hold) turn the screen to face the floor\n"
           "  F11      full screen on and off\n";
}

// Options take effect from left to right, so a repeated one overrides its earlier value. On
// failure, out keeps what the options before the bad one stored.
bool readOptions(int argc, const char* const* argv, ProgramOptions& out, std::string& error) {
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            const Option* found = nullptr;
            // Only whole names match, so "--screen=960x640" is unknown, as is a row without game
            // text. "-h" is an alias known only here, not in the table.
            for (const Option& o : programOptions())
                if (o.game && (a == o.name || (a == "-h" && std::string(o.name) == "--help")))
                    found = &o;
            if (!found) throw std::string("unknown option " + a);
            std::string value;
            if (*found->argument) {
                if (i + 1 >= argc) throw std::string(a + " needs " + found->needs);
                // The next argument is taken whatever it looks like: "--script --headless" names a
                // file called "--headless". Advancing i keeps it from being read as an option too.
                value = argv[++i];
            }
            found->take(out, value);
            // Returning here also skips the default screen size below.
            if (out.help || out.version) return true;  // what comes after is not looked at
        }
    } catch (const std::string& msg) {
        error = msg;
        return false;
    }
    // Done after the loop because --headless, --script or --frames may come anywhere. "--frames
    // 10" alone gives 480x320, while "--screen 960x640 --headless" keeps 960x640.
    if (!out.screenGiven) {
        out.engine.screenW = out.headless ? 480 : 960;
        out.engine.screenH = out.headless ? 320 : 640;
    }
    return true;
}

}  // namespace bw
