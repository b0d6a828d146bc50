#!/usr/bin/env bash
# A newcomer's build, whatever they installed first:
#  - with GoogleTest out of reach, -DBUILD_TESTING=OFF configures and builds the program,
#    and -DBUILD_TESTING=ON stops with a message that names libgtest-dev;
#  - `make run` configures as a newcomer's does (GoogleTest and SDL2 missing), builds only
#    the program and starts it; `make test` says what is missing;
#  - a first configure that failed does not break the next `make run`;
#  - GoogleTest and SDL2 installed afterwards are found by the next build, no `make clean`.
# GoogleTest's and SDL2's CMake packages and GoogleTest's headers are hidden in a private
# mount namespace (root and unshare); without those, CMake is told not to find them and
# the steps that install them later are left out.
# usage: tools/build-check.sh
set -uo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)

if [ "${TIKKO_BUILD_CHECK_NS:-}" != 1 ] && [ "$(id -u)" = 0 ] &&
   unshare -m --propagation private true 2>/dev/null; then
    exec env TIKKO_BUILD_CHECK_NS=1 unshare -m --propagation private "$0" "$@"
fi

WORK=$(mktemp -d /tmp/tikko-build-check-XXXXXX)
failures=0
trap '[ "$failures" = 0 ] && rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# ok SINCE MESSAGE: says MESSAGE when nothing failed since the count was SINCE.
ok() { [ "$1" = "$failures" ] && echo "ok: $2"; }
# Debug builds compile fastest; the benchmarks are not the point here.
FAST=(-DCMAKE_BUILD_TYPE=Debug -DTIKKO_BENCH=OFF)

arch=$(gcc -print-multiarch 2>/dev/null || true)
cmakedir=/usr/lib/$arch/cmake
HIDDEN=0
NOFIND=()
if [ "${TIKKO_BUILD_CHECK_NS:-}" = 1 ] && [ -n "$arch" ] && [ -d "$cmakedir" ]; then
    # What dpkg would leave without libgtest-dev and libsdl2-dev: the packages' CMake
    # directories gone from a copy mounted in place, GoogleTest's headers behind an empty
    # directory. Installing them later is copying them back into the copy.
    mkdir "$WORK/saved" && cp -a "$cmakedir" "$WORK/cmake" &&
        mv "$WORK/cmake/GTest" "$WORK/cmake/SDL2" "$WORK/saved/" &&
        mount --bind "$WORK/cmake" "$cmakedir" && HIDDEN=1
    for d in /usr/include/gtest /usr/include/gmock; do
        [ "$HIDDEN" = 1 ] && [ -d "$d" ] && { mount -t tmpfs tmpfs "$d" || HIDDEN=0; }
    done
fi
if [ "$HIDDEN" = 1 ]; then
    echo "GoogleTest and SDL2 hidden in a private mount namespace"
else
    echo "SKIP: cannot hide packages here (needs root and unshare); CMake is told not to find them"
    NOFIND=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON)
fi

f=$failures
# 1. -DBUILD_TESTING=OFF: GoogleTest is not even looked for; the program builds.
off=$WORK/off
if cmake -S "$SRC" -B "$off" -DBUILD_TESTING=OFF "${FAST[@]}" "${NOFIND[@]}" \
        >"$WORK/off.log" 2>&1; then
    grep -qi 'gtest\|googletest' "$WORK/off.log" && fail "BUILD_TESTING=OFF still looked for GoogleTest"
    if cmake --build "$off" -j "$(nproc)" --target tikko >>"$WORK/off.log" 2>&1; then
        [ "$("$off/tikko" --version)" = "tikko $(sed -n 's/^project(tikko VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")" ] ||
            fail "BUILD_TESTING=OFF: the program does not run"
        [ -e "$off/tests" ] && fail "BUILD_TESTING=OFF built tests"
        ok "$f" "-DBUILD_TESTING=OFF without GoogleTest: configured and built"
    else
        tail -20 "$WORK/off.log"; fail "BUILD_TESTING=OFF: the build failed"
    fi
else
    tail -20 "$WORK/off.log"; fail "BUILD_TESTING=OFF: the configure failed"
fi

