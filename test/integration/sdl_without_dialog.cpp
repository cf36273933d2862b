// Stands in for an SDL2 that loads but has no message box (a build without
// video, or one too old), under the name the library looks for.

extern "C" int SDL_Init(unsigned) { return -1; }
