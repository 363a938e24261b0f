// The floor for start-up: initialises the same SDL libraries as the game and presents one frame.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstring>

// The flag counts only as the first argument. Headless mode leaves out video and audio and draws
// in software to a surface in memory, so it needs no display or sound device.
int main(int argc, char** argv) {
    bool headless = argc > 1 && std::strcmp(argv[1], "--headless") == 0;
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER | (headless ? 0 : SDL_INIT_VIDEO | SDL_INIT_AUDIO));
    TTF_Init();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_Surface* target = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* r = nullptr;
    if (headless) {
        target = SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_ARGB8888);
        r = SDL_CreateSoftwareRenderer(target);
    } else {
        Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024);
        window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640, 0);
        r = SDL_CreateRenderer(window, -1, 0);
    }
    SDL_SetRenderDrawColor(r, 250, 220, 149, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    // The renderer goes before the surface or window it draws to, since it must not outlive its
    // target.
    SDL_DestroyRenderer(r);
    if (target) SDL_FreeSurface(target);
    if (window) SDL_DestroyWindow(window);
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return 0;
}