# 2. ON and not met: stops and names the package, as does TIKKO_WINDOW=ON.
for opt in BUILD_TESTING:libgtest-dev TIKKO_WINDOW:libsdl2-dev; do
    var=${opt%%:*} pkg=${opt#*:}
    if cmake -S "$SRC" -B "$WORK/on-$var" -D"$var"=ON "${FAST[@]}" "${NOFIND[@]}" \
            >"$WORK/on-$var.log" 2>&1; then
        fail "$var=ON without $pkg: the configure went through"
    elif grep -q "apt-get install $pkg" "$WORK/on-$var.log"; then
        echo "ok: $var=ON without $pkg: stops and names $pkg"
    else
        tail -20 "$WORK/on-$var.log"; fail "$var=ON without $pkg: no word of $pkg"
    fi
done

f=$failures
# 3. A newcomer's `make run`: configures, builds only the program and starts it (there is
# no terminal here, so it ends at once with the palmtop message).
new=$WORK/new
make -C "$SRC" --no-print-directory run BUILD="$new" \
    CMAKE_ARGS="${FAST[*]} ${NOFIND[*]}" </dev/null >"$WORK/run.log" 2>&1
grep -q '^Fatal error: Program is for palmtop only\.$' "$WORK/run.log" ||
    { tail -20 "$WORK/run.log"; fail "make run did not start the program"; }
built=$(find "$new" -name '*_test' -type f | wc -l)
[ "$built" = 0 ] || fail "make run built $built test programs"
grep -q 'libgtest-dev' "$WORK/run.log" || fail "make run did not say that GoogleTest is missing"
[ "$(cd "$new" && ./tikko --window 2>&1 </dev/null)" = "tikko: this build has no window support" ] ||
    fail "without SDL2 the build should have no window"
make -C "$SRC" --no-print-directory test BUILD="$new" >"$WORK/test.log" 2>&1 &&
    fail "make test passed without tests"
grep -q 'the tests are not built.*libgtest-dev' "$WORK/test.log" ||
    { tail -5 "$WORK/test.log"; fail "make test did not say why there are no tests"; }
ok "$f" "make run without GoogleTest and SDL2: only the program, started; make test says why not"

# 4. A first configure that failed leaves a cache and no build system.
failed=$WORK/failed
cmake -S "$SRC" -B "$failed" -DBUILD_TESTING=ON "${FAST[@]}" "${NOFIND[@]}" >/dev/null 2>&1 &&
    fail "the configure that should fail went through"
[ -f "$failed/CMakeCache.txt" ] && [ ! -f "$failed/Makefile" ] ||
    fail "a failed configure left $(ls "$failed" | tr '\n' ' ')"

if [ "$HIDDEN" = 1 ]; then
    # 5. Install GoogleTest and SDL2.
    umount /usr/include/gtest /usr/include/gmock 2>/dev/null
    cp -a "$WORK/saved/GTest" "$WORK/saved/SDL2" "$cmakedir/" || fail "could not put them back"
    # The failed configure's `make run` now configures and runs.
    make -C "$SRC" --no-print-directory run BUILD="$failed" </dev/null >"$WORK/run2.log" 2>&1
    if grep -q 'No such file' "$WORK/run2.log" ||
       ! grep -q '^Fatal error: Program is for palmtop only\.$' "$WORK/run2.log"; then
        tail -20 "$WORK/run2.log"; fail "make run after a failed configure"
    else
        echo "ok: make run after a failed first configure: configured, built and started"
    fi
    f=$failures
    # The newcomer's next build finds both.
    cmake --build "$new" -j "$(nproc)" --target tikko >"$WORK/rebuild.log" 2>&1 ||
        { tail -20 "$WORK/rebuild.log"; fail "the next build failed"; }
    grep -qx 'TIKKO_TESTS_BUILT:INTERNAL=ON' "$new/CMakeCache.txt" ||
        fail "GoogleTest installed: the next build did not find it"
    win=$(cd "$new" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ./tikko --window 2>&1 </dev/null)
    # A build with a window says why it cannot open one here, then ends as the palmtop's.
    [ "$win" = "tikko: no display: DISPLAY and WAYLAND_DISPLAY are not set
Fatal error: Program is for palmtop only." ] ||
        fail "SDL2 installed: the next build has no window ($win)"
    ok "$f" "GoogleTest and SDL2 installed later: found by the next build, without make clean"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s); logs were in $WORK"
    exit 1
fi
echo "build check passed"
