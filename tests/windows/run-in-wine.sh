#!/usr/bin/env bash
# Runs the Windows host tests under wine64 in a fresh, temporary wine prefix, so that neither the
# tests nor the plug-in (whose per-user folder lies in the prefix's AppData) touch the real user's
# files. Give it a display (xvfb-run) for the editor test.
# Usage: run-in-wine.sh <talven_tests_windows.exe> <TALVEN EQ Free.vst3 bundle> [gtest arguments...]
set -euo pipefail

test_program="$1" bundle="$2"
shift 2

wine64_loader="$(command -v wine64 || echo /usr/lib/wine/wine64)"

WINEPREFIX="$(mktemp -d /tmp/talven-wine.XXXXXX)"
export WINEPREFIX
export WINEDEBUG=-all
# No wine-mono or wine-gecko installer prompts while the prefix is created.
export WINEDLLOVERRIDES="mscoree,mshtml="

finish()
{
    # Lets this prefix's wineserver (started by the run above) finish before its folder goes.
    wineserver -w || true
    rm -rf "$WINEPREFIX"
}
trap finish EXIT

# Wine maps the Unix root to drive Z:.
export TALVEN_VST3_BUNDLE="Z:${bundle//\//\\}"
"$wine64_loader" "$test_program" "$@"
