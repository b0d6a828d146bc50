// --send KEY: a key for the Tikko that runs on a lap file, from another program.
#pragma once

// Exit status of --send when no Tikko runs on the lap file.
constexpr int SendNoTikko = 6;

// The key word of a name that --send takes: split, start, stop, reset, exit, info, hist
// (the key bar's labels), or a key name of the scripts; 0 for none.
unsigned short SendKeyWord(const char* name);
// Sends the key to the Tikko of the lap file and waits for it to take it. The exit status:
// 0 taken, SendNoTikko when none runs there, 1 when it could not be delivered (a message
// on standard error says why).
int SendKey(const char* lapFile, unsigned short word);
