#!/usr/bin/env bash
# Builds OVRA (Release), installs the OVRA.lv2 bundle where LV2 hosts look (and the OVRA.vst3
# bundle where VST3 hosts look, when the build makes one), the standalone application `ovra` and
# the offline renderer `ovra-render`, and shows that a real LV2 host sees the bundle.
# Usage: ./install.sh [LV2_DIR]                 (default: ~/.lv2)
#        ./install.sh --uninstall [LV2_DIR]     removes what ./install.sh LV2_DIR installed
# LV2_DIR is taken relative to the folder the script is run from. When it is PREFIX/lib/lv2, the
# programs go to PREFIX/bin and a VST3 bundle to PREFIX/lib/vst3; otherwise to ~/.local/bin and
# ~/.vst3.
#   OVRA_BUILD_DIR  the build folder to build and install from (default: build in the repository)
set -euo pipefail
uninstall=0
if [[ ${1:-} == --uninstall ]]; then
    uninstall=1
    shift
fi
[[ $# -le 1 && ${1:-} != -* ]] || { sed -n '5,6p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
prefix=$(realpath -m -- "${1:-$HOME/.lv2}")
build=""
[[ -n ${OVRA_BUILD_DIR:-} ]] && build=$(realpath -m -- "$OVRA_BUILD_DIR")
cd "$(dirname "${BASH_SOURCE[0]}")"
build=${build:-$PWD/build}
jobs=$(nproc 2>/dev/null || echo 2)

case $prefix in
    */lib/lv2) bindir=${prefix%/lib/lv2}/bin vst3dir=${prefix%/lv2}/vst3 ;;
    *) bindir=$HOME/.local/bin vst3dir=$HOME/.vst3 ;;
esac

# What was installed is listed in the bundle, one line for each file (with its checksum, so
# that a file changed or replaced since is left alone) and for each folder the script made
# (removed again once empty): `file SHA256 PATH` or `dir - PATH`.
manifest=$prefix/OVRA.lv2/.install-manifest

