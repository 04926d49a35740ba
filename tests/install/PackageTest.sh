#!/usr/bin/env bash
# The Debian package as CPack makes it from this build: what it holds and where, its binaries
# stripped and its plug-in not executable, its dependencies computed, and lintian's verdict, no
# error and no warning that the package does not override.
# Usage: PackageTest.sh BUILD_DIR HAS_VST3 (1 when the build makes a VST3 bundle, 0 otherwise)
set -euo pipefail
build=$1
hasVst3=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian readelf; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/ensure-packages build test installs it)"
done

# Into a folder of the test's own, so that the build's own package and staging stay as they are.
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/ovra_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single ovra_*.deb: ${debs[*]}"
deb=${debs[0]}
echo "package: ${deb##*/}"

# Paths as dpkg-deb lists them, each with its mode and owner.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$work/contents"
expected=(
    ./usr/bin/ovra
    ./usr/bin/ovra-render
    ./usr/lib/lv2/OVRA.lv2/libOVRA.so
    ./usr/lib/lv2/OVRA.lv2/manifest.ttl
    ./usr/lib/lv2/OVRA.lv2/dsp.ttl
    ./usr/lib/lv2/OVRA.lv2/ui.ttl
    ./usr/lib/lv2/OVRA.lv2/presets.ttl
    ./usr/share/doc/ovra/copyright
    ./usr/share/doc/ovra/changelog.Debian.gz
    ./usr/share/man/man1/ovra.1.gz
    ./usr/share/man/man1/ovra-render.1.gz
    ./usr/share/lintian/overrides/ovra
)
((hasVst3)) && expected+=(./usr/lib/vst3/OVRA.vst3/Contents/x86_64-linux/OVRA.so)
for path in "${expected[@]}"; do
    grep -q " $path\$" "$work/contents" || fail "the package has no $path"
done
awk '$1 !~ /^d/ && $3 !~ /^\.\/usr\/(bin\/[^\/]+|lib\/lv2\/OVRA\.lv2\/[^\/]+|lib\/vst3\/OVRA\.vst3\/.+|share\/(doc\/ovra|man\/man1|lintian\/overrides)\/[^\/]+)$/ { print }' \
    "$work/contents" | grep . && fail "the package holds files outside the places it installs to (above)"
awk '$2 != "root/root" { print }' "$work/contents" | grep . && fail "files not owned by root (above)"
grep -E '^-rwxr-xr-x .* ./usr/bin/ovra(-render)?$' "$work/contents" | wc -l | grep -qx 2 \
    || fail "ovra and ovra-render are not both executable"
# Plug-ins are loaded, never run: no shared object is executable.
awk '$3 ~ /\.so$/ && $1 != "-rw-r--r--" { print }' "$work/contents" | grep . \
    && fail "shared objects that are not plain readable files, 0644 (above)"

# Every ELF file, whichever rule installed it, without its symbols.
dpkg-deb -x "$deb" "$work/root"
elves=0
while read -r file; do
    [[ $(head -c 4 "$file" | od -An -t x1 | tr -d ' ') == 7f454c46 ]] || continue
    elves=$((elves + 1))
    readelf -S -W "$file" | grep -qE ' \.(symtab|debug_info|comment) ' && fail "${file#"$work/root"} is not stripped"
done < <(find "$work/root" -type f)
((elves == 3 + hasVst3)) || fail "$elves ELF files in the package, expected $((3 + hasVst3))"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Found by dpkg-shlibdeps (with versions) and the libraries the framework opens at run time.
for package in 'libc6 (>=' 'liblilv-0-0 (>=' 'libasound2 (>=' 'libfreetype6 (>=' libx11-6 libxext6; do
    grep -qF "$package" <<<"$depends" || fail "Depends lacks $package"
done
[[ -n $(dpkg-deb -f "$deb" Description | sed -n '2,$p') ]] || fail "the package has no long description"

# Overridden tags are shown too (O:), each with the reason the overrides file gives.
echo "lintian:"
lintian --show-overrides "$deb" >"$work/lintian" 2>&1 || fail "lintian failed: $(cat "$work/lintian")"
sed 's/^/  /' "$work/lintian"
grep -qE '^[EW]: ' "$work/lintian" && fail "lintian reports errors or warnings that are not overridden"
true
