// The round of queries at start, run on the terminal: the query text out, then the
// answers read until the last one or the deadline. What the answers say is in the
// reader's answers by then; answers that come later still count (the front end reads
// them as they come).
#pragma once
#include <functional>
#include <vector>

#include "frontends/terminal/termreader.h"
#include "frontends/terminal/termwriter.h"

// The queries go out through `writer`. Keys typed meanwhile are handed to `typed` as they
// come; a signal ends the round. True when the round ended on the last answer, false on
// its deadline or a signal.
bool TermQueryRound(TermReader* reader, TermWriter* writer,
                    const std::function<void(const std::vector<TermToken>&)>& typed);
