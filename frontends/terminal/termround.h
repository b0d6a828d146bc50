// The round of queries at start: the query text goes out, and the front end's one wait
// reads the answers with the keys, until the last answer or the round's deadline. The
// program runs on meanwhile: a key typed during the round is taken, in order with the
// others, when it is read; only the first frame waits for the round's end, since the
// answers choose the view. Answers that come later still count (the front end reads them
// as they come).
#pragma once

#include "frontends/terminal/termreader.h"
#include "frontends/terminal/termwriter.h"

// Sends the queries at `nowUs` and returns the round's deadline.
long long TermRoundBegin(TermReader* reader, TermWriter* writer, long long nowUs);
// Whether the round that has `deadlineUs` is over at `nowUs`: the last answer came, or the
// deadline passed.
bool TermRoundOver(const TermReader& reader, long long deadlineUs, long long nowUs);
