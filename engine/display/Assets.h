#pragma once
// Where the built pictures, sounds and fonts are, and which image variant the screen scale asks for.
#include <string>

namespace eng {

void setAssetDir(std::string dir);
const std::string& assetDir();
std::string assetPath(const std::string& relative);
bool fileExists(const std::string& path);

// name.png becomes name@2x.png when the scale factor k is 1.6 or more, name@4x.png from 3.2.
std::string variantName(const std::string& file, double k);

}  // namespace eng
