#!/usr/bin/env bash
# Makes the arm64 system root the Linux arm64 cross-build compiles against and the emulated tests run
# in: Debian 12's arm64 packages of the libraries the plug-in, the host and the tests use, unpacked
# into <folder> with an apt of its own. The machine's own dpkg never learns of arm64, so nothing of
# the amd64 system is replaced or upgraded to match (as multiarch would do to its libraries).
# <folder>/var/lib/dpkg lists the unpacked packages as installed, with their files under <folder>, and
# holds their shlibs and symbols files: dpkg-shlibdeps --admindir finds there what an arm64 binary needs.
#
# Usage: scripts/arm64/make-sysroot.sh <folder>
# Does nothing when <folder> already holds these packages.
set -euo pipefail

packages=(
    libc6-dev libstdc++-12-dev
    libasound2-dev libfreetype-dev libfontconfig-dev libcurl4-gnutls-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libxss1
    libpng-dev libjpeg62-turbo-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev
)

root="$(realpath -m "${1:?usage: $0 <folder>}")"
stamp="$root/.packages"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$root: ${packages[*]}" ] && exit 0

apt_dir="$root.apt"
rm -rf "$root" "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$root"
touch "$apt_dir/status"
cat > "$apt_dir/sources.list" <<'SOURCES'
deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb [arch=arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
SOURCES

# An apt that knows only arm64, these sources and an empty list of installed packages: it resolves
# every dependency and downloads the packages without installing anything.
apt_options=(
    -o APT::Architecture=arm64 -o "APT::Architectures::=arm64"
    -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts=/dev/null
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status="$apt_dir/status"
    -o Dir::Cache="$apt_dir" -o Dir::Cache::Archives="$apt_dir/archives"
    -o Debug::NoLocking=true -o APT::Sandbox::User=root
)
echo "== arm64 system root in $root"
apt-get "${apt_options[@]}" update -qq
apt-get "${apt_options[@]}" install -y -qq --download-only --no-install-recommends "${packages[@]}" > /dev/null

database="$root/var/lib/dpkg"
mkdir -p "$database/info" "$database/updates"
echo arm64 > "$database/arch"
: > "$database/status"
for deb in "$apt_dir"/archives/*.deb; do
    dpkg-deb -x "$deb" "$root"
    name=$(dpkg-deb -f "$deb" Package)
    { dpkg-deb -f "$deb" | sed '1a Status: install ok installed'; echo; } >> "$database/status"
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sed "s|^\./|$root/|; s|/\$||" > "$database/info/$name.list"
    control="$apt_dir/control"
    rm -rf "$control"
    dpkg-deb -e "$deb" "$control"
    for file in shlibs symbols; do
        [ ! -f "$control/$file" ] || cp "$control/$file" "$database/info/$name.$file"
    done
done

# Some development links are absolute (/lib/...): inside the root they must point into it.
find "$root" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$(readlink "$link")")" "$link"
done

rm -rf "$apt_dir"
echo "$root: ${packages[*]}" > "$stamp"
