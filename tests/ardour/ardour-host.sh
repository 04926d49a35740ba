# Sourced after tests/support/realhost.sh by the tests that run OVRA in Ardour 7.3: Ardour's
# caches and settings in the test's own folder, its processor flags, and OVRA's VST3 bundle
# indexed as ardour-vst3-scanner indexes it.
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

# Ardour 7.3's AVX-512 routines for mixing and copying buffers write past the end of their
# destination for some pairs of alignments of it and the source: by 4 floats when one lies 16
# and the other 48 bytes past a multiple of 64. An export mixes each master port into a buffer of
# its own on the heap, and so, whenever the heap puts those two that way (3 % of exports with
# this session on an AVX-512 machine), the export corrupts the heap and aborts in a later free
# ("double free or corruption", "free(): invalid size"). Ardour takes its processor's features
# from ARDOUR_FPU_FLAGS instead of detecting them when that is set, so it gets all this
# processor has that it uses, but AVX-512: flush to zero and denormals are zero with SSE (1, 2,
# 4), SSE2 (8), AVX (16) and FMA (64), not AVX-512F (128).
# Fails where there is nothing to set: not x86-64, or no list of the processor's flags.
ardour_fpu_flags() {
    local flags=0 cpu
    [[ $(uname -m) == x86_64 ]] && cpu=$(grep -m1 '^flags' /proc/cpuinfo) || return 1
    [[ " $cpu " == *" sse "* ]] && ((flags |= 1 | 4))
    [[ " $cpu " == *" sse2 "* ]] && ((flags |= 2 | 8))
    [[ " $cpu " == *" avx "* ]] && ((flags |= 16))
    [[ " $cpu " == *" avx "* && " $cpu " == *" fma "* ]] && ((flags |= 64))
    echo "$flags"
}
if flags=$(ardour_fpu_flags); then
    export ARDOUR_FPU_FLAGS=$flags
fi

# index_vst3 BUNDLE: makes the VST3 bundle at BUNDLE the only one Ardour knows, and sets
# vst3Id to the class id Ardour knows it by, as the scanner read it from the module.
# ardour7-lua never scans: it loads what the index that ardour-vst3-scanner writes in the cache
# names, and finds the bundle through VST3_PATH. It ignores an index that is not newer, in
# whole seconds, than the module, so the scanner reads a copy dated a minute back; the build's
# own module keeps its date. Only that copy is in the path and in the index.
index_vst3() {
    local bundle=$1 module index
    [[ -f $bundle/Contents/x86_64-linux/OVRA.so ]] || fail "no VST3 bundle at $bundle"
    mkdir -p "$work/vst3"
    cp -R "$bundle" "$work/vst3/OVRA.vst3"
    module=$work/vst3/OVRA.vst3/Contents/x86_64-linux/OVRA.so
    touch -d "@$(($(date +%s) - 60))" "$module"
    export VST3_PATH=$work/vst3
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$work/vst3/OVRA.vst3" >>"$log" 2>&1 \
        || fail "ardour-vst3-scanner could not index the bundle"
    index=$(grep -l -F "module=\"$module\"" "$XDG_CACHE_HOME"/ardour7/vst/*.v3i 2>/dev/null | head -1)
    [[ -n $index ]] || fail "ardour-vst3-scanner wrote no index for $module"
    vst3Id=$(sed -n 's/.*<VST3Info uid="\([0-9A-F]\{32\}\)".*/\1/p' "$index")
    [[ -n $vst3Id ]] || fail "the scanner's index names no class id: $(cat "$index")"
    echo "ok: ardour-vst3-scanner indexed OVRA as class $vst3Id"
}
