# The engine's and the game's sources, for the desktop build and the web build (cmake/web.cmake) alike.
file(GLOB_RECURSE BW_ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
file(GLOB_RECURSE BW_GAME_SOURCES CONFIGURE_DEPENDS app/*.cpp shell/*.cpp store/*.cpp audio/*.cpp run/*.cpp toolkit/*.cpp
     scenes/*.cpp services/*.cpp)
