// Every picture and sound that the game's code names is produced by the build, from our own sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {
// Files the game writes or downloads at run time rather than ships (image.png is the promotion's
// picture on the maker's server).
const std::set<std::string> kRuntimeFiles = {"needhelp.jpg", "gamecomplete.jpg", "NorvanePromoImage.png", "image.png"};
// Pictures built at one size from a source outside assets/art: the window's icon.
const std::map<std::string, std::string> kOneSizeFiles = {{"icon.png", "assets/icon/brainwarp3.svg"}};

std::set<std::string> namesInCode(const std::regex& pattern) {
    std::set<std::string> names;
    for (const char* dir : {"app", "scenes", "services", "toolkit", "audio", "engine"}) {
        fs::path root = fs::path(BW_SOURCE_DIR) / dir;
        if (!fs::exists(root)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root)) {
            auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream f(entry.path());
            std::string code((std::istreambuf_iterator<char>(f)), {});
            for (std::sregex_iterator it(code.begin(), code.end(), pattern), end; it != end; ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}
}  // namespace

TEST(Assets, EveryPictureTheCodeNamesIsBuiltAtEveryScale) {
    auto names = namesInCode(std::regex("\"([A-Za-z0-9_\\-]+\\.(png|jpg))\""));
    ASSERT_FALSE(names.empty());
    std::vector<std::string> missing;
    for (const auto& n : names) {
        if (kRuntimeFiles.count(n)) continue;
        if (auto one = kOneSizeFiles.find(n); one != kOneSizeFiles.end()) {
            if (!fs::exists(fs::path(BW_ASSET_DIR) / n)) missing.push_back(n);
            if (!fs::exists(fs::path(BW_SOURCE_DIR) / one->second)) missing.push_back(one->second);
            continue;
        }
        auto dot = n.rfind('.');
        for (std::string suffix : {"", "@2x", "@4x"}) {
            std::string file = n.substr(0, dot) + suffix + n.substr(dot);
            if (!fs::exists(fs::path(BW_ASSET_DIR) / file)) missing.push_back(file);
        }
        // ...and from a source of ours.
        if (!fs::exists(fs::path(BW_SOURCE_DIR) / "assets/art" / (n.substr(0, dot) + ".svg")))
            missing.push_back("assets/art/" + n.substr(0, dot) + ".svg");
    }
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string s;
        for (auto& m : missing) s += m + "\n";
        return s;
    }();
}

TEST(Assets, EverySoundTheCodeNamesIsBuilt) {
    auto names = namesInCode(std::regex("\"(Sounds/[A-Za-z0-9_\\-]+\\.(wav|mp3))\""));
    ASSERT_GE(names.size(), 10u);
    for (const auto& n : names) EXPECT_TRUE(fs::exists(fs::path(BW_ASSET_DIR) / n)) << n;
}

TEST(Assets, TheFontIsInTheBuild) {
    EXPECT_TRUE(fs::exists(fs::path(BW_ASSET_DIR) / "fonts/Comfortaa-Bold.ttf"));
}
