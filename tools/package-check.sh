#!/usr/bin/env bash
# The Debian package as a user gets it: made by `make package`, unpacked into a scratch
# root as dpkg would install it, and checked there: the fields, the files, the installed
# program (--version, --export), the manual page, the desktop entry and icons, and lintian.
# usage: tools/package-check.sh [BUILD_DIR]     (default build)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

version=$(sed -n 's/^project(tikko VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$build/tikko_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
make --no-print-directory package BUILD="$build" >"$build/package.log" 2>&1 ||
    { cat "$build/package.log"; echo "FAIL: make package"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: make package made no $deb"; exit 1; }
ok "make package made $deb"

root=$(mktemp -d /tmp/tikko-package-XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }

# Fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tikko ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), want $version"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
depends=$(field Depends)
for lib in libc6 libtinfo6 libpng16-16 libstdc++6 libcairo2; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -qi sdl <<<"$depends" && fail "SDL2 in Depends (it is loaded at run time): $depends"
window=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    "$root/usr/bin/tikko" --window 2>&1 </dev/null)
if [ "$window" = "tikko: this build has no window support" ]; then
    [ -z "$(field Recommends)" ] || fail "Recommends $(field Recommends) without a window"
else
    [ "$(field Recommends)" = libsdl2-2.0-0 ] || fail "Recommends: $(field Recommends)"
fi
ok "fields: Section utils, Depends $depends, Recommends $(field Recommends)"

# The program.
bin=$root/usr/bin/tikko
[ -x "$bin" ] || fail "no /usr/bin/tikko"
if readelf -S "$bin" | grep -Eq '\.symtab|\.debug_'; then fail "/usr/bin/tikko is not stripped"; fi
# Hardened as Debian's own packages: every symbol bound at start, read-only relocations,
# the checked buffer calls and the stack guard.
grep -Eq 'FLAGS.*\bNOW\b|BIND_NOW' <<<"$(readelf -d "$bin")" || fail "/usr/bin/tikko is not linked with -z now"
grep -q GNU_RELRO <<<"$(readelf -lW "$bin")" || fail "/usr/bin/tikko has no read-only relocations"
symbols=$(nm -D "$bin")
grep -q '__[a-z]*_chk@' <<<"$symbols" || fail "/usr/bin/tikko calls no checked functions (_FORTIFY_SOURCE)"
grep -q '__stack_chk_fail@' <<<"$symbols" || fail "/usr/bin/tikko has no stack guard"
out=$("$bin" --version) || fail "--version: exit $?"
[ "$out" = "tikko $version" ] || fail "--version said: $out"
printf ' 0:01:00.00  0:01:00.00\r\n 0:00:55.00  0:01:55.00\r\n' >"$root/LAPS.DAT"
want=$(printf 'lap,lap_time,total_time,lap_seconds,total_seconds\r\n1,0:01:00.00,0:01:00.00,60.00,60.00\r\n2,0:00:55.00,0:01:55.00,55.00,115.00\r\n_')
got=$(cd "$root" && usr/bin/tikko --export=csv LAPS.DAT; echo _) || fail "--export=csv: exit status"
[ "$got" = "$want" ] || fail "--export=csv gave: $got"
(cd "$root" && usr/bin/tikko --export json LAPS.DAT) | grep -q '"mean_lap_seconds": 57.50' ||
    fail "--export json: no mean lap"
ok "the installed program runs --version and --export"

# The manual page, compressed.
man=$root/usr/share/man/man1/tikko.1.gz
if gzip -t "$man" 2>/dev/null; then
    zcat "$man" | cmp -s - "$build/tikko.1" || fail "the manual page is not $build/tikko.1"
    year=$(sed -n 's/^set(TIKKO_YEAR \([0-9]*\)).*/\1/p' CMakeLists.txt)
    zcat "$man" | grep -qx ".TH TIKKO 1 \"$year\" \"tikko $version\" \"User Commands\"" ||
        fail "the manual page's title line has not the year $year and version $version"
    if command -v man >/dev/null; then
        warn=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
        [ -z "$warn" ] || fail "man --warnings: $warn"
    fi
    ok "the manual page, compressed"
else
    fail "no compressed manual page at /usr/share/man/man1/tikko.1.gz"
fi

# Desktop entry and icons.
desktop=$root/usr/share/applications/tikko.desktop
grep -qx 'Exec=tikko --window' "$desktop" || fail "the desktop entry does not start the window"
if command -v desktop-file-validate >/dev/null; then
    msg=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $msg"
    [ -z "$msg" ] || fail "desktop-file-validate: $msg"
else
    echo "SKIP: desktop-file-validate is not installed (desktop-file-utils)"
fi
for n in 16 22 24 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${n}x${n}/apps/tikko.png
    size=$(od -An -tu1 -j 16 -N 8 "$png" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$size" = "${n}x${n}" ] || fail "icon ${n}x${n}: $size"
done
[ -s "$root/usr/share/icons/hicolor/scalable/apps/tikko.svg" ] || fail "no scalable icon"
ok "desktop entry and icons"

# Licences: ours and the fonts' notice; the changelog of this version.
copyright=$root/usr/share/doc/tikko/copyright
grep -q 'Permission is hereby granted, free of charge' "$copyright" || fail "copyright: no MIT text"
grep -q 'Copyright 1989 Dale Schumacher' "$copyright" || fail "copyright: no fonts' notice"
zcat "$root/usr/share/doc/tikko/changelog.gz" | head -n 1 | grep -q "^tikko ($version)" ||
    fail "the changelog does not begin with version $version"
ok "copyright and changelog"

# The README's links and pictures lead to files of the package (the licence is in the
# copyright file).
doc=$root/usr/share/doc/tikko
links=$(grep -o '](\([^)#]*\)' "$doc/README.md" | sed 's/^](//' | grep -v -e '^http' -e '^LICENSE$')
[ -n "$links" ] || fail "no links found in the installed README"
for l in $links; do [ -e "$doc/$l" ] || fail "the installed README links to $l, which is not there"; done
ok "the README's links lead to installed files"

if command -v lintian >/dev/null; then
    report=$(lintian --pedantic --display-info --fail-on none "$deb" 2>&1 |
        grep -v '^running with root privileges')
    [ -n "$report" ] && echo "$report"
    if grep -q '^E:' <<<"$report"; then fail "lintian reports errors"; else ok "lintian: no errors"; fi
    if grep -q ' hardening-' <<<"$report"; then
        fail "lintian --pedantic: the program is not hardened"
    else
        ok "lintian --pedantic: no hardening tags"
    fi
else
    echo "SKIP: lintian is not installed"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package check passed"
