// --record: every key and click read, and the time before it, written as a replayable
// script.
#pragma once

// Opens FILE, making it if need be, but leaves what it holds; exits with code 2 when it
// cannot be opened. The program does this before the screen opens.
void RecordCreate(const char* file);
// Empties the record and writes the clock line: after the lap file has been read, so that
// no record can cost a lap.
void RecordBegin();
// Called for every key that GetKey hands out.
void RecordKey(unsigned short word);
// Ends the record. A write that failed at any time is reported here, after the screen has
// gone ("tikko: cannot write FILE: REASON"), and noted for the exit status; false then.
bool RecordClose();
// Called for every click the kit takes (LCD pixel), whether or not it gives a key.
void RecordClick(int x, int y);
