#!/usr/bin/env bash
# Cross-builds the image libraries that Debian's JUCE takes from the system (libpng, libjpeg-turbo)
# and Google Benchmark (for the process benchmark under wine) as static MinGW-w64 libraries, from
# Debian's own source packages at the versions the Linux build uses. zlib comes ready-made from
# libz-mingw-w64-dev.
#
# Usage: scripts/windows/build-third-party.sh <build-windows folder>
# Leaves headers and static libraries in <folder>/third-party/prefix; does nothing when that prefix
# already holds these versions.
set -euo pipefail

# Debian bookworm's source versions (point releases); apt-get source must give exactly these. The
# security archive's source pool is not reachable from here, so only bookworm's own entries are added.
pinned=(
    "libpng1.6 1.6.39-2+deb12u5"
    "libjpeg-turbo 1:2.1.5-2"
    "benchmark 1.7.1-1"
)

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="$(realpath -m "${1:?usage: $0 <build-windows folder>}")"
root="$build_dir/third-party"
prefix="$root/prefix"
stamp="$prefix/versions"
toolchain="$repo/cmake/toolchain-mingw64.cmake"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(printf '%s\n' "${pinned[@]}")" ]; then
    exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt-get source needs source entries; ours mirror the bookworm entry of Debian's own sources file.
sources_file=/etc/apt/sources.list.d/talven-deb-src.sources
if [ ! -f "$sources_file" ]; then
    echo "Adding Debian bookworm source entries in $sources_file"
    "${sudo_cmd[@]}" tee "$sources_file" > /dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    "${sudo_cmd[@]}" apt-get update -qq
fi

rm -rf "$root"
mkdir -p "$root/src" "$prefix"

fetch_source() # <package> <version>: unpacks Debian's patched source into $root/src/<package>
{
    local package="$1" version="$2" offered
    # The .dsc file name carries the version apt-get source picks, without the epoch.
    offered="$(cd "$root/src" && apt-get source --print-uris "$package" 2>/dev/null \
               | awk '$2 ~ /\.dsc$/ { sub(/^.*_/, "", $2); sub(/\.dsc$/, "", $2); print $2 }')"

    if [ "$offered" != "${version#*:}" ]; then
        echo "error: apt-get source $package gives version '${offered:-none}', this build is pinned to $version." >&2
        echo "Update the pinned version in $0 after checking the new source package." >&2
        exit 1
    fi

    (cd "$root/src" && apt-get source -qq "$package=$version" > /dev/null 2>&1) \
        || { echo "error: apt-get source $package=$version failed" >&2; exit 1; }
    mv "$root/src/$(cd "$root/src" && ls -d "$package"-*/ | head -1)" "$root/src/$package"
}

cross_build() # <source folder> <cmake options...>
{
    local source="$1"; shift
    cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -Wno-dev "$@" > "$source/configure.log"
    cmake --build "$source/build" > "$source/build.log"
    cmake --install "$source/build" > /dev/null
}

echo "== Cross-building libpng, libjpeg-turbo and Google Benchmark for Windows (static)"
for entry in "${pinned[@]}"; do
    fetch_source $entry
done

cross_build "$root/src/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON

# The SIMD code needs nasm; JUCE only decodes the odd embedded image, so the portable code is enough.
cross_build "$root/src/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

# Debian's source asks git for the version, which a source package has not: it is given as Debian does.
cross_build "$root/src/benchmark" -DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF \
    -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON

# JUCE reads the library's internals (it defines JPEG_INTERNALS), and it names `boolean` inside its
# own namespace, so the typedef must not be skipped when the Windows headers already declared one.
cp "$root/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
sed -i 's/^#ifndef __RPCNDR_H__.*$/#if 1 \/\/ always: JUCE wraps this header in its own namespace/' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" \
    || { echo "error: jconfig.h no longer declares boolean as expected" >&2; exit 1; }

printf '%s\n' "${pinned[@]}" > "$stamp"
echo "Third-party libraries in $prefix"
