#!/usr/bin/env bash
# Builds OVRA (Release), installs the OVRA.lv2 bundle where LV2 hosts look, the OVRA.vst3 bundle
# where VST3 hosts look and the standalone application `ovra`, and shows that a real LV2 host
# sees the bundle.
# Usage: ./install.sh [LV2_DIR]     (default: ~/.lv2)
# When LV2_DIR is PREFIX/lib/lv2, the VST3 bundle goes to PREFIX/lib/vst3 and the standalone to
# PREFIX/bin; otherwise to ~/.vst3 and ~/.local/bin.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
prefix=${1:-$HOME/.lv2}
build=build
jobs=$(nproc 2>/dev/null || echo 2)

tools/ensure-packages build

if [[ -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DOVRA_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "$jobs" --target OVRA_LV2 OVRA_VST3 OVRA_Standalone ovra-inspect

# The build's install rules lay out PREFIX/lib/lv2/OVRA.lv2 and PREFIX/bin/ovra; each goes into a
# staging folder beside its destination first and is then moved into place, so a host never
# sees half a bundle and a running ovra keeps its file.
staged() {  # COMPONENT DESTINATION_DIR: installs the component under a fresh folder in DESTINATION_DIR
    local folder
    folder=$(mktemp -d "$2/.OVRA-install.XXXXXX")
    cmake --install "$build" --component "$1" --prefix "$folder" >/dev/null || { rm -rf "$folder"; return 1; }
    echo "$folder"
}

mkdir -p "$prefix"
staging=$(staged bundle "$prefix")
trap 'rm -rf "$staging"' EXIT
rm -rf "$prefix/OVRA.lv2.old"
[[ -d $prefix/OVRA.lv2 ]] && mv "$prefix/OVRA.lv2" "$prefix/OVRA.lv2.old"
mv "$staging/lib/lv2/OVRA.lv2" "$prefix/OVRA.lv2"
rm -rf "$prefix/OVRA.lv2.old" "$staging"
trap - EXIT
echo "Installed $prefix/OVRA.lv2"

case $prefix in
    */lib/lv2) bindir=${prefix%/lib/lv2}/bin vst3dir=${prefix%/lv2}/vst3 ;;
    *) bindir=$HOME/.local/bin vst3dir=$HOME/.vst3 ;;
esac
mkdir -p "$vst3dir"
staging=$(staged vst3 "$vst3dir")
trap 'rm -rf "$staging"' EXIT
rm -rf "$vst3dir/OVRA.vst3.old"
[[ -d $vst3dir/OVRA.vst3 ]] && mv "$vst3dir/OVRA.vst3" "$vst3dir/OVRA.vst3.old"
mv "$staging/lib/vst3/OVRA.vst3" "$vst3dir/OVRA.vst3"
rm -rf "$vst3dir/OVRA.vst3.old" "$staging"
trap - EXIT
echo "Installed $vst3dir/OVRA.vst3"

mkdir -p "$bindir"
staging=$(staged standalone "$bindir")
trap 'rm -rf "$staging"' EXIT
mv -f "$staging/bin/ovra" "$bindir/ovra"
rm -rf "$staging"
trap - EXIT
echo "Installed $bindir/ovra, the standalone OVRA (JACK or ALSA audio, MIDI inputs, an on-screen keyboard)"
case ":$PATH:" in
    *":$bindir:"*) echo "  Start it with: ovra" ;;
    *) echo "  Start it with: $bindir/ovra   ($bindir is not on your PATH)" ;;
esac

echo
echo "What an LV2 host (lilv) finds there:"
"$build/tools/lv2host/ovra-inspect" "$prefix/OVRA.lv2"

echo
echo "A short phrase through three presets, rendered offline by ovra-render from the installed bundle:"
cmake --build "$build" --parallel "$jobs" --target ovra-render >/dev/null
render="$build/tools/ovra-render/ovra-render"
demo="$build/demo"
mkdir -p "$demo"
phrase="45:0:0.4:100,52:0.45:0.4:84,57:0.9:0.4:96,60:1.35:0.85:112,55:2.3:0.3:80,57:2.7:1.3:120"
for preset in 1 4 12; do
    out="$demo/preset-$(printf %02d "$preset").wav"
    "$render" --bundle "$prefix/OVRA.lv2" --preset "$preset" --notes "$phrase" --tail 3 --quiet "$out"
    name=$("$render" --list-presets | sed -n "${preset}p" | sed 's/^ *[0-9]* *[0-9]* *//')
    echo "  $(pwd)/$out   ($name)"
done
