#!/usr/bin/env bash
# The README's main job on a fresh Data folder: every demo script ends cleanly
# and prints what it read.  demo_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$src/data" "$tmp/Data"
export QUILLO_DATA_DIR=$tmp/Data/ QUILLO_CONFIG_DIR=$tmp/config XDG_CONFIG_HOME=$tmp/config
check() {
    local script=$1 expected=$2 out
    out=$("$src/tools/demo" 'Demo-pw1' "$script" "$build" 2>/dev/null)
    if ! grep -qF -- "$expected" <<<"$out"; then
        echo "$script: expected \"$expected\" in:"
        echo "$out"
        exit 1
    fi
}
check DemoLogin.nbl "Logged in, the page says: Welcome"
check DemoSearch.nbs "Search sent, the page says: Submitted"
check DemoTable.nbs "Apple costs 1.20"
# The site password is kept encrypted after the first run, never in clear.
if grep -rqF "secret" "$tmp/Data/param.nbi"; then
    echo "the site password is stored in clear"
    exit 1
fi
echo "demo runs ok"
