// Whether the X server still answers, asked without waiting longer than a bound: the calls
// that close the window (SDL's, Xlib's) wait for the server's reply as long as it takes,
// and a server that reads nothing (stopped, hung) never sends one.
#pragma once
#include <SDL.h>

// True when the server of a window on SDL's X11 driver answered within ms milliseconds;
// true without asking on any other driver.
bool XServerAnswers(SDL_Window* window, int ms);
