// A peer for the benchmark: the least SDL2 program that shows a red 640x480 window at (100, 200)
// and ends on the close request.
#include <SDL.h>

static void paint(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 255, 0, 0));
  SDL_UpdateWindowSurface(window);
}

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("SDL2 peer", 100, 200, 640, 480, 0);
  if (window == NULL) return 1;
  paint(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT)
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) paint(window);
  SDL_Quit();
  return 0;
}
