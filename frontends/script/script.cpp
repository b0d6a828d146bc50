// The script language of the headless front end: clock, wait, key, click and snap.
#include "frontends/script/script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontends/script/snapshot.h"
#include "machine/keynames.h"
#include "machine/screen.h"

namespace {

// Longest wait we take, in hundredths: a year, far beyond any useful run, and small
// enough that the clock arithmetic cannot overflow.
constexpr long long MaxWaitHund = 366LL * 24 * 3600 * 100;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits a line into words, dropping a comment and a CR left by a DOS line end.
std::vector<std::string> SplitWords(std::string line) {
    // A # starts a comment even in the middle of a word, so no key or file name can contain one. A
    // CR after a comment goes with it.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) i++;
        size_t begin = i;
        while (i < line.size() && !IsBlank(line[i])) i++;
        if (i > begin) words.push_back(line.substr(begin, i - begin));
    }
    return words;
}

// Reads exactly `n` digits at s[at]; -1 when they are not all digits.
int Digits(const std::string& s, size_t at, size_t n) {
    // A string that is too short gives -1 too, so callers may ask for digits before they have
    // checked the length.
    if (at + n > s.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + n; i++) {
        if (!IsDigit(s[i])) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

bool LeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `m` must be 1 to 12, since it indexes the table; ParseClock checks the month first.
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Checks in three stages, each with its own message: the shape of the two words, the ranges, and
// whether the local time zone has that time. `out` is changed only when all of them pass.
bool ParseClock(const std::string& date, const std::string& tod, Script* out,
                std::string* why) {
    int y = Digits(date, 0, 4), mo = Digits(date, 5, 2), d = Digits(date, 8, 2);
    // The size is compared first, so that the separators are looked up only in a string that has
    // them.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || y < 0 || mo < 0 || d < 0) {
        *why = "bad date " + Quoted(date) + ", want YYYY-MM-DD";
        return false;
    }
    int h = Digits(tod, 0, 2), mi = Digits(tod, 3, 2), s = Digits(tod, 6, 2),
        hu = Digits(tod, 9, 2);
    if (tod.size() != 11 || tod[2] != ':' || tod[5] != ':' || tod[8] != '.' || h < 0 ||
        mi < 0 || s < 0 || hu < 0) {
        *why = "bad time " + Quoted(tod) + ", want HH:MM:SS.hh";
        return false;
    }
    // The order matters: DaysInMonth is reached only with a month from 1 to 12.
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) {
        *why = "no such date " + Quoted(date);
        return false;
    }
    if (h > 23 || mi > 59 || s > 59) {
        *why = "no such time " + Quoted(tod);
        return false;
    }
    struct tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime find out whether daylight-saving time applies on that date.
    tm.tm_isdst = -1;
    // mktime also rewrites `tm` to the normalized time, which is what the comparison below relies
    // on.
    time_t t = mktime(&tm);
    // A time skipped by a daylight-saving change comes back moved; starting there would
    // show another time than the script asked for.
    if (t == (time_t)-1 || tm.tm_hour != h || tm.tm_min != mi || tm.tm_mday != d) {
        *why = date + " " + tod + " is not a local time here";
        return false;
    }
    out->start = t;
    out->start_hund = hu;
    return true;
}

// Seconds with at most two decimals, as hundredths; -1 when malformed.
long long ParseSeconds(const std::string& s) {
    // Returns -2, apart from -1, for a number that is well formed so far but too large, so that
    // ParseLine can give another message. "12.25" gives 12 * 100 + 25 = 1225.
    size_t i = 0;
    long long whole = 0;
    while (i < s.size() && IsDigit(s[i])) {
        whole = whole * 10 + (s[i] - '0');
        // Tested at each digit, so that a long row of digits stops here before it can overflow.
        // This compares seconds with a limit in hundredths, so it is only a coarse bound; the
        // exact one comes at the end.
        if (whole > MaxWaitHund) return -2;
        i++;
    }
    // At least one digit must stand before the point: "0.5" is taken, ".5" is not.
    if (i == 0) return -1;
    long long hund = whole * 100;
    if (i < s.size()) {
        if (s[i] != '.') return -1;
        size_t frac = s.size() - i - 1;
        if (frac < 1 || frac > 2) return -1;
        int f = Digits(s, i + 1, frac);
        if (f < 0) return -1;
        // A single decimal is tenths: "0.5" gives 5 * 10 = 50 hundredths.
        hund += frac == 1 ? f * 10 : f;
    }
    if (hund > MaxWaitHund) return -2;
    return hund;
}

// A whole number from 0 to below `limit`, in decimal digits only; -1 otherwise.
int Coordinate(const std::string& s, int limit) {
    // Four digits at most keep the value within an int; a -1 from Digits is below the limit and so
    // passes through as -1.
    if (s.empty() || s.size() > 4) return -1;
    int v = Digits(s, 0, s.size());
    return v < limit ? v : -1;
}

