// The terminal screen needs a UTF-8 locale: whether the environment gives one, and if
// not, a message that says why.
#pragma once

// Sets LC_CTYPE from the environment; true when it is UTF-8.
bool TermUtf8Locale();
// On standard error: the locale asked for is not installed, or it is not UTF-8.
void TermSayWhyNoUtf8();
