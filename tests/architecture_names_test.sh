#!/usr/bin/env bash
# docs/ARCHITECTURE.md names every source file where its folder is described: each .cpp
# and .h of the folders that make the libraries (the top CMakeLists.txt's FOLDERS) by its
# name without the ending, in the entry of its folder in the picture of the layers. A new
# file fails here until it is named there.
# usage: architecture_names_test.sh path/to/tikko SOURCE_DIR
set -u
src=$2
doc=$src/docs/ARCHITECTURE.md
folders=$(grep -o 'FOLDERS[^)]*' "$src/CMakeLists.txt" | sed 's/FOLDERS//; s/DEPENDS.*//')
[ -n "$folders" ] || { echo "FAIL: no FOLDERS in $src/CMakeLists.txt"; exit 1; }

# The text of each folder's entry: the first fenced block, an entry beginning at a line
# that starts with its folder (or two folders, as "higraph/  win/").
entry() {
    awk -v want="$1/" '
        /^```/ { if (inside) exit; inside = 1; next }
        !inside { next }
        /^ [a-z]/ {
            mine = 0
            n = split($0, w, " ")
            for (i = 1; i <= n && w[i] ~ /\/$/; i++) if (w[i] == want) mine = 1
        }
        mine { print }' "$doc"
}

status=0
for folder in $folders; do
    text=$(entry "$folder")
    if [ -z "$text" ]; then
        echo "FAIL: $folder/ has no entry in the layers of docs/ARCHITECTURE.md"
        status=1
        continue
    fi
    for file in "$src/$folder"/*.cpp "$src/$folder"/*.h; do
        [ -e "$file" ] || continue
        stem=$(basename "$file"); stem=${stem%.*}
        grep -Eq "(^|[^A-Za-z0-9_])${stem}([^A-Za-z0-9_]|\$)" <<<"$text" || {
            echo "FAIL: $folder/$(basename "$file") is not named under $folder/ in docs/ARCHITECTURE.md"
            status=1
        }
    done
done
[ "$status" = 0 ] && echo "every source file is named in docs/ARCHITECTURE.md"
exit $status
