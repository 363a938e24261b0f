// bw_synth: writes every sound of the game as a 44100 Hz 16-bit PCM WAV file,
// and measures the written files.
//
//   bw_synth OUT_DIR [MUSIC_WAV]          write the sounds into OUT_DIR; the
//                                         music goes to MUSIC_WAV if given
//   bw_synth --check OUT_DIR [MUSIC_WAV]  check the written files
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "sounds.hpp"
#include "wav.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage =
    "usage: bw_synth OUT_DIR [MUSIC_WAV]\n"
    "       bw_synth --check OUT_DIR [MUSIC_WAV]\n"
    "Writes (or, with --check, measures) the game's sounds in OUT_DIR; the\n"
    "background music goes to MUSIC_WAV when given.\n";

// Both modes find their files through here, so the check looks exactly where a write with the same
// arguments put them. An empty music path means the argument was not given, and the music then
// lands in dir like the other sounds.
fs::path path_of(const synth::SoundInfo& info, const fs::path& dir, const fs::path& music) {
    if (info.file == synth::kMusicFile && !music.empty()) return music;
    return dir / fs::path(std::string(info.file));
}

int write_all(const fs::path& dir, const fs::path& music) {
    fs::create_directories(dir);
    // A bare name such as music.wav has an empty parent path, which leaves no directory to create.
    if (!music.empty() && music.has_parent_path()) fs::create_directories(music.parent_path());
    for (const synth::SoundInfo& info : synth::all_sounds()) {
        const fs::path path = path_of(info, dir, music);
        synth::write_wav(path, info.render());
        std::cout << "wrote " << path.string() << '\n';
    }
    return 0;
}

int check_all(const fs::path& dir, const fs::path& music) {
    bool ok = true;
    for (const synth::SoundInfo& info : synth::all_sounds()) {
        const fs::path path = path_of(info, dir, music);
        try {
            // check_sound stands on the left of && so that it still runs and reports after an
            // earlier sound has failed.
            ok = synth::check_sound(info, synth::read_wav(path), std::cout) && ok;
        } catch (const std::exception& e) {
            std::cout << info.file << ":\n  FAIL " << e.what() << '\n';
            ok = false;
        }
    }
    std::cout << (ok ? "all sounds pass\n" : "some sounds FAIL\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool check = false;
    if (!args.empty() && args[0] == "--check") {
        check = true;
        args.erase(args.begin());
    }
    // By now --check has been removed, leaving one or two paths. Refusing a leading dash means
    // "bw_synth out --check" prints the usage instead of writing the music to a file called
    // --check. The empty test must come first because args[0] is read after it.
    if (args.empty() || args.size() > 2 || args[0].starts_with("-") || (args.size() == 2 && args[1].starts_with("-"))) {
        std::cerr << kUsage;
        return 2;
    }
    const fs::path dir = args[0];
    const fs::path music = args.size() == 2 ? fs::path(args[1]) : fs::path();
    // Exit status 1 covers both a failed check and an exception caught here; 2 is kept for wrong
    // usage.
    try {
        return check ? check_all(dir, music) : write_all(dir, music);
    } catch (const std::exception& e) {
        std::cerr << "bw_synth: " << e.what() << '\n';
        return 1;
    }
}
