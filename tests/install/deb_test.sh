#!/usr/bin/env bash
# The Debian package: CPack builds it from the build folder, its dependencies
# come from the programs' shared libraries, and the programs unpacked from it
# into a scratch root run a script unattended for a new user.
#   deb_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$src/tests/install/installed_run.sh"
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail cpack; }
deb=$(ls "$tmp"/package/*.deb)

[ "$(dpkg-deb -f "$deb" Package)" = quillo ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6webenginewidgets6 libnettle8 libqscintilla2-qt6 libxdo3 libcups2 libc6 libcurl4 libxml2; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/quillo ./usr/lib/libqilo32.so ./usr/lib/quillo/libquillo-jscript.so \
    ./usr/lib/quillo/libquillo-wscript.so ./usr/lib/quillo/libquillo-hostobjects.so \
    ./usr/lib/quillo/libquillo-commonobjects.so ./usr/share/quillo/shipped/Data/_Generic/Template.nbs \
    ./usr/share/man/man1/quillo.1 ./usr/share/applications/org.quillo.Quillo.desktop \
    ./usr/share/bash-completion/completions/quillo; do
    grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
# Of the stores only the parameter store comes, and without records.
stores=$(grep -oE '[^ ]+\.nbi$' <<<"$contents" || true)
[ "$stores" = ./usr/share/quillo/shipped/Data/param.nbi ] || fail "stores in the package: $stores"

dpkg -x "$deb" "$tmp/root"
grep -q "<param " "$tmp/root/usr/share/quillo/shipped/Data/param.nbi" && fail "the shipped parameter store holds records"
fresh_user
out=$(unattended_run "$tmp/root/usr/bin" 2>&1) || fail "the unattended run: $out"
grep -qF "Logged in, the page says: Welcome" <<<"$out" || fail "the run printed: $out"
[ "$("$tmp/root/usr/bin/quillo" --version)" = "quillo (Quillo) $(dpkg-deb -f "$deb" Version)" ] || fail "--version"
echo "package ok: $(basename "$deb")"
