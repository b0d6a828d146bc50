// --record: every key and click read, and the time before it, written as a replayable
// script.
#pragma once

// Opens FILE and writes the clock line; exits with code 2 when it cannot be created.
void RecordOpen(const char* file);
// Called for every key that GetKey hands out.
void RecordKey(unsigned short word);
// Called for every click the kit takes (LCD pixel), whether or not it gives a key.
void RecordClick(int x, int y);
