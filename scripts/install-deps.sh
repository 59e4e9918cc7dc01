#!/usr/bin/env bash
# Installs what the build, the tests and the host checks need (Debian 12), only when something is missing.
# Given package names, installs those instead (the Windows cross-build names its own).
set -euo pipefail

packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(
    juce-modules-source cmake g++ ninja-build ccache pkg-config
    libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    xvfb xauth xdotool imagemagick
    ardour lilv-utils liblilv-dev jalv
    python3 sox clang-format shellcheck
    libfontconfig-dev fonts-ipafont-gothic stress-ng
    dpkg-dev help2man lintian desktop-file-utils nsis
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
