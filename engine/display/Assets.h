#pragma once
// Where the built pictures, sounds and fonts are, which image variant the screen scale asks for, and
// which of them are still on their way.
//
// The web build brings its files in packages after the game has started, scene by scene (tools/web-pack):
// the platform names every package's files and the scenes it serves before any arrives, and tells each
// arrival. A file named in a package that has not arrived is pending: not there yet, but coming (the
// picture cache draws it as nothing and looks again; the scene switcher waits for a scene's packages).
// The desktop names no package: every file is there or missing, and every scene is ready. This module
// never fetches anything itself: it asks the platform through the requester.
#include <functional>
#include <string>
#include <vector>

namespace eng {

void setAssetDir(std::string dir);
const std::string& assetDir();
std::string assetPath(const std::string& relative);
bool fileExists(const std::string& path);

// name.png becomes name@2x.png when the scale factor k is 1.6 or more, name@4x.png from 3.2.
std::string variantName(const std::string& file, double k);

enum class FileState { Here, Pending, Missing };

// `path` as assetPath gives it (or as relative to the asset folder).
FileState fileState(const std::string& path);
// A package to come: the files it holds (relative to the asset folder) and the scenes it serves ("*":
// every scene no other package names).
void expectPackage(const std::string& package, const std::vector<std::string>& files,
                   const std::vector<std::string>& scenes);
void packageArrived(const std::string& package);
// Forgets every package and the requester (tests).
void clearPackages();
// Every package that serves `scene` has arrived. When not, those packages are asked for first.
bool sceneReady(const std::string& scene);
// Asks for the package that holds `path` (a pending file the game is about to need).
void wantFile(const std::string& path);
// Grows by one with each arrival: a cache that keeps pending entries looks again when it changes.
unsigned packageArrivals();
// The bytes of `scene`'s packages that have arrived and in all (the platform reports them; 0 of 0
// where it does not).
void packageProgress(const std::string& scene, double& arrived, double& total);
// The platform: how to ask for a package soon, and how far one has come (bytes arrived, bytes in all).
void setPackageRequester(std::function<void(const std::string& package)> request,
                         std::function<void(const std::string& package, double& arrived, double& total)> progress);

}  // namespace eng