// Parses one command; false with `why` set when the line is wrong.
// `seen` is what came before: 0 nothing, 1 a clock line, 2 another command.
bool ParseLine(const std::vector<std::string>& w, int line, int* seen, Script* out,
               std::string* why) {
    const std::string& cmd = w[0];
    // Counts the command word itself, so `wait 1` has two. The caller passes no empty line, hence
    // w[0] exists.
    size_t want;
    if (cmd == "clock") want = 3;
    else if (cmd == "wait" || cmd == "key" || cmd == "snap") want = 2;
    else if (cmd == "click") want = 3;
    else {
        *why = "unknown command " + Quoted(cmd);
        return false;
    }
    if (w.size() < want) {
        *why = cmd == "clock" ? "clock needs a date and a time, YYYY-MM-DD HH:MM:SS.hh"
             : cmd == "wait"  ? "wait needs a number of seconds"
             : cmd == "key"   ? "key needs a key name (the # key is Hash)"
             : cmd == "click" ? "click needs X and Y, a pixel of the 640 x 200 screen"
                              : "snap needs a file name";
        return false;
    }
    if (w.size() > want) {
        *why = "unexpected " + Quoted(w[want]) + " after " + cmd;
        return false;
    }

    if (cmd == "clock") {
        // Any earlier command, even a wait, rules out a clock line, since the start time holds for
        // the whole script.
        if (*seen) {
            *why = *seen == 1 ? "a second clock line"
                              : "clock must come before every other command";
            return false;
        }
        *seen = 1;
        return ParseClock(w[1], w[2], out, why);
    }
    *seen = 2;

    // Zeroed, so the fields that the command's kind does not use are 0 or empty.
    ScriptCommand c{};
    c.line = line;
    if (cmd == "wait") {
        long long h = ParseSeconds(w[1]);
        // Has to come before the test for h < 0, which would report a wait that is too long as
        // malformed.
        if (h == -2) {
            *why = "wait " + w[1] + " is too long";
            return false;
        }
        if (h < 0) {
            *why = "bad wait " + Quoted(w[1]) + ", want seconds such as 1, 0.5 or 12.25";
            return false;
        }
        c.kind = ScriptCommand::WAIT;
        c.hundredths = h;
    } else if (cmd == "key") {
        c.key = KeyWordOfName(w[1]);
        // A key word of 0 stands for a name that is not known.
        if (!c.key) {
            *why = "unknown key " + Quoted(w[1]);
            return false;
        }
        c.kind = ScriptCommand::KEY;
    } else if (cmd == "click") {
        c.x = Coordinate(w[1], ScreenWidth);
        c.y = Coordinate(w[2], ScreenHeight);
        if (c.x < 0 || c.y < 0) {
            *why = "bad click " + w[1] + " " + w[2] + ", want X 0 to " +
                   std::to_string(ScreenWidth - 1) + " and Y 0 to " +
                   std::to_string(ScreenHeight - 1);
            return false;
        }
        c.kind = ScriptCommand::CLICK;
    } else {
        // Checked while parsing, so that a wrong ending stops the script before anything runs and
        // not at the snap itself.
        if (!SnapFormatKnown(w[1].c_str())) {
            *why = "snap file " + Quoted(w[1]) + " must end in .png or .pbm";
            return false;
        }
        c.kind = ScriptCommand::SNAP;
        c.path = w[1];
    }
    out->commands.push_back(c);
    return true;
}

}  // namespace

// Builds the script in a local and moves it to `out` only at the end, so after an error `out` is
// as it was. The first wrong line ends the parsing.
bool ScriptParse(const std::string& text, Script* out, std::string* error) {
    Script s;
    std::string why;
    if (!ParseClock("2024-03-05", "09:05:00.00", &s, &why)) {
        *error = "0: " + why;
        return false;
    }
    int seen = 0;
    int line = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its line end.
        if (end == std::string::npos) end = text.size();
        line++;
        // Measured before the line is copied and split; a CR and a comment count towards the
        // length.
        if (end - at > ScriptMaxLine) {
            *error = std::to_string(line) + ": line longer than " +
                     std::to_string(ScriptMaxLine) + " bytes";
            return false;
        }
        std::vector<std::string> words = SplitWords(text.substr(at, end - at));
        // After a last line without a line end this is one past the size, which ends the loop.
        at = end + 1;
        if (words.empty()) continue;
        // A name would end at the NUL for the system, and mean another file than it reads.
        for (const std::string& w : words)
            if (w.find('\0') != std::string::npos) {
                *error = std::to_string(line) + ": a NUL byte in the line";
                return false;
            }
        if (!ParseLine(words, line, &seen, &s, &why)) {
            *error = std::to_string(line) + ": " + why;
            return false;
        }
    }
    *out = std::move(s);
    return true;
}

Script ScriptLoad(const char* file) {
    bool stdIn = std::strcmp(file, "-") == 0;
    FILE* f = stdIn ? stdin : std::fopen(file, "rb");
    if (!f) {
        std::fprintf(stderr, "tikko: cannot read %s: %s\n", file, std::strerror(errno));
        std::exit(2);
    }
    std::string text;
    char buf[4096];
    size_t n;
    // Stops soon after the limit is passed, by less than one buffer plus a byte, so endless input
    // cannot fill the memory. The size is tested first, so nothing more is read by then.
    while (text.size() <= ScriptMaxBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    if (text.size() > ScriptMaxBytes) {
        std::fprintf(stderr, "tikko: %s: longer than %zu bytes (16 MiB)\n", file, ScriptMaxBytes);
        std::exit(2);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and without
    // it a script cut short would run.
    if (std::ferror(f)) {
        std::fprintf(stderr, "tikko: cannot read %s: %s\n", file, std::strerror(errno));
        std::exit(2);
    }
    if (!stdIn) std::fclose(f);

    std::string error;
    Script script;
    if (!ScriptParse(text, &script, &error)) {
        // `error` already starts with the line number, which completes FILE:LINE: message.
        std::fprintf(stderr, "tikko: %s:%s\n", file, error.c_str());
        std::exit(2);
    }
    return script;
}
