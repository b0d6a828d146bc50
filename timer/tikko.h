// The stopwatch: watch state and the operations of module tikko.
#pragma once
#include <string>
#include "machine/clock.h"
#include "machine/version.h"
#include "win/kitwin.h"

// The module lives in namespace tikko: short names such as `beep` and `laps` would
// otherwise meet the symbols of the libraries the program links (ncurses has a beep()).
namespace tikko {

// The title on the top line and in the About window's caption.
constexpr const char* Title = " Tikko " TIKKO_VERSION;

// Both windows over the main screen: the screen beneath saved, a shadow, a border two
// pixels wide and the caption in the 10 x 11 font.
constexpr unsigned short PopUpStyle = WIN_SAVEUNDER | WIN_SHADOW | 2;

// Which window is open over the main screen.
enum WinState : unsigned char { NO_WINDOW = 0, ABOUT_WINDOW = 1, HISTORY_WINDOW = 2 };

// Watch state.
extern struct time t0, t1, t2, t3, lap, lap2, now;
extern int laps;   // wider than the palmtop's 16 bits: a long lap file must not wrap it
extern unsigned char running, neg_lap, beep;
extern WinState win;
extern KITWIN* pWin;

// Laps and lap file.
extern std::string filnam;
extern char lplist[7][12];
extern char rlist[7][12];

// History window.
extern int hlin, hcur;

extern const char* const KeyLabels[10];
extern const char* const KeyLabels2[10];

void StartWatch();
void StopWatch();
void ResetWatch();
void PrintTime(int x, int y, const struct time* t_from, const struct time* t_to);
void PrintDeltaTime(int x, int y, const struct time* delta, const struct time* t_from,
                    const struct time* t_to);
void SplitWatch();
void ReadWatch();
void InitWatch();
void DLine(short x0, short y0, short x1, short y1);
void DisplayAbout();
void ShowHistory();
void PrintHistory(short offset);
// A history row for lap k into t (HistoryRowLen bytes): it fits the window for every lap
// number up to 99,999,999.
constexpr int HistoryRowLen = 60;
void HistoryRowText(char* t, int k, const char* lapTime, const char* totalTime);
// The history window's key table: every key ends here while the window is open.
void HistoryKey(unsigned short key);

}  // namespace tikko
