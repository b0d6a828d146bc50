// The headless front end: no display; keys, clicks and time come from the loaded script, the
// speaker is a line on standard output.
#include <cstdio>
#include <string>

#include "frontends/script/headless.h"

#include "machine/clock.h"
#include "machine/keybuf.h"
#include "machine/outputs.h"
#include "frontends/script/script.h"
#include "frontends/script/snapshot.h"
#include "machine/stop.h"

namespace {

constexpr long long HundUs = 10000;

// Where the script stands: the next command, and the hundredth that a running wait
// lasts until (-1 when none runs).
size_t NextCommand;
long long WaitUntilHund = -1;

long long NowHund() {
    return ClockElapsedUs() / HundUs;
}

// One hundredth on, to the boundary: a pass may have slept part of one already.
void StepHundredth() {
    ClockAdvanceVirtual((NowHund() + 1) * HundUs - ClockElapsedUs());
}

void PrintSpeaker(const char* what) {
    long long tod = ClockTodUs();
    long long hund = tod / HundUs % 100, sec = tod / 1000000;
    std::printf("%02lld:%02lld:%02lld.%02lld %s\n", sec / 3600, sec / 60 % 60, sec % 60, hund,
                what);
    std::fflush(stdout);
}

struct ScriptFrontend : Frontend {
    bool Open() override { return true; }
    void Close() override {}
    void Present() override {}

    // Called only while the keyboard buffer is empty. The deadline does not matter: the
    // script says how time goes, and every hundredth gets at least one pass.
    void Wait(long long) override {
        if (WaitUntilHund >= 0 && NowHund() < WaitUntilHund) {
            StepHundredth();
            return;
        }
        WaitUntilHund = -1;
        const Script& s = LoadedScript();
        while (NextCommand < s.commands.size()) {
            const ScriptCommand& c = s.commands[NextCommand++];
            switch (c.kind) {
            case ScriptCommand::SNAP: {
                // A picture that cannot be written is reported; the run goes on, so the
                // lap file and the later pictures still come out, and ends with a status
                // that tells.
                std::string why;
                if (!SnapScreen(c.path.c_str(), &why)) {
                    std::fprintf(stderr, "tikko: cannot write %s: %s\n", c.path.c_str(),
                                 why.c_str());
                    NoteOutputFailed();
                }
                break;
            }
            case ScriptCommand::KEY:
                // Back to the loop at once, so that it handles the key before the next
                // command looks at the screen.
                KeyPush(c.key);
                return;
            case ScriptCommand::CLICK:
                KeyPushClick(c.x, c.y);
                return;
            case ScriptCommand::WAIT:
                if (c.hundredths == 0) break;
                WaitUntilHund = NowHund() + c.hundredths;
                StepHundredth();
                return;
            }
        }
        RequestStop(STOP_SWITCH_OFF);
    }

    void Sound(unsigned hz) override {
        char what[24];
        std::snprintf(what, sizeof what, "sound %u", hz);
        PrintSpeaker(what);
    }
    void NoSound() override { PrintSpeaker("nosound"); }
};

ScriptFrontend TheScriptFrontend;

}  // namespace

Frontend* MakeScriptFrontend() {
    NextCommand = 0;
    WaitUntilHund = -1;
    return &TheScriptFrontend;
}

Frontend* LoadScriptFrontend(const char* file) {
    ScriptLoad(file);
    const Script& s = LoadedScript();
    ClockStartVirtual(s.start, s.start_hund);
    return MakeScriptFrontend();
}
