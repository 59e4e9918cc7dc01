#!/usr/bin/env bash
# The filter engine's wide paths on Windows: builds the engine's tests and the process benchmark for
# Windows (build-windows/) and runs them under wine. The tests run every instruction set the processor
# offers against the scalar path; the benchmark must choose the widest set the processor has, as Linux
# names them in /proc/cpuinfo, and prints its ratios on every path down to the portable one: the static
# rows, whose figures hold on every platform (the rows that move settings run the same kernels). The
# repetitions of the reference and the cases run in random order, so that a load that comes and goes
# during the run weighs on the reference as on the cases, and each ratio is of their best repetitions.
# Give it a display (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/windows/build.sh talven_tests_windows_dsp talven_bench_process > /dev/null
bundle="$PWD/build-windows/TalvenEQ_artefacts/Release/VST3/TALVEN EQ Free.vst3"
run_in_wine() { tests/windows/run-in-wine.sh "$1" "$bundle" "${@:2}"; }

echo "== Filter engine tests (every instruction set against the scalar path) under wine"
run_in_wine build-windows/tests/windows/talven_tests_windows_dsp.exe 2>&1 | tee build-windows/dsp-tests.log
if grep -q "JUCE Assertion failure" build-windows/dsp-tests.log; then echo "FAIL: a JUCE assertion failed"; exit 1; fi

has_flags() { local flag; for flag; do grep -m 1 '^flags' /proc/cpuinfo | grep -qw "$flag" || return 1; done; }
if has_flags avx512f avx512dq avx2 fma; then paths=(AVX-512 AVX2 portable)
elif has_flags avx2 fma; then paths=(AVX2 portable)
else paths=(portable)
fi

echo "== Process benchmark under wine on ${paths[*]}"
for path in "${paths[@]}"; do
    case "$path" in AVX-512) wanted= ;; AVX2) wanted=avx2 ;; *) wanted=portable ;; esac
    TALVEN_DSP_INSTRUCTIONS="$wanted" run_in_wine build-windows/bench/talven_bench_process.exe \
        --benchmark_filter='^(Reference_|[abc]_)' --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
        > "build-windows/bench-$path.log" 2>&1 ||
        { cat "build-windows/bench-$path.log"; echo "FAIL: the benchmark failed on $path"; exit 1; }
    sed -n '/^Filters on the/,$p' "build-windows/bench-$path.log" | tr -d '\r'
    grep -q "^Filters on the $path path\." "build-windows/bench-$path.log" ||
        { echo "FAIL: the Windows build did not run on the $path path, which the processor has"; exit 1; }
done
