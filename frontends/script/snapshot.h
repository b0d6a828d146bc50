// Pictures of the screen memory: PNG or PBM (P4), 640 x 200, ink black.
#pragma once
#include <string>

// True when the name ends in .png or .pbm (either case), the formats SnapScreen writes.
bool SnapFormatKnown(const char* path);
// The format follows the name's ending (.png or .pbm). Writes only a regular file (made
// when missing); false, with the reason in *why, when it cannot be written.
bool SnapScreen(const char* path, std::string* why = nullptr);
