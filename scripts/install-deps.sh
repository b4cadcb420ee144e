#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program,
# only those that are missing.
set -euo pipefail

packages=(
    build-essential cmake g++ pkg-config
    qt6-base-dev libxml2-dev libcurl4-openssl-dev nettle-dev
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core libx11-dev
    qt6-translations-l10n at-spi2-core gir1.2-atspi-2.0 python3-gi dbus
    iproute2 python3 clang libclang-rt-dev clang-format
    chromium poppler-utils
    unicode-data
    ansible-core pycodestyle yamllint
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
