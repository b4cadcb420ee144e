#!/usr/bin/env bash
# Installs what the Windows build and its tests need on Debian, only what is
# missing: the mingw-w64 cross compiler (posix threads), Wine, the tools to
# unpack and build Debian source packages, and a deb-src line for the suites
# apt already uses, so that `apt-get source` fetches the same versions.
set -euo pipefail

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 dpkg-dev autoconf automake libtool make zip unzip
    xvfb xauth xdotool imagemagick python3 googletest
)

sources=/etc/apt/sources.list.d/trellan-deb-src
need_update=0
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Version:'; then
    echo "Adding deb-src entries for Debian's own suites: $sources.*"
    # The same mirrors and suites as Debian's binary entries, deb822 or one-line.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        awk 'BEGIN { RS = ""; ORS = "\n" }
             /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian\.org/ {
                 out = ""; n = split($0, lines, "\n")
                 for (i = 1; i <= n; i++)
                     if (lines[i] ~ /^Types:/) out = out "Types: deb-src\n"
                     else if (lines[i] ~ /^(URIs|Suites|Components|Signed-By):/) out = out lines[i] "\n"
                 print out }' "$f"
    done | "${sudo_cmd[@]}" tee "$sources.sources" >/dev/null
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$f" ]] || continue
        awk '$1 == "deb" && /debian\.org/ { $1 = "deb-src"; print }' "$f"
    done | "${sudo_cmd[@]}" tee "$sources.list" >/dev/null
    need_update=1
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((need_update)) || ((${#missing[@]})); then
    "${sudo_cmd[@]}" apt-get update -qq
fi
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
