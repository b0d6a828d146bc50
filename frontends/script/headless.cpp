// The headless front end: no display; keys, clicks and time come from the loaded script, the
// speaker is a line on standard output.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "frontends/script/headless.h"

#include "machine/clock.h"
#include "machine/keybuf.h"
#include "machine/outputs.h"
#include "frontends/script/script.h"
#include "frontends/script/snapshot.h"
#include "machine/stop.h"

namespace {

constexpr long long HundUs = 10000;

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

class ScriptFrontend final : public Frontend {
public:
    explicit ScriptFrontend(Script script) : script_(std::move(script)) {}

    bool Open() override { return true; }
    void Close() override {}
    void Present() override {}
    void Wait(long long) override;
    void Sound(unsigned hz) override {
        char what[24];
        std::snprintf(what, sizeof what, "sound %u", hz);
        PrintSpeaker(what);
    }
    void NoSound() override { PrintSpeaker("nosound"); }

private:
    void Snap(const ScriptCommand& c);

    const Script script_;
    // Where the script stands: the next command, and the hundredth that a running wait
    // lasts until (-1 when none runs).
    size_t next_ = 0;
    long long waitUntilHund_ = -1;
};

// A picture that cannot be written is reported; the run goes on, so the lap file and the
// later pictures still come out, and ends with a status that tells.
void ScriptFrontend::Snap(const ScriptCommand& c) {
    std::string why;
    if (!SnapScreen(c.path.c_str(), &why)) {
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", c.path.c_str(), why.c_str());
        NoteOutputFailed();
    }
}

// Called only while the keyboard buffer is empty. The deadline does not matter: the
// script says how time goes, and every hundredth gets at least one pass.
void ScriptFrontend::Wait(long long) {
    if (waitUntilHund_ >= 0 && NowHund() < waitUntilHund_) {
        StepHundredth();
        return;
    }
    waitUntilHund_ = -1;
    while (next_ < script_.commands.size()) {
        const ScriptCommand& c = script_.commands[next_++];
        switch (c.kind) {
        case ScriptCommand::SNAP:
            Snap(c);
            break;
        case ScriptCommand::KEY:
            // Back to the loop at once, so that it handles the key before the next command
            // looks at the screen.
            KeyPush(c.key);
            return;
        case ScriptCommand::CLICK:
            KeyPushClick(c.x, c.y);
            return;
        case ScriptCommand::WAIT:
            if (c.hundredths == 0) break;
            waitUntilHund_ = NowHund() + c.hundredths;
            StepHundredth();
            return;
        }
    }
    RequestStop(STOP_SWITCH_OFF);
}

}  // namespace

std::unique_ptr<Frontend> MakeScriptFrontend(Script script) {
    return std::make_unique<ScriptFrontend>(std::move(script));
}

std::unique_ptr<Frontend> LoadScriptFrontend(const char* file) {
    Script s = ScriptLoad(file);
    ClockStartVirtual(s.start, s.start_hund);
    return MakeScriptFrontend(std::move(s));
}
