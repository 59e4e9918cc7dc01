#!/usr/bin/env bash
# Builds the Windows installer (scripts/windows/package-installer.sh), runs it silently under wine in a
# fresh, temporary prefix and checks what it installed: the VST3 bundle in the common VST3 folder, the
# same files as the build's, and the Add/Remove Programs entry. Then the Windows host tests (built in
# build-windows/) load the installed VST3, the uninstaller runs silently, and the bundle, the
# uninstaller and the entry must be gone. Give it a display (xvfb-run) for the editor tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

installer="$PWD/$(scripts/windows/package-installer.sh | tail -n 1)"
# shellcheck source=/dev/null
source build-windows/package.env
scripts/windows/build.sh talven_tests_windows > /dev/null
tests_program=build-windows/tests/windows/talven_tests_windows.exe

wine64_loader="$(command -v wine64 || echo /usr/lib/wine/wine64)"
WINEPREFIX="$(mktemp -d /tmp/talven-wine.XXXXXX)"
export WINEPREFIX WINEDEBUG=-all
# No wine-mono or wine-gecko installer prompts while the prefix is created.
export WINEDLLOVERRIDES="mscoree,mshtml="
finish()
{
    wineserver -k 2> /dev/null || true
    rm -rf "$WINEPREFIX"
}
trap finish EXIT

windows_bundle="C:\\Program Files\\Common Files\\VST3\\$product_name.vst3"
windows_uninstaller="C:\\Program Files\\$company_name\\$product_name\\Uninstall.exe"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_name"
bundle="$WINEPREFIX/drive_c/Program Files/Common Files/VST3/$product_name.vst3"
uninstaller="$WINEPREFIX/drive_c/Program Files/$company_name/$product_name/Uninstall.exe"

# The processes of a silent (un)installation may outlive the command that started them (NSIS's
# uninstaller runs a copy of itself): wineserver -w waits until every process in the prefix has ended.
run_and_wait() { "$wine64_loader" "$@"; wineserver -w; }
registry_value() { "$wine64_loader" reg query "$uninstall_key" /v "$1" 2> /dev/null | tr -d '\r' | sed -n "s/.*REG_[A-Z_]*[[:space:]]*//p"; }

echo "== $(basename "$installer") /S in a fresh wine prefix"
run_and_wait "$installer" /S
diff -r "$vst3_bundle" "$bundle" || { echo "FAIL: the installed bundle differs from the built one"; exit 1; }
[ -f "$uninstaller" ] || { echo "FAIL: no uninstaller at $windows_uninstaller"; exit 1; }
[ "$(registry_value DisplayName)" = "$product_name" ] && [ "$(registry_value DisplayVersion)" = "$version" ] &&
    [ "$(registry_value Publisher)" = "$company_name" ] ||
    { echo "FAIL: Add/Remove Programs entry wrong or missing:"; "$wine64_loader" reg query "$uninstall_key"; exit 1; }
grep -qF "$windows_uninstaller\" /S" <<< "$(registry_value QuietUninstallString)" ||
    { echo "FAIL: the entry's quiet uninstall command is not the installed uninstaller's"; exit 1; }
echo "Installed: $windows_bundle, uninstaller and Add/Remove Programs entry ($product_name $version, $company_name)"

echo "== Windows host tests on the installed VST3"
TALVEN_VST3_BUNDLE="$windows_bundle" "$wine64_loader" "$tests_program" 2>&1 | tee "$WINEPREFIX/host-tests.log"
if grep -q "JUCE Assertion failure" "$WINEPREFIX/host-tests.log"; then echo "FAIL: a JUCE assertion failed"; exit 1; fi

echo "== Uninstall.exe /S"
run_and_wait "$uninstaller" /S
for path in "$bundle" "$uninstaller" "$(dirname "$(dirname "$uninstaller")")"; do
    [ ! -e "$path" ] || { echo "FAIL: left behind: $path"; exit 1; }
done
if "$wine64_loader" reg query "$uninstall_key" > /dev/null 2>&1; then echo "FAIL: the Add/Remove Programs entry is left"; exit 1; fi
echo "Removed: the bundle, the uninstaller with its folders and the Add/Remove Programs entry"
