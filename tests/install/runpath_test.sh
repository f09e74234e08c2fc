#!/usr/bin/env bash
# No ELF file of the build folder or of an install has an empty or relative
# RUNPATH/RPATH entry (the loader reads those from the current folder), and a
# program run from a folder holding a library of the name it needs does not
# load it.  runpath_test.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# check_tree DIR: every ELF file under DIR; prints the faulty ones.
check_tree() {
    local count=0 bad=0 f path entry
    while IFS= read -r -d '' f; do
        [ "$(head -c4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
        count=$((count + 1))
        path=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
        [ -n "$path" ] || continue
        while IFS= read -r entry; do
            case $entry in
                /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
                *) echo "$f: RUNPATH [$path] has the entry '$entry'"; bad=$((bad + 1)) ;;
            esac
        done < <(awk -F: '{ for (i = 1; i <= NF; i++) print $i }' <<<"$path")
    done < <(find "$1" -type f -print0)
    echo "$count ELF files under $1" >&2
    [ "$count" -gt 0 ] || { echo "no ELF file under $1"; return 1; }
    [ "$bad" -eq 0 ]
}

check_tree "$build" || fail "the build folder"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
check_tree "$tmp/prefix" || fail "the install"

# A library planted in the current folder under the name wscript needs first:
# wscript runs as it does elsewhere, and the library's constructor never runs.
cat >"$tmp/planted.c" <<'C'
#include <fcntl.h>
#include <unistd.h>
__attribute__((constructor)) static void planted(void)
{
    close(open("planted-ran", O_WRONLY | O_CREAT, 0600));
}
C
needed=$(readelf -d "$build/bin/wscript" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | head -n1)
[ -n "$needed" ] || fail "wscript needs no library"
for bin in "$build/bin" "$tmp/prefix/bin"; do
    mkdir -p "$tmp/clean" "$tmp/planted"
    cc -shared -fPIC -o "$tmp/planted/$needed" "$tmp/planted.c"
    clean_status=0 planted_status=0
    (cd "$tmp/clean" && "$bin/wscript" >"$tmp/clean.out" 2>&1) || clean_status=$?
    (cd "$tmp/planted" && "$bin/wscript" >"$tmp/planted.out" 2>&1) || planted_status=$?
    [ ! -e "$tmp/planted/planted-ran" ] || fail "$bin/wscript ran ./$needed"
    [ "$planted_status" -eq "$clean_status" ] && cmp -s "$tmp/clean.out" "$tmp/planted.out" ||
        fail "$bin/wscript beside ./$needed: status $planted_status, $(head -c 300 "$tmp/planted.out")"
    rm -rf "$tmp/clean" "$tmp/planted"
done
echo "no RUNPATH reads the current folder"
