// Where the main screen's values stand: the top left corner of each field's first cell.
#pragma once

namespace tikko {

struct ScreenPos {
    short x, y;
};

// Value fields, font 0x100C.
constexpr ScreenPos LapNumberPos = {110, 36};
constexpr ScreenPos LastTotalPos = {230, 36};   // "TT after last lap"
constexpr ScreenPos TotalTimePos = {430, 36};
constexpr ScreenPos CurrentLapPos = {30, 75};
constexpr ScreenPos LastLapPos = {230, 75};
constexpr ScreenPos CountDownPos = {430, 75};
constexpr ScreenPos FileLabelPos = {130, 140};
// Under the label, font 0x0A0B, light on dark: laps are waiting unsaved.
constexpr ScreenPos UnsavedSignPos = {130, 158};
constexpr const char* UnsavedSign = " Laps not saved ";

// Recent-lap list, font 0x0A0B: row r at ListRowY(r), r = 0 for the newest lap.
constexpr short ListNumberX = 330;
constexpr short ListLapX = 370;
constexpr short ListTotalX = 500;
constexpr short ListRowY(int r) {
    return (short)(115 + 12 * r);
}

}  // namespace tikko
