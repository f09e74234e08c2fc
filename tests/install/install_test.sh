#!/usr/bin/env bash
# cmake --install into a prefix, moved elsewhere and run by a new user: the
# programs find their libraries and resources from the prefix alone, the data
# folder is the XDG one seeded from the installed template (or the shared one
# the system-wide settings name), the desktop entries, metadata, manual pages,
# pkg-config file and bash completion work.  install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
tmp=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT
. "$src/tests/install/installed_run.sh"
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$tmp/installed" >/dev/null
mv "$tmp/installed" "$tmp/prefix" # nothing may point back at the install folder either
P=$tmp/prefix
fresh_user

# Desktop entries and metadata.
for f in "$P"/share/applications/*.desktop; do
    desktop-file-validate "$f" || fail "$f"
done
[ "$(ls "$P"/share/applications/*.desktop | wc -l)" -eq 2 ] || fail "two desktop entries expected"
for f in "$P"/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net "$f" >/dev/null || fail "AppStream metadata $f"
    grep -q "<launchable type=\"desktop-id\">$(basename "$f" .metainfo.xml).desktop<" "$f" || fail "$f launches no entry"
done
[ "$(ls "$P"/share/metainfo/*.metainfo.xml | wc -l)" -eq 2 ] || fail "two AppStream files expected"
for icon in quillo quilloas; do
    [ -s "$P/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon"
    file "$P/share/icons/hicolor/48x48/apps/$icon.png" | grep -q "48 x 48" || fail "48x48 icon $icon"
done

# Manual pages from the prefix.
for program in quillo qscript wscript QuilloAS; do
    page=$(MANPATH=$P/share/man man -P cat "$program" 2>/dev/null) || fail "man $program"
    grep -q -- "--version" <<<"$page" || fail "man $program has no options: $page"
done
MANPATH=$P/share/man man -P cat quillo | grep -q -- "--script FILE" || fail "man quillo lacks --script"
MANPATH=$P/share/man man -P cat quillo | grep -q -- "--report FILE" || fail "man quillo lacks --report"

# wscript finds its modules in the prefix's lib/quillo/: the rest of the
# program (interactive use), the host objects, the JScript engine.
echo 'WScript.Quit 4' >"$tmp/quit.vbs"
status=0
err=$(DISPLAY=:quillo-test QT_QPA_PLATFORM=offscreen "$P/bin/wscript" //I "$tmp/quit.vbs" 2>&1) || status=$?
[ "$status" -eq 4 ] || fail "wscript //I from the prefix: $status $err"
printf 'Set fso = CreateObject("Scripting.FileSystemObject")\nIf fso.FileExists("%s") Then WScript.Quit 6\n' \
    "$tmp/quit.vbs" >"$tmp/objects.vbs"
status=0
err=$("$P/bin/wscript" "$tmp/objects.vbs" 2>&1) || status=$?
[ "$status" -eq 6 ] || fail "wscript with the host objects from the prefix: $status $err"
echo 'WScript.Quit(new ActiveXObject("Scripting.FileSystemObject").FolderExists("/") && new ActiveXObject("ADODB.Stream").State == 0 ? 5 : 1);' >"$tmp/quit.js"
status=0
err=$(strace -f -qq -e trace=openat -o "$tmp/js-trace" "$P/bin/wscript" "$tmp/quit.js" 2>&1) || status=$?
[ "$status" -eq 5 ] || fail "wscript with a JScript from the prefix: $status $err"
for module in jscript hostobjects commonobjects; do
    grep -q "\"$P/lib/quillo/libquillo-$module.so\".* = [0-9]" "$tmp/js-trace" ||
        fail "libquillo-$module.so did not come from the prefix"
done

# The browser extension and the side panel's host.
[ -x "$P/bin/qiloexpbr" ] || fail "no qiloexpbr"
[ -s "$P/share/quillo/shipped/extension/manifest.json" ] || fail "no extension"
[ -s "$P/share/quillo/shipped/extension.crx" ] || fail "no packed extension"

# The manual and the reference pages where the Help menu looks for them.
for doc in "Quillo User's Manual.pdf" "Quillo User's Manual.html" functions.html samples.html; do
    [ -s "$P/share/doc/quillo/$doc" ] || fail "no $doc in share/doc/quillo"
done

# The encryption library's headers and pkg-config file: a program built
# against them encrypts and decrypts a value.
cat >"$tmp/enc.c" <<'C'
#include <qilo32.h>
#include <stdio.h>
#include <string.h>
static QuilloStr str(const char* s) { return QuilloStrNew(s, (int32_t)strlen(s)); }
int main(void)
{
    QuilloStr sealed = NULL, opened = NULL;
    int ok = QuilloSetField(str("ALICE"), str("hello"), &sealed) == 0 &&
             QuilloGetField(str("ALICE"), sealed, &opened) == 0 &&
             QuilloStrLength(opened) == 5 && memcmp(opened, "hello", 5) == 0 &&
             strcmp(sealed, "hello") != 0;
    puts(ok ? "round trip" : "broken");
    return ok ? 0 : 1;
}
C
PKG_CONFIG_PATH=$P/lib/pkgconfig
export PKG_CONFIG_PATH
cc "$tmp/enc.c" -o "$tmp/enc" $(pkg-config --cflags --libs qilo32) -Wl,-rpath,"$P/lib" \
    || fail "building against qilo32.pc"
"$tmp/enc" || fail "the installed library"

# A new user's first unattended run, traced: no file of the build folder is
# opened, no program of it started.
data=$HOME/.local/share/quillo/Data
export tmp src
out=$(strace -f -qq -e trace=openat,execve -o "$tmp/trace" \
    bash -c '. "$src/tests/install/installed_run.sh"; unattended_run "$1"' _ "$P/bin" 2>&1) \
    || fail "the unattended run: $out"
if grep -F "$build" "$tmp/trace" | grep -v ENOENT | head -3 | grep .; then
    fail "the installed programs used the build folder"
fi
grep -q "execve(\"$P/bin/quillo\"" "$tmp/trace" || fail "the trace does not show the installed quillo"
grep -qF "Logged in, the page says: Welcome" <<<"$out" || fail "the run printed: $out"
[ -f "$data/_Generic/Template.nbs" ] || fail "the data folder was not seeded"
[ -f "$data/ctrls.nbi" ] || fail "the user was not added to the XDG data folder"
cmp -s "$data/_Generic/Template.nbs" "$P/share/quillo/shipped/Data/_Generic/Template.nbs" || fail "template differs"
[ ! -e "$P/share/quillo/shipped/Data/ctrls.nbi" ] || fail "a user's record went into the installed template"
[ -f "$data/DEMOADMIN/DemoTable.nbs" ] || fail "the demo user did not get the demo scripts"

# Where the data is: a shared folder from the system-wide settings, and
# QUILLO_DATA_DIR above it.
mkdir -p "$tmp/xdg/quillo" "$tmp/shared/ALICE/sub" "$tmp/own/ALICE"
printf '[Data]\nFolder=%s\n' "$tmp/shared" >"$tmp/xdg/quillo/quillo.conf"
touch "$tmp/shared/ALICE/Shared.nbs" "$tmp/shared/ALICE/sub/Deep.nbl" "$tmp/own/ALICE/Own.nbs"
[ "$("$P/bin/quillo" --list-scripts alice | tr '\n' ' ')" = "Shared.nbs sub/Deep.nbl " ] \
    || fail "the shared folder: $("$P/bin/quillo" --list-scripts alice)"
[ "$(QUILLO_DATA_DIR=$tmp/own "$P/bin/quillo" --list-scripts alice)" = "Own.nbs" ] || fail "QUILLO_DATA_DIR"
rm "$tmp/xdg/quillo/quillo.conf"

# Bash completion: --script offers the scripts of the user --login names.
complete_words() {
    PATH=$P/bin:$PATH bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1/share/bash-completion/completions/quillo"
        shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _quillo quillo "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$P" "$@" | sort | tr '\n' ' '
}
[ "$(complete_words quillo --login demoadmin --script '')" = "DemoLogin.nbl DemoSearch.nbs DemoTable.nbs " ] \
    || fail "--script completion: $(complete_words quillo --login demoadmin --script '')"
[ "$(complete_words quillo /LOGIN demoadmin --autoclose /script DemoS)" = "DemoSearch.nbs " ] \
    || fail "/script completion: $(complete_words quillo /LOGIN demoadmin --autoclose /script DemoS)"
[ "$(complete_words quillo --login=demoadmin --script DemoT)" = "DemoTable.nbs " ] || fail "--login= completion"
[ "$(complete_words quillo --script '')" = " " ] || fail "no user, no names"
complete_words quillo --aut | grep -q -- "--autoclose" || fail "option completion"
# Installed into ~/.local, where the user's own data lives too: installing
# again leaves the user's stores alone.
export HOME=$tmp/home2
mkdir -p "$HOME"
L=$HOME/.local
cmake --install "$build" --prefix "$L" >/dev/null
"$L/bin/quillo" --add-user robert --password-file "$tmp/pw" >/dev/null || fail "--add-user into ~/.local"
echo "program p; begin SetParam('COLOUR', 'teal green'); QuilloScriptEnd; end." >"$tmp/set.nbs"
echo "program p; begin Writeln('colour: ' + UpperCase(GetParam('COLOUR'))); QuilloScriptEnd; end." >"$tmp/get.nbs"
# (Printed upper-cased: a value from the parameter store is masked as it is.)
"$L/bin/qscript" --browser --timeout 30 "$tmp/set.nbs" --login robert --password-file "$tmp/pw" >/dev/null || fail "SetParam"
cmake --install "$build" --prefix "$L" >/dev/null
out=$("$L/bin/qscript" --browser --timeout 30 "$tmp/get.nbs" /LOGIN robert --password-file "$tmp/pw" 2>&1) || true
grep -qF "colour: TEAL GREEN" <<<"$out" || fail "the parameter is gone after installing again: $out"
echo "installed programs ok"
