#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 on Debian 12 with MinGW-w64, installing what is missing:
#   build-windows/TalvenEQ_artefacts/Release/VST3/TALVEN EQ Free.vst3/Contents/x86_64-win/
# Further build targets may be named as arguments (run-tests.sh adds the wine host tests).
set -euo pipefail
talven_packages=(
    juce-modules-source cmake ninja-build ccache
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev
    libgtest-dev wine wine64 xvfb xauth)
# shellcheck source=../lib/preamble.sh
source "$(dirname "$0")/../lib/preamble.sh"

build="build-windows"

flock "$build_lock" scripts/windows/build-third-party.sh "$build"

# One Windows build, Release with JUCE's assertions logged: the installer ships this very VST3 and the
# wine host tests load it as installed, failing on any assertion it reports (to a debugger's output
# only: nothing is shown or written). The Linux tools, tests and benchmarks stay off: only the VST3
# and, for the wine tests, the host are built for Windows.
cmake -S . -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw64.cmake" \
    -DTALVEN_THIRD_PARTY_PREFIX="$PWD/$build/third-party/prefix" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DCMAKE_BUILD_TYPE=Release -DTALVEN_LOG_ASSERTIONS=ON \
    -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=ON -DTALVEN_BUILD_TOOLS=OFF -DTALVEN_BUILD_HOST=ON > /dev/null

flock "$build_lock" cmake --build "$build" --target TalvenEQ_VST3 "$@"

echo "Built: $build/TalvenEQ_artefacts/Release/VST3/TALVEN EQ Free.vst3"
