#pragma once
// What kind of device the game runs on, for the few choices above the engine that differ by it (the
// folder the maker's server keeps a platform's promotion in). Never a reason for game code to behave
// differently: the engine's services already do what the device needs.
namespace eng {

// True in a page (the web build): the browser is the device.
constexpr bool runsInPage() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

}  // namespace eng
