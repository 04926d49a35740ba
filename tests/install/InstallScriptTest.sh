#!/usr/bin/env bash
# ./install.sh as a user runs it, from this build, with a HOME and a working folder of the test's
# own: a relative LV2_DIR is taken from where the script is run and printed absolute, the
# programs land beside each other and run, and --uninstall removes exactly what was installed:
# every file and folder the installs made, and nothing a user put there.
# Usage: InstallScriptTest.sh REPOSITORY BUILD_DIR
set -euo pipefail
repo=$1
export OVRA_BUILD_DIR=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; [[ -f $work/log ]] && tail -20 "$work/log" >&2; exit 1; }

# Every path under the folder, with its type and its content's checksum.
tree() {
    (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort | while read -r type path; do
        [[ $type == f ]] && echo "$type $path $(sha256sum <"$path" | cut -d' ' -f1)" || echo "$type $path"
    done)
}
run() {  # FOLDER ARGS...: ./install.sh ARGS run from FOLDER with the test's HOME, its output in $work/log
    local folder=$1
    shift
    (cd "$folder" && HOME=$t/home "$repo/install.sh" "$@") >"$work/log" 2>&1 || fail "install.sh $* failed"
}
t=$work/t
reset() {  # a fresh HOME and working folder
    rm -rf "$t"
    mkdir -p "$t/home" "$t/cwd"
}

echo "--- a relative LV2_DIR is taken from where the script runs, and its install is removed"
reset
run "$t/cwd" plugins/lv2
bundle=$t/cwd/plugins/lv2/OVRA.lv2
[[ -f $bundle/manifest.ttl && -f $bundle/libOVRA.so ]] || fail "no bundle in $bundle"
[[ ! -e $repo/plugins ]] || fail "install.sh put something into the repository's plugins/"
grep -qxF "Installed $bundle" "$work/log" || fail "install.sh did not print the bundle's absolute path $bundle"
bin=$t/home/.local/bin
for program in ovra ovra-render; do
    [[ -x $bin/$program ]] || fail "no $bin/$program"
done
# The installed renderer plays through the installed bundle.
"$bin/ovra-render" --bundle "$bundle" --notes 57:0:0.3 --tail 0.2 --quiet "$work/note.wav" || fail "the installed ovra-render failed"
[[ -s $work/note.wav ]] || fail "the installed ovra-render wrote nothing"
rm -f "$work/note.wav"
run "$t/cwd" --uninstall plugins/lv2
[[ $(tree "$t") == "$(printf 'd ./cwd\nd ./home')" ]] || fail "--uninstall left: $(tree "$t")"

# What a HOME and a working folder hold before, what the user does after installing, and what of
# it must stay: each case installs, then uninstalls, and compares both folders (t/home and t/cwd)
# with what they held before plus what the user made.
#   name | LV2_DIR (relative; empty: the default ~/.lv2) | before | after installing | kept (paths under t/)
cases=(
    "empty home, default folder||:|:|"
    "prefix layout, installed twice|a/prefix/lib/lv2|:|run \"\$t/cwd\" a/prefix/lib/lv2|"
    "foreign files beside and inside|lv2|mkdir -p lv2/Other.lv2 \$t/home/.local/bin && echo theirs >lv2/Other.lv2/manifest.ttl && echo theirs >\$t/home/.local/bin/tool|echo notes >lv2/OVRA.lv2/notes.txt|./cwd/lv2/OVRA.lv2 ./cwd/lv2/OVRA.lv2/notes.txt"
    "a program replaced by the user||:|echo theirs >\$t/home/.local/bin/ovra-render|./home/.local ./home/.local/bin ./home/.local/bin/ovra-render"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name dir setup after kept <<<"$entry"
    echo "--- uninstall: $name"
    reset
    (cd "$t/cwd" && eval "$setup")
    before=$(tree "$t")
    run "$t/cwd" ${dir:+"$dir"}
    if [[ $dir == */lib/lv2 ]]; then
        for program in ovra ovra-render; do
            [[ -x $t/cwd/${dir%/lib/lv2}/bin/$program ]] || fail "$name: no $program in PREFIX/bin"
        done
    fi
    (cd "$t/cwd" && eval "$after")
    expected=$( (echo "$before"; tree "$t" | while read -r type path rest; do
        [[ " $kept " == *" $path "* ]] && echo "$type $path${rest:+ $rest}"; done) | grep . | LC_ALL=C sort -u || true)
    run "$t/cwd" --uninstall ${dir:+"$dir"}
    [[ $(tree "$t") == "$expected" ]] \
        || fail "$name: after --uninstall (< expected, > found): $(diff <(echo "$expected") <(tree "$t"))"
    # It names what it keeps, and only that.
    if [[ $kept == *ovra-render* ]]; then
        grep -q "Kept $t/home/.local/bin/ovra-render" "$work/log" || fail "$name: no word that the changed program was kept"
    elif [[ -z $kept ]] && grep -q "^Kept" "$work/log"; then
        fail "$name: --uninstall kept something: $(grep "^Kept" "$work/log")"
    fi
done

echo "--- uninstall where nothing was installed"
reset
if (cd "$t/cwd" && HOME=$t/home "$repo/install.sh" --uninstall lv2) >"$work/log" 2>&1; then
    fail "--uninstall of a folder holding no install succeeded"
fi
grep -q "nothing that install.sh installed" "$work/log" || fail "no clear message: $(cat "$work/log")"
[[ $(tree "$t") == "$(printf 'd ./cwd\nd ./home')" ]] || fail "--uninstall of nothing made files: $(tree "$t")"
echo "ok"
