#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the folder layering, the formatting and the
# shell scripts' lint, the unit and host tests, the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer with the bounded fuzz runs, the concurrency tests under ThreadSanitizer,
# the Debian package and the Windows installer tested as installed with the Windows engine tests and
# benchmark under wine, and the arm64 build tested under emulation.
set -euo pipefail
# shellcheck source=lib/preamble.sh
source "$(dirname "$0")/lib/preamble.sh"

echo "== Folder layering: no include of src/ runs upward, sideways, or backward inside a folder"
python3 scripts/show-layer-includes.py src

echo "== Formatting (clang-format) and the shell scripts (shellcheck)"
scripts/check-format.sh
git ls-files '*.sh' | xargs shellcheck -S warning

echo "== Build and test (RelWithDebInfo, JUCE assertions on)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEN_LOG_ASSERTIONS=ON > /dev/null
flock "$build_lock" cmake --build build
"${screen[@]}" ctest --test-dir build --output-on-failure

echo "== DSP tests again with the portable filter path forced (two doubles per vector, nothing chosen at run time)"
TALVEN_DSP_INSTRUCTIONS=portable build/tests/talven_tests_dsp
TALVEN_DSP_INSTRUCTIONS=portable build/tests/talven_tests_plugin \
    --gtest_filter='ProcessorAudio.*:EqEnginePrecision.*:Transitions.*:SpectrumAnalyser.*:AnalyserConcurrency.*'

echo "== AddressSanitizer, UndefinedBehaviorSanitizer and fuzzing (clang)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTALVEN_SANITIZE=ON -DTALVEN_FUZZ=ON -DTALVEN_LOG_ASSERTIONS=ON \
    -DTALVEN_BUILD_FORMATS=OFF -DTALVEN_BUILD_HOST=OFF -DTALVEN_BUILD_BENCH=OFF -DTALVEN_BUILD_TOOLS=OFF > /dev/null
flock "$build_lock" cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "${screen[@]}" ctest --test-dir build-asan --output-on-failure

echo "== ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVEN_TSAN=ON -DTALVEN_LOG_ASSERTIONS=ON \
    -DTALVEN_BUILD_FORMATS=OFF -DTALVEN_BUILD_HOST=OFF -DTALVEN_BUILD_BENCH=OFF -DTALVEN_BUILD_TOOLS=OFF > /dev/null
flock "$build_lock" cmake --build build-tsan --target talven_tests_dsp talven_tests_plugin
for suite in dsp plugin; do
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        build-tsan/tests/talven_tests_$suite --gtest_filter='*Concurrency*'
done

echo "== Debian package: Release build, lintian, installed with dpkg, used, purged"
tests/package/deb-package-test.sh

echo "== Windows x64 VST3 (MinGW-w64 cross-build), host tests under wine"
windows_start=$SECONDS
# The installer test builds the VST3, the installer and the host tests, installs silently and runs the
# host tests on the installed VST3.
"${screen[@]}" tests/package/windows-installer-test.sh
"${screen[@]}" tests/windows/wide-kernels-test.sh
echo "Windows stage took $((SECONDS - windows_start)) s"

echo "== Linux arm64 (cross-built), its .deb checked by lintian, tests and a render under qemu-aarch64-static"
arm64_start=$SECONDS
tests/arm64/arm64-test.sh
echo "arm64 stage took $((SECONDS - arm64_start)) s"
