# The engine's, the game's and the top's sources, for the desktop build and the web build (cmake/web.cmake)
# alike. The game is the shell, the screens and what they use; the top (app/) is start-up and automation.
file(GLOB_RECURSE BW_ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
set(BW_GAME_FOLDERS shell store audio run toolkit scenes services)
list(TRANSFORM BW_GAME_FOLDERS APPEND /*.cpp OUTPUT_VARIABLE BW_GAME_GLOBS)
file(GLOB_RECURSE BW_GAME_SOURCES CONFIGURE_DEPENDS ${BW_GAME_GLOBS})
file(GLOB_RECURSE BW_APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
