#pragma once
// A record of the pictures each scene shows, for packing the web build scene by scene (tools/web-build
// plays the recorded runs with it and tools/web-pack reads it). Off unless the environment names a
// file in BW_PICTURE_LOG: then, after every frame, each picture in the display tree (shown or hidden:
// the page may decode a hidden one) not yet noted for its scene is appended as "SCENE<TAB>FILE", with
// "<TAB>hidden" after it while it is not drawn (a line without it follows once it is).
// A picture inside a scene's group belongs to that scene; one outside every scene (the HUD before a
// scene takes it, an overlay, a pop) to "*" (any scene may show it) and to the scene on show. It
// never changes the game.
namespace bw {

// Starts the record when BW_PICTURE_LOG is set (the scene switcher calls it as it attaches).
void startPictureLog();

}  // namespace bw
