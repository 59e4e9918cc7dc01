#!/usr/bin/env bash
# Measures how much of one core a GUI program uses while it runs on an Xvfb display of its own
# (1920 x 1080), and how much the X server uses drawing for it: the time every thread ran, read from the
# scheduler's own accounting (/proc/PID/task/*/schedstat, in nanoseconds) over the measuring window,
# after a warm-up. The clock-tick counts of /proc/PID/stat would miss most of an idle program's time:
# it runs in bursts far shorter than a tick.
#
#   tools/snapshot/measure-cpu.sh WARMUP_SECONDS MEASURE_SECONDS PROGRAM [ARGUMENTS ...]
#
# The program must keep running for at least the warm-up plus the measuring window. HOME and
# XDG_CONFIG_HOME point into a temporary folder; a Window.xml given in TALVEN_WINDOW_SCALE (for the
# Standalone) is written there first. Run it on a quiet machine: other processes share the cores.
set -euo pipefail

warmup="${1:?usage: measure-cpu.sh WARMUP_SECONDS MEASURE_SECONDS PROGRAM [ARGUMENTS ...]}"
seconds="${2:?usage: measure-cpu.sh WARMUP_SECONDS MEASURE_SECONDS PROGRAM [ARGUMENTS ...]}"
shift 2

work="$(mktemp -d "${TMPDIR:-/tmp}/talven-cpu.XXXXXX")"
xvfb_pid=""
program_pid=""

cleanup()
{
    [[ -n "$program_pid" ]] && kill "$program_pid" 2> /dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

if [[ -n "${TALVEN_WINDOW_SCALE:-}" ]]; then
    mkdir -p "$XDG_CONFIG_HOME/Orvex/TALVEN EQ Free"
    echo "<TalvenWindow scale=\"$TALVEN_WINDOW_SCALE\"/>" > "$XDG_CONFIG_HOME/Orvex/TALVEN EQ Free/Window.xml"
fi

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 3> "$work/display" > /dev/null 2>&1 &
xvfb_pid=$!

for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done

[[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

"$@" > "$work/program.log" 2>&1 &
program_pid=$!

# Nanoseconds a process has run, all its threads.
cpu_ticks() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d\n", sum }'; }

sleep "$warmup"
kill -0 "$program_pid" 2> /dev/null || { cat "$work/program.log" >&2; echo "the program ended during the warm-up" >&2; exit 1; }

program_start="$(cpu_ticks "$program_pid")"
xvfb_start="$(cpu_ticks "$xvfb_pid")"
clock_start="$(date +%s.%N)"
sleep "$seconds"
program_end="$(cpu_ticks "$program_pid")"
xvfb_end="$(cpu_ticks "$xvfb_pid")"
clock_end="$(date +%s.%N)"

awk -v hz=1000000000 -v start="$clock_start" -v end="$clock_end" \
    -v program="$((program_end - program_start))" -v xvfb="$((xvfb_end - xvfb_start))" \
    'BEGIN { elapsed = end - start
             printf "program %.2f %% of a core, X server %.2f %%, over %.1f s\n", 100 * program / hz / elapsed, 100 * xvfb / hz / elapsed, elapsed }'