if ((uninstall)); then
    [[ -f $manifest ]] || { echo "install.sh: nothing that install.sh installed is in $prefix (no $manifest)" >&2; exit 1; }
    files=() dirs=()
    while read -r kind sum path; do
        case $kind in
            file) files+=("$sum $path") ;;
            dir) dirs+=("$path") ;;
        esac
    done <"$manifest"
    for entry in "${files[@]}"; do
        sum=${entry%% *} path=${entry#* }
        [[ -e $path ]] || continue
        if [[ $(sha256sum <"$path") == "$sum  -" ]]; then
            rm -f -- "$path"
            echo "Removed $path"
        else
            echo "Kept $path: it changed after it was installed" >&2
        fi
    done
    rm -f -- "$manifest"
    # Deepest first: the bundle, then the folders above it that the install made.
    while read -r dir; do
        rmdir -- "$dir" 2>/dev/null && echo "Removed $dir/" || true
    done < <(printf '%s\n' "${dirs[@]}" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
    [[ -d $prefix/OVRA.lv2 ]] && echo "Kept $prefix/OVRA.lv2: it holds files install.sh did not install" >&2
    exit 0
fi

tools/ensure-packages build

if [[ -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=OFF >/dev/null
fi
targets=(OVRA_LV2 OVRA_Standalone ovra-render ovra-inspect)
vst3=0
if grep -qw OVRA_VST3 <<<"$(cmake --build "$build" --target help)"; then
    vst3=1
    targets+=(OVRA_VST3)
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# The folders that do not exist yet, outermost first: they are the install's own.
made=()
if [[ -f $manifest ]]; then
    while read -r kind sum path; do [[ $kind == dir ]] && made+=("$path"); done <"$manifest"
fi
new_folders() {  # DIR: appends DIR and each missing folder above it to `made`, outermost first
    local dir=$1 missing=()
    while [[ ! -e $dir ]]; do
        missing=("$dir" "${missing[@]}")
        dir=$(dirname "$dir")
    done
    made+=("${missing[@]}")
}
new_folders "$prefix"
new_folders "$bindir"
mkdir -p "$prefix" "$bindir"
if ((vst3)); then
    new_folders "$vst3dir"
    mkdir -p "$vst3dir"
fi

# The build's install rules lay out PREFIX/lib/lv2/OVRA.lv2, PREFIX/lib/vst3/OVRA.vst3 and
# PREFIX/bin; each component goes into a staging folder beside its destination first and is then
# moved into place, so a host never sees half a bundle and a running ovra keeps its file.
staging=()
trap 'rm -rf "${staging[@]}"' EXIT
stage() {  # VARIABLE COMPONENT DESTINATION_DIR: installs the component under a new folder there
    local folder
    folder=$(mktemp -d "$3/.OVRA-install.XXXXXX")
    staging+=("$folder")
    cmake --install "$build" --component "$2" --prefix "$folder" >/dev/null
    printf -v "$1" %s "$folder"
}
stage bundle bundle "$prefix"
stage standalone standalone "$bindir"
stage render render "$bindir"
((vst3)) && stage vst3bundle vst3 "$vst3dir"

listed() {  # STAGED TARGET: the manifest's lines for a staged file or bundle installed as TARGET
    local path
    find "$1" -printf '%y %P\n' | while read -r type path; do
        case $type in
            d) echo "dir - $2${path:+/$path}" ;;
            *) echo "file $(sha256sum <"$1${path:+/$path}" | cut -d' ' -f1) $2${path:+/$path}" ;;
        esac
    done
}
{
    [[ ${#made[@]} -gt 0 ]] && printf 'dir - %s\n' "${made[@]}"
    listed "$bundle/lib/lv2/OVRA.lv2" "$prefix/OVRA.lv2"
    ((vst3)) && listed "$vst3bundle/lib/vst3/OVRA.vst3" "$vst3dir/OVRA.vst3"
    listed "$standalone/bin/ovra" "$bindir/ovra"
    listed "$render/bin/ovra-render" "$bindir/ovra-render"
} | awk '!seen[$0]++' >"$bundle/manifest"
mv "$bundle/manifest" "$bundle/lib/lv2/OVRA.lv2/.install-manifest"

replace_bundle() {  # STAGED TARGET: moves the staged bundle to TARGET in place of the one there
    rm -rf "$2.old"
    [[ -d $2 ]] && mv "$2" "$2.old"
    mv "$1" "$2"
    rm -rf "$2.old"
    echo "Installed $2"
}
replace_bundle "$bundle/lib/lv2/OVRA.lv2" "$prefix/OVRA.lv2"
((vst3)) && replace_bundle "$vst3bundle/lib/vst3/OVRA.vst3" "$vst3dir/OVRA.vst3"
mv -f "$standalone/bin/ovra" "$bindir/ovra"
echo "Installed $bindir/ovra, the standalone OVRA (JACK or ALSA audio, MIDI inputs, an on-screen keyboard)"
mv -f "$render/bin/ovra-render" "$bindir/ovra-render"
echo "Installed $bindir/ovra-render, which renders MIDI files and note lists through OVRA into WAV files"
rm -rf "${staging[@]}"
trap - EXIT
case ":$PATH:" in
    *":$bindir:"*) echo "  Start them with: ovra, ovra-render --help" ;;
    *) echo "  Start them with: $bindir/ovra, $bindir/ovra-render --help   ($bindir is not on your PATH)" ;;
esac
echo "  Remove them with: $PWD/install.sh --uninstall $prefix"

echo
echo "What an LV2 host (lilv) finds there:"
"$build/tools/lv2host/ovra-inspect" "$prefix/OVRA.lv2"

echo
echo "A short phrase through three presets, rendered offline by ovra-render from the installed bundle:"
demo="$build/demo"
mkdir -p "$demo"
phrase="45:0:0.4:100,52:0.45:0.4:84,57:0.9:0.4:96,60:1.35:0.85:112,55:2.3:0.3:80,57:2.7:1.3:120"
for preset in 1 4 12; do
    out="$demo/preset-$(printf %02d "$preset").wav"
    "$bindir/ovra-render" --bundle "$prefix/OVRA.lv2" --preset "$preset" --notes "$phrase" --tail 3 --quiet "$out"
    name=$("$bindir/ovra-render" --list-presets | sed -n "${preset}p" | sed 's/^ *[0-9]* *[0-9]* *//')
    echo "  $out   ($name)"
done
