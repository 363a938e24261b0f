#pragma once
// The SDL types that engine headers name, declared without SDL's headers: the game includes the engine
// and never needs SDL. Only the engine's own .cpp files include <SDL.h>.
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct _SDL_Sensor;
typedef struct _SDL_Sensor SDL_Sensor;
union SDL_Event;
struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;
