#!/usr/bin/env bash
# The program does not load SDL2 when it starts: the library and the fifty it pulls in come
# only when a window opens. An SDL call in the window front end that has no forwarder in
# frontends/window/sdl_lazy.cpp links the library directly again, and this test says which.
# usage: sdl_lazy_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$1

if ! command -v ldd >/dev/null 2>&1; then
    echo "SKIP: no ldd"
    exit 77
fi
libs=$(ldd "$TIKKO") || { echo "FAIL: ldd could not read $TIKKO"; exit 1; }
if grep -q 'libSDL2' <<<"$libs"; then
    echo "FAIL: $TIKKO loads SDL2 at start:"
    grep 'libSDL2' <<<"$libs"
    if command -v nm >/dev/null 2>&1; then
        echo "SDL functions it takes from the library directly:"
        nm -D --undefined-only "$TIKKO" | grep ' SDL_' || true
    fi
    exit 1
fi
echo "sdl lazy test passed: $(wc -l <<<"$libs") libraries at start"
