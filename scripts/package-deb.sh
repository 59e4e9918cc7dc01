#!/usr/bin/env bash
# Builds the Debian package of the plug-in: the VST3 in /usr/lib/vst3, the LV2 bundle in /usr/lib/lv2,
# the Standalone app and talven-render in /usr/bin, a desktop entry with its icon, man pages, the
# copyright file and the changelog. Leaves
#   <build>/<package>_<version>_<architecture>.deb
# and prints its path last. Names, version and maker come from the configured build (package.env).
#
# Usage: scripts/package-deb.sh [architecture]
# For this machine's architecture (the default) it makes a Release build of its own, build-deb/. For
# arm64 it cross-builds in build-arm64/, the build the emulated arm64 tests run from (so Release with
# JUCE's assertions logged, as the Windows build: CI has room for one arm64 build), against the system
# root of scripts/arm64/make-sysroot.sh, whose package list resolves the arm64 dependencies.
set -euo pipefail
architecture="${1:-$(dpkg --print-architecture)}"
talven_packages=(juce-modules-source cmake g++ ninja-build ccache pkg-config libfontconfig-dev dpkg-dev help2man)
case "$architecture" in
    "$(dpkg --print-architecture)") cross=no ;;
    arm64) cross=yes; talven_packages+=(crossbuild-essential-arm64 qemu-user-static) ;;
    *) echo "error: packages are made for $(dpkg --print-architecture) or arm64, not $architecture" >&2; exit 2 ;;
esac
# shellcheck source=lib/preamble.sh
source "$(dirname "$0")/lib/preamble.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$cross" = yes ]; then
    build="build-arm64"
    sysroot="$PWD/$build/sysroot"
    scripts/arm64/make-sysroot.sh "$sysroot"
    # The tests, the host and the tools are configured too (the emulated tests build them in this
    # folder); only what the package holds is built here.
    build_options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-arm64.cmake" -DTALVEN_ARM64_SYSROOT="$sysroot"
        -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 -DTALVEN_LOG_ASSERTIONS=ON -DTALVEN_BUILD_BENCH=OFF)
    strip=aarch64-linux-gnu-strip
    # The arm64 talven-render answers help2man under the emulator, by its own name.
    mkdir "$work/bin"
    printf '#!/bin/sh\nexec qemu-aarch64-static -L "%s" "%s" "$@"\n' "$sysroot" "$PWD/$build/deb-root/usr/bin/talven-render" > "$work/bin/talven-render"
    chmod +x "$work/bin/talven-render"
    render_command="$work/bin/talven-render"
    # Which package holds an arm64 library, and its shlibs and symbols files: the system root's own list.
    query_packages=(dpkg-query --admindir="$sysroot/var/lib/dpkg")
    shlibdeps_options=(--admindir="$sysroot/var/lib/dpkg" -l"$sysroot/usr/lib/aarch64-linux-gnu" -l"$sysroot/lib/aarch64-linux-gnu")
else
    build="build-deb"
    # Only what the package holds is built: the tests, benchmarks and the test host stay off.
    build_options=(-DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF -DTALVEN_BUILD_HOST=OFF)
    strip="strip"
    render_command=
    query_packages=(dpkg-query)
    shlibdeps_options=()
fi

# Dates in the package (changelog, man pages, file times) are the last commit's, so that building
# the same commit again gives the same package. Never later than now, though: on a machine whose clock
# is behind the commit's, installed files dated in the future look newer than any cache made of them,
# and hosts such as Ardour then drop their scan of the plug-in as stale.
now=$(date +%s)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo "$now")
SOURCE_DATE_EPOCH=$((SOURCE_DATE_EPOCH < now ? SOURCE_DATE_EPOCH : now))
export SOURCE_DATE_EPOCH

stage="$PWD/$build/deb-root"

# Debian's hardening flags (without its -O2 and -g: the Release build optimises, the package ships
# stripped binaries; without its file-prefix map, which would keep ccache from sharing across checkouts).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH="$architecture"
debian_flags() { dpkg-buildflags --get "$1" | tr ' ' '\n' | grep -v -E '^(-g|-O2|-ffile-prefix-map=.*)$' | paste -sd' '; }
linker_flags=$(debian_flags LDFLAGS)

cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release "${build_options[@]}" \
    -DCMAKE_C_FLAGS="$(debian_flags CPPFLAGS) $(debian_flags CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$(debian_flags CPPFLAGS) $(debian_flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" -DCMAKE_SHARED_LINKER_FLAGS="$linker_flags" \
    -DCMAKE_MODULE_LINKER_FLAGS="$linker_flags" > /dev/null
flock "$build_lock" cmake --build "$build" \
    --target TalvenEQ_VST3 TalvenEQ_LV2 TalvenEQ_Standalone talven-render

# shellcheck source=../packaging/package.env.in
source "$build/package.env"
deb="$build/${package_name}_${version}_${architecture}.deb"
doc="$stage/usr/share/doc/$package_name"

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr > /dev/null

# JUCE is linked in statically: its copyright file goes with ours (the copyright file refers to it).
cp /usr/share/doc/juce-modules-source/copyright "$doc/JUCE.copyright"

mapfile -t elf_files < <(find "$stage" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF"' sh {} \; -print)
for file in "${elf_files[@]}"; do
    case "$file" in
        *.so) "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
        *) "$strip" --remove-section=.comment --remove-section=.note "$file" ;;
    esac
done

# help2man sets every word after a space and a hyphen in bold as an option: negative numbers are not.
render_man="$stage/usr/share/man/man1/talven-render.1"
help2man --no-info --name="renders audio files through $product_name" --include="$build/packaging/talven-render.h2m" \
    --output="$render_man" "${render_command:-$stage/usr/bin/talven-render}"
sed -i -E 's/\\fB\\-([0-9][0-9.]*)\\fR/\\-\1/g' "$render_man"
gzip -9n "$stage"/usr/share/man/man1/*.1 "$doc/changelog"

# Ownership is root's in the package (dpkg-deb --root-owner-group); modes do not depend on the umask.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

# Depends: the shared libraries the binaries link, as dpkg-shlibdeps resolves them.
shlibs_dir="$work/shlibs"
mkdir -p "$shlibs_dir/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package_name" "$package_name" > "$shlibs_dir/debian/control"
depends=$(cd "$shlibs_dir" && dpkg-shlibdeps "${shlibdeps_options[@]}" -O -e "${elf_files[@]}" 2> /dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "error: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# The libraries JUCE loads at run time only when a window opens (the X11 family), named in the binaries
# but not linked; each resolved to the package that holds it here. Without libX11 no window opens at
# all, so its package is a dependency; the others (cursors, screen sizes, GL) are recommended.
package_of() { "${query_packages[@]}" -S "*/$1" 2> /dev/null | head -n 1 | sed 's/[:,].*//'; }
linked=$(for file in "${elf_files[@]}"; do readelf -d "$file" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'; done | sort -u)
loaded=$(for file in "${elf_files[@]}"; do strings -a "$file"; done | grep -E '^lib[[:alnum:]_+-]+\.so\.[0-9]+$' | sort -u)
x11_package=$(package_of libX11.so.6)
[ -n "$x11_package" ] || { echo "error: no package holds libX11.so.6" >&2; exit 1; }
recommends=$(comm -13 <(echo "$linked") <(echo "$loaded") | while read -r soname; do package_of "$soname"; done |
    grep -vx "$x11_package" | sort -u | paste -sd, | sed 's/,/, /g')
# The Japanese tooltips need a Japanese typeface that JUCE can draw: a TrueType or OpenType file, not a
# collection (.ttc), which is all fonts-noto-cjk has.
depends="$depends, $x11_package, fonts-ipafont-gothic"
# JUCE's sources are compiled in: the exact version built with, as its source package names it.
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' juce-modules-source)

# The configured control file with the measured fields put in before the description.
installed_size=$(du -sk "$stage" | cut -f1)
mkdir -p "$stage/DEBIAN"
awk -v arch="$architecture" -v size="$installed_size" -v depends="$depends" -v recommends="$recommends" \
    -v built_using="$built_using" '
    /^Description:/ {
        print "Architecture: " arch; print "Installed-Size: " size; print "Depends: " depends
        if (recommends != "") print "Recommends: " recommends
        print "Built-Using: " built_using
    }
    { print }' "$build/packaging/control" > "$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
