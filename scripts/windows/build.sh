#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 on Debian 12 with MinGW-w64, installing what is missing:
#   build-windows/TalvenEQ_artefacts/Release/VST3/TALVEN EQ Free.vst3/Contents/x86_64-win/
# Further build targets may be named as arguments (run-tests.sh adds the wine host tests).
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh \
    juce-modules-source cmake ninja-build ccache \
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev \
    libgtest-dev wine wine64 xvfb xauth

lock=/tmp/talven-build.lock
# The installer's build (scripts/windows/package-installer.sh) names its own folder and turns the
# assertion logging off; it links the libraries cross-built into build-windows.
build=${TALVEN_WINDOWS_BUILD:-build-windows}
log_assertions=${TALVEN_WINDOWS_LOG_ASSERTIONS:-ON}
third_party=build-windows

flock "$lock" scripts/windows/build-third-party.sh "$third_party"

# Release with JUCE's assertions logged, as the host tests need them; the Linux tools, tests and
# benchmarks stay off: only the VST3 and, for the wine tests, the host are built for Windows.
cmake -S . -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw64.cmake" \
    -DTALVEN_THIRD_PARTY_PREFIX="$PWD/$third_party/third-party/prefix" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DCMAKE_BUILD_TYPE=Release -DTALVEN_LOG_ASSERTIONS="$log_assertions" \
    -DTALVEN_BUILD_TESTS=OFF -DTALVEN_BUILD_BENCH=OFF -DTALVEN_BUILD_TOOLS=OFF -DTALVEN_BUILD_HOST=ON > /dev/null

flock "$lock" cmake --build "$build" --target TalvenEQ_VST3 "$@"

echo "Built: $build/TalvenEQ_artefacts/Release/VST3/TALVEN EQ Free.vst3"
