#!/usr/bin/env bash
# A library sees the headers of its own layer and of the layers beneath it, and no others:
# including a header of a layer above, or of another front end, does not compile there.
# Each case compiles one #include with exactly the include directories that the library's
# own sources get (INCLUDE_ROOTS/LIBRARY.dirs, written by the configure); the headers a
# library may use must compile the same way, so that a failure is the include root's doing.
# usage: include_roots.sh CXX INCLUDE_ROOTS SOURCE_DIR
set -u
CXX=$1
ROOTS=$2
SRC=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# compile LIBRARY HEADER: the compiler's messages; the status is the compiler's.
compile() {
    local flags=()
    while IFS= read -r dir; do
        [ -n "$dir" ] && flags+=("-I$dir")
    done <"$ROOTS/$1.dirs"
    printf '#include "%s"\n' "$2" | "$CXX" -std=c++20 -fsyntax-only "${flags[@]}" -x c++ - 2>&1
}

# LIBRARY  HEADERS IT MAY INCLUDE  |  HEADERS IT MAY NOT
cases=(
    "tikko_machine   machine/screen.h
                   | kit/kit.h frontends/terminal/terminal.h"
    "tikko_kit       kit/kit.h machine/screen.h
                   | timer/tikko.h higraph/showkeys.h win/kitwin.h frontends/window/window.h"
    "tikko_furniture higraph/showkeys.h win/kitwin.h kit/kit.h
                   | timer/tikko.h app/cmdline.h frontends/script/headless.h"
    "tikko_timer     timer/tikko.h higraph/showtop.h kit/kit.h machine/clock.h
                   | frontends/terminal/terminal.h app/record.h"
    "tikko_terminal  frontends/terminal/terminal.h machine/screen.h
                   | kit/kit.h timer/tikko.h frontends/window/window.h frontends/script/script.h"
    "tikko_window    frontends/window/window.h frontends/window/sdlkeys.h machine/keybuf.h
                   | kit/kit.h frontends/terminal/terminal.h frontends/script/headless.h"
    "tikko_script    frontends/script/script.h frontends/script/headless.h machine/clock.h
                   | kit/kit.h frontends/terminal/terminal.h frontends/window/window.h"
    "tikko_chart     chart/chart.h timer/export.h machine/outfile.h
                   | app/cmdline.h frontends/terminal/terminal.h frontends/script/headless.h"
    "tikko_wiring    app/cmdline.h timer/tikko.h frontends/terminal/terminal.h
                     frontends/window/window.h frontends/script/headless.h chart/chart.h
                   |"
)
for c in "${cases[@]}"; do
    read -r lib allowed <<<"${c%%|*}"
    denied=${c#*|}
    [ -f "$ROOTS/$lib.dirs" ] || { fail "$lib: no $ROOTS/$lib.dirs"; continue; }
    for h in $allowed; do
        out=$(compile "$lib" "$h") || fail "$lib cannot include $h, which it may use: $out"
    done
    for h in $denied; do
        if out=$(compile "$lib" "$h"); then
            fail "$lib can include $h, a header of a layer it may not use"
        elif ! grep -qF "$h: No such file or directory" <<<"$out"; then
            fail "$lib: $h failed for another reason than not being found: $out"
        fi
    done
done

# The include roots hold whole folders; a path that climbs out of a folder would get past
# them.
if climbing=$(grep -rnE '#[[:space:]]*include[[:space:]]*["<][^">]*\.\./' \
        "$SRC"/{machine,kit,higraph,win,timer,frontends,app} 2>/dev/null); then
    fail "includes that climb out of their folder:"$'\n'"$climbing"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "include roots test passed"
