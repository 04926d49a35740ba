#!/usr/bin/env bash
# The Debian package as CPack makes it from this build: what it holds and where, its binaries
# stripped and its plug-in not executable, its dependencies computed, and lintian's verdict, no
# error and no warning that the package does not override.
# Usage: PackageTest.sh BUILD_DIR
set -euo pipefail
build=$1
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
for path in "${expected[@]}"; do
    grep -q " $path\$" "$work/contents" || fail "the package has no $path"
done
awk '$1 !~ /^d/ && $3 !~ /^\.\/usr\/(bin|lib\/lv2\/OVRA\.lv2|lib\/vst3\/OVRA\.vst3|share\/(doc\/ovra|man\/man1|lintian\/overrides))\/[^\/]+$/ { print }' \
    "$work/contents" | grep . && fail "the package holds files outside the places it installs to (above)"
awk '$2 != "root/root" { print }' "$work/contents" | grep . && fail "files not owned by root (above)"
grep -E '^-rwxr-xr-x .* ./usr/bin/ovra(-render)?$' "$work/contents" | wc -l | grep -qx 2 \
    || fail "ovra and ovra-render are not both executable"
grep -E '^-rw-r--r-- .* ./usr/lib/lv2/OVRA.lv2/libOVRA.so$' "$work/contents" >/dev/null \
    || fail "the plug-in is not a plain readable file (0644): $(grep libOVRA "$work/contents")"

dpkg-deb -x "$deb" "$work/root"
for binary in usr/bin/ovra usr/bin/ovra-render usr/lib/lv2/OVRA.lv2/libOVRA.so; do
    readelf -S -W "$work/root/$binary" | grep -qE ' \.(symtab|debug_info|comment) ' \
        && fail "$binary is not stripped"
done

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
