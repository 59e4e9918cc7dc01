# shellcheck shell=bash
# The common start of the scripts that build, sourced by them (after their `set -euo pipefail`): it
# works from the checkout's root, installs what is missing (the packages a script lists in
# `talven_packages` before sourcing, else install-deps.sh's own list), and sets what every build shares.

cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit

# shellcheck disable=SC2154 # set, or not, by the script that sources this one
scripts/install-deps.sh ${talven_packages[@]+"${talven_packages[@]}"}

# Paths relative to the checkout in ccache's hashes, so that a fresh clone reuses earlier compiles.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

# One build at a time on the machine: every build step runs under this lock (flock "$build_lock" ...).
# shellcheck disable=SC2034 # for the scripts that source this one
build_lock=/tmp/talven-build.lock

# The virtual screen the GUI tests and the host tests run on.
# shellcheck disable=SC2034 # for the scripts that source this one
screen=(xvfb-run -a -s "-screen 0 1920x1080x24")
