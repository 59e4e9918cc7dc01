#!/usr/bin/env bash
# End to end through the real Standalone app on its own Xvfb display, driven by real X input (xdotool):
# open it, click B, save a preset through the preset browser, close the window, and check what the app
# left behind: the user preset file, the app's saved plug-in state (B live, the new preset current) and
# a screenshot (B lit).
#
#   tests/editor/standalone-e2e.sh "<path to the TALVEN EQ Free Standalone executable>" <its version>
#
# A point on the screen is printed as two words, x and y, that go on as two arguments.
# shellcheck disable=SC2046
# HOME and XDG_CONFIG_HOME point into a temporary folder. The screenshot and the preset file are kept in
# $TALVEN_E2E_OUT when it is set.
set -euo pipefail

app="${1:?usage: standalone-e2e.sh STANDALONE_EXECUTABLE VERSION}"
version="${2:?usage: standalone-e2e.sh STANDALONE_EXECUTABLE VERSION}"
preset_name="E2E Warm"

for tool in Xvfb xdotool import python3; do
    command -v "$tool" > /dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/talven-e2e.XXXXXX")"
xvfb_pid=""
app_pid=""

cleanup()
{
    [[ -n "$app_pid" ]] && kill "$app_pid" 2> /dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*" >&2
    [[ -f "$work/app.log" ]] && sed 's/^/app: /' "$work/app.log" >&2
    exit 1
}

