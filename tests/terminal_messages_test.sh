#!/usr/bin/env bash
# In a terminal whose locale is not UTF-8, the program ends at once with exit status 1 and
# says why: a locale that is not installed is named, and C.UTF-8 is suggested. With its
# input not a terminal, or a terminal type it cannot use, it says so, then the fatal error.
# usage: terminal_messages_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
if ! command -v script >/dev/null 2>&1; then
    echo "SKIP: script (util-linux) is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# in_terminal ENV... [-- REDIRECTION]: runs the program on a pseudo-terminal; what it
# wrote and its status.
in_terminal() {
    local env=() redir=
    while [ $# -gt 0 ]; do
        [ "$1" = -- ] && { redir=$2; break; }
        env+=("$1")
        shift
    done
    (cd "$work" && timeout -k 2 20 script -qec \
        "env -u LC_ALL -u LC_CTYPE -u LANG ${env[*]} '$TIKKO' $redir; echo \"status \$?\"" \
        /dev/null </dev/null | tr -d '\r')
}

out=$(in_terminal LANG=xx_XX.UTF-8)
want="tikko: the locale xx_XX.UTF-8 is not installed (locale -a lists those that are); try LC_ALL=C.UTF-8 tikko
status 1"
[ "$out" = "$want" ] || { echo "FAIL: LANG=xx_XX.UTF-8 gave: $out"; failures=$((failures + 1)); }

out=$(in_terminal LC_ALL=yy_YY.UTF-8 LANG=C.UTF-8)
[ "$(head -n 1 <<<"$out")" = "tikko: the locale yy_YY.UTF-8 is not installed (locale -a lists those that are); try LC_ALL=C.UTF-8 tikko" ] ||
    { echo "FAIL: LC_ALL=yy_YY.UTF-8 gave: $out"; failures=$((failures + 1)); }

out=$(in_terminal LANG=C)
want="tikko: the terminal screen needs a UTF-8 locale (for example LANG=C.UTF-8)
status 1"
[ "$out" = "$want" ] || { echo "FAIL: LANG=C gave: $out"; failures=$((failures + 1)); }

out=$(in_terminal LANG=C.UTF-8 -- '</dev/null')
want="tikko: standard input is not a terminal (use --window, --script FILE or --export FORMAT)
Fatal error: Program is for palmtop only.
status 1"
[ "$out" = "$want" ] || { echo "FAIL: input not a terminal gave: $out"; failures=$((failures + 1)); }

out=$(in_terminal LANG=C.UTF-8 TERM=dumb)
want='tikko: cannot use the terminal type "dumb"
Fatal error: Program is for palmtop only.
status 1'
[ "$out" = "$want" ] || { echo "FAIL: TERM=dumb gave: $out"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || exit 1
echo "terminal messages passed"
