#!/usr/bin/env bash
# Builds the Windows installer (scripts/windows/package-installer.sh), runs it silently under wine in a
# fresh, temporary prefix and checks what it installed: the VST3 bundle in the common VST3 folder, the
# same files as the build's, and the Add/Remove Programs entry. Then the Windows host tests (built in
# build-windows/) load the installed VST3, the uninstaller runs silently, and the bundle, the
# uninstaller and the entry must be gone. The installer and the installed module must name the maker,
# the product and the version in their version resources, the module must come without its symbols,
# and the installer must show the product's icon and end on a finish page.
# Give it a display (xvfb-run) for the editor tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh python3-pefile
installer="$PWD/$(scripts/windows/package-installer.sh | tail -n 1)"
# shellcheck source=../../packaging/package.env.in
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

echo "== What Windows shows of the installer and the installed module"
module="$bundle/Contents/x86_64-win/$product_name.vst3"
# The system Python, which python3-pefile installs for.
/usr/bin/python3 - "$installer" "$module" build-windows/packaging/app.ico "$company_name" "$product_name" "$version" << 'PY'
import pefile, struct, sys

installer, module, icon, company, product, version = sys.argv[1:]
failures = []

def version_strings(pe):
    values = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                values.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return values

def resources(pe, kind):
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == kind:
            for name in entry.directory.entries:
                for language in name.directory.entries:
                    found.append(pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size))
    return found

def ico_images(path):
    data = open(path, "rb").read()
    count = struct.unpack_from("<HHH", data)[2]
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images

for path in (installer, module):
    pe = pefile.PE(path)
    strings = version_strings(pe)
    for key, expected in (("CompanyName", company), ("ProductName", product), ("ProductVersion", version)):
        if strings.get(key) != expected:
            failures.append(f"{path}: {key} is {strings.get(key)!r}, not {expected!r}")
    print(f"{path.rsplit('/', 1)[-1]}: " + ", ".join(f"{k} {strings.get(k)!r}" for k in ("CompanyName", "ProductName", "ProductVersion")))

pe = pefile.PE(module)
debug = [s.Name.rstrip(b"\0").decode() for s in pe.sections if s.Name.startswith(b".debug")]
if debug or pe.FILE_HEADER.PointerToSymbolTable:
    failures.append(f"the module keeps its symbols ({', '.join(debug) or 'symbol table'})")

missing = [i for i, image in enumerate(ico_images(icon)) if image not in resources(pefile.PE(installer), 3)]
if missing:
    failures.append(f"the installer's icons lack images {missing} of the product's icon")

print("\n".join("FAIL: " + f for f in failures) or "version resources, icon and a stripped module as built")
sys.exit(1 if failures else 0)
PY
grep -q "^!insertmacro: MUI_PAGE_FINISH$" build-windows/makensis.log && grep -qE "^Install: [0-9]+ pages" build-windows/makensis.log ||
    { echo "FAIL: the installer has no finish page"; exit 1; }
grep -E "^Install: [0-9]+ pages" build-windows/makensis.log | cut -d, -f1
echo "Module size: $(stat -c %s "$module") bytes"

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
