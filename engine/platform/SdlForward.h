#pragma once
// The SDL types that engine headers name, declared without SDL's headers: the game includes the engine
// and never needs SDL. Only the engine's own .cpp files include <SDL.h> (tests/sdl_headers_test.sh
// holds every engine header to it). A header may name these in declarations, as pointers and
// references, and as the element of a std::vector member (a vector of a type declared only is allowed),
// never hold one by value: where it keeps a rectangle or a colour, it keeps its own.
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Color;
struct SDL_Vertex;
struct _SDL_Sensor;
typedef struct _SDL_Sensor SDL_Sensor;
union SDL_Event;
struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;