# Every step waits for what it expects to see, polling, and fails with the message given only after a
# bound that a loaded machine stays well inside.
wait_bound=120
wait_for()
{
    local failure="$1"
    shift
    local deadline=$((SECONDS + wait_bound))
    until "$@"; do
        (( SECONDS < deadline )) || fail "$failure (after waiting $wait_bound s)"
        sleep 0.1
    done
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
# The update check's test mode at the running version: no network, no notice.
export TALVEN_UPDATE_TEST="$version"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

# A display of our own. -noreset keeps the atoms interned below when their client disconnects.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
wait_for "Xvfb did not start" test -s "$work/display"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# Talks to the X server through libX11 itself: "intern" creates the window-manager protocol atoms, which
# JUCE only uses when they exist before it starts (there is no window manager here); "close WINDOW" sends
# the window-close request a window manager would send.
x11()
{
    python3 - "$@" << 'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
delete_window = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XInternAtom(display, b"WM_TAKE_FOCUS", 0)

if sys.argv[1] == "close":
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(sys.argv[2])
    event.xclient.message_type = protocols
    event.xclient.format = 32
    event.xclient.data[0] = delete_window
    x.XSendEvent(display, int(sys.argv[2]), 0, 0, ctypes.byref(event))

x.XSync(display, 0)
x.XCloseDisplay(display)
PY
}

x11 intern

"$app" > "$work/app.log" 2>&1 &
app_pid=$!

window="$(timeout "$wait_bound" xdotool search --sync --onlyvisible --name '^TALVEN EQ Free$' | head -n 1)" || fail "no app window"

# The editor fills the bottom of the window inside a 4-pixel frame, below the title bar and the
# "audio input is muted" bar; it keeps the design aspect ratio of 1080 x 600.
frame=4
read_editor_geometry()
{
    eval "$(xdotool getwindowgeometry --shell "$window")"
    editor_width=$((WIDTH - 2 * frame))
    editor_height=$(( (editor_width * 600 + 540) / 1080 ))
    editor_x=$((X + frame))
    editor_y=$((Y + HEIGHT - frame - editor_height))
}

# Screen position of a point of the design canvas (scaled with the editor) or of the editor itself (window pixels).
design_point() { echo "$((editor_x + $1 * editor_width / 1080)) $((editor_y + $2 * editor_width / 1080))"; }
editor_point() { echo "$((editor_x + $1)) $((editor_y + $2))"; }

# Brightness (the mean of red, green and blue) of one screen pixel as the screen shows it now.
screen_level()
{
    import -window root -crop "1x1+$1+$2" -depth 8 rgb:- | od -An -tu1 | awk '{ print int(($1 + $2 + $3) / 3) }'
}

# What the steps below wait for, read from the screen. A lit A/B button is far brighter than the other;
# the open browser darkens the editor (the "Get PRO" button); the factory preset cards carry a light dot
# where "+ Save Current" is plain card; the name field shows its light focus outline while it takes typing.
a_is_lit() { (( $(screen_level $(design_point 874 14)) > $(screen_level $(design_point 904 14)) + 40 )); }
b_is_lit() { (( $(screen_level $(design_point 904 14)) > $(screen_level $(design_point 874 14)) + 40 )); }
editor_is_darkened() { (( $(screen_level $(design_point 796 22)) < get_pro_level - 40 )); }
editor_is_clear() { ! editor_is_darkened; }
first_card_has_dot() { (( $(screen_level $(editor_point 233 120)) > 100 )); }
first_card_is_plain() { ! first_card_has_dot; }
name_field_is_focused() { (( $(screen_level $(editor_point 268 270)) > 100 )); }
name_field_is_gone() { ! name_field_is_focused; }
preset_file="$XDG_CONFIG_HOME/Orvex/TALVEN EQ Free/UserPresets.xml"
preset_is_saved() { grep -qs "\"$preset_name\"" "$preset_file"; }

# The editor settles its size over its first timer ticks; the clicks below are placed for this size.
# The browser works in window pixels, centred: its card is (30, 30) from the editor's corner at this size.
# A fresh session shows A live.
editor_is_ready() { read_editor_geometry && (( editor_width == 972 )) && a_is_lit; }
wait_for "the editor did not settle 972 pixels wide with A live" editor_is_ready
get_pro_level="$(screen_level $(design_point 796 22))"

click_at() { xdotool mousemove --sync $1 $2 click 1; }

click_at $(design_point 915 23)          # B
wait_for "B did not light" b_is_lit
click_at $(design_point 734 23)          # the preset browser's grid button
wait_for "the preset browser did not open" editor_is_darkened
click_at $(editor_point 125 143)         # "My Presets"
wait_for "\"My Presets\" did not show" first_card_is_plain
click_at $(editor_point 325 137)         # "+ Save Current"
wait_for "the preset name field did not take focus" name_field_is_focused
xdotool type --delay 60 "$preset_name"
xdotool key Return
wait_for "the preset file did not get \"$preset_name\"" preset_is_saved
wait_for "the name field stayed open after Return" name_field_is_gone
wait_for "the saved preset's card did not show" first_card_has_dot
click_at $(editor_point 916 56)          # the browser's close button
wait_for "the preset browser did not close" editor_is_clear

import -window root "$work/screen.png"
import -window root -depth 8 "ppm:$work/screen.ppm"   # the same screen, plain for reading pixels below

x11 close "$window"
app_has_quit() { ! kill -0 "$app_pid" 2> /dev/null; }
wait_for "the app did not quit on the window-close request" app_has_quit
wait "$app_pid" || fail "the app exited with an error"
app_pid=""
grep -q "JUCE Assertion failure" "$work/app.log" && fail "JUCE assertions while the app ran"

if [[ -n "${TALVEN_E2E_OUT:-}" ]]; then
    mkdir -p "$TALVEN_E2E_OUT"
    cp "$work/screen.png" "$TALVEN_E2E_OUT/standalone-screen.png"
fi

# 1. The preset file holds the saved preset.
[[ -f "$preset_file" ]] || fail "no preset file at $preset_file"
[[ -n "${TALVEN_E2E_OUT:-}" ]] && cp "$preset_file" "$TALVEN_E2E_OUT/"
grep -q "\"$preset_name\"" "$preset_file" || fail "the preset file lacks \"$preset_name\""

# 2. The app saved the plug-in's state when it closed: B live and the new preset current.
settings="$HOME/.config/TALVEN EQ Free.settings"
[[ -f "$settings" ]] || fail "the app saved no state"
state="$(python3 - "$settings" << 'PY'
import sys, xml.etree.ElementTree as tree
# JUCE's own base-64 form: "<size>.<digits>", six bits per digit, least significant bit first.
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
value = next(v.get("val") for v in tree.parse(sys.argv[1]).getroot() if v.get("name") == "filterState")
size, _, digits = value.partition(".")
data = bytearray(int(size))
for index, digit in enumerate(digits):
    bits = alphabet.index(digit)
    for bit in range(6):
        position = index * 6 + bit
        if bits >> bit & 1 and position // 8 < len(data):
            data[position // 8] |= 1 << (position % 8)
# The XML text follows the binary container's 8-byte header and ends at its terminating zero.
print(data[8:].split(b"\0")[0].decode("utf-8", "replace"))
PY
)"
grep -q 'abSlot="1"' <<< "$state" || fail "B was not live when the app closed"
grep -q "presetUser=\"$preset_name\"" <<< "$state" || fail "the saved preset was not the current one"

# 3. The screenshot shows B lit and A not.
pixel_brightness()
{
    python3 - "$work/screen.ppm" "$1" "$2" << 'PY'
import sys
data = open(sys.argv[1], "rb").read()
fields, offset = [], 0
while len(fields) < 4:   # "P6", width, height, maximum, separated by white space
    while data[offset:offset + 1].isspace():
        offset += 1
    end = offset
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[offset:end])
    offset = end
width = int(fields[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
start = offset + 1 + 3 * (y * width + x)
print(sum(data[start:start + 3]) // 3)
PY
}
a_level="$(pixel_brightness $(design_point 874 14))"
b_level="$(pixel_brightness $(design_point 904 14))"
(( b_level > a_level + 40 )) || fail "B is not lit on the screen (A $a_level, B $b_level)"

echo "standalone end-to-end: B live (screen brightness A $a_level, B $b_level), \"$preset_name\" saved and current, app closed cleanly"
