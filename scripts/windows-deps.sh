#!/usr/bin/env bash
# Builds the Windows dependencies once, from Debian's source packages, as
# static libraries for x86_64-w64-mingw32: Qt (qtbase), libxml2, libcurl (HTTP
# only, no TLS) and GoogleTest. Each lands in its own folder under the cache,
# named by its Debian version and the recipe below, so a later run on the same
# machine reuses it and a changed version or recipe builds afresh.
#
# Prints the cache folder's path (the install prefixes are under it) on the
# last line of standard output.
#
#   TRELLAN_WINDOWS_CACHE   cache folder (default ~/.cache/trellan-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

cache="${TRELLAN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/trellan-windows}"
jobs="$(nproc)"
# Bumped whenever a configure line below changes, so the cache is rebuilt.
recipe=1

log() { echo "windows-deps: $*" >&2; }

scripts/install-deps.sh >&2
scripts/install-windows-tools.sh >&2

mkdir -p "$cache/src"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# The Debian version of a source package as apt would fetch it.
source_version() {
    apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -n1
}

# Unpacks the source package (patches applied) into $cache/src and prints the
# folder. Reuses an unpacked tree of the same version.
fetch_source() {
    local pkg="$1" version="$2" upstream dir
    upstream="${version#*:}"
    upstream="${upstream%-*}"
    dir="$cache/src/$pkg-$upstream"
    if [[ ! -f "$dir/.trellan-$version" ]]; then
        rm -rf "$dir"
        (cd "$cache/src" && apt-get source -qq "$pkg=$version" >&2)
        touch "$dir/.trellan-$version"
    fi
    echo "$dir"
}

# Runs "build_<name> <source> <prefix> <build>" unless the prefix is already
# complete. GoogleTest's sources come with Debian's googletest package itself.
build_once() {
    local name="$1" pkg="$2" version prefix src
    if [[ "$pkg" == googletest ]]; then
        version="$(dpkg-query -W -f='${Version}' googletest)"
    else
        version="$(source_version "$pkg")"
    fi
    [[ -n "$version" ]] || { log "no source package $pkg (deb-src line missing?)"; exit 1; }
    prefix="$cache/$name-$version-r$recipe"
    if [[ -f "$prefix/.complete" ]]; then
        log "$name $version: cached"
    else
        log "$name $version: building (once) into $prefix"
        if [[ "$pkg" == googletest ]]; then
            src=/usr/src/googletest
        else
            src="$(fetch_source "$pkg" "$version")"
        fi
        rm -rf "$prefix" "$cache/build-$name"
        mkdir -p "$cache/build-$name"
        local started=$SECONDS
        "build_$name" "$src" "$prefix" "$cache/build-$name" >&2
        touch "$prefix/.complete"
        rm -rf "$cache/build-$name"
        log "$name $version: built in $((SECONDS - started)) s"
    fi
    ln -sfn "$prefix" "$cache/$name"
}

build_qtbase() {
    local src="$1" prefix="$2" build="$3"
    cd "$build"
    "$src/configure" -prefix "$prefix" \
        -static -static-runtime -release -xplatform win32-g++ -qt-host-path /usr \
        -nomake examples -nomake tests -no-opengl -no-dbus -no-icu \
        -no-feature-network -no-feature-sql -no-feature-printsupport \
        -no-feature-concurrent -no-feature-xml -no-feature-tabletevent \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz \
        -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
        -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake"
    cmake --build . --parallel "$jobs"
    cmake --install .
}

build_libxml2() {
    local src="$1" prefix="$2" build="$3"
    cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF \
        -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF \
        -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_PROGRAMS=OFF \
        -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_CATALOG=OFF -DLIBXML2_WITH_DEBUG=OFF \
        -DLIBXML2_WITH_LEGACY=OFF -DLIBXML2_WITH_MODULES=OFF
    cmake --build "$build" --parallel "$jobs"
    cmake --install "$build"
}

build_curl() {
    local src="$1" prefix="$2" build="$3"
    cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
        -DHTTP_ONLY=ON -DCURL_ENABLE_SSL=OFF -DCURL_USE_OPENSSL=OFF \
        -DCURL_USE_SCHANNEL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
        -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON \
        -DCURL_DISABLE_NETRC=ON -DENABLE_MANUAL=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none
    cmake --build "$build" --parallel "$jobs"
    cmake --install "$build"
}

build_googletest() {
    local src="$1" prefix="$2" build="$3"
    cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
    cmake --build "$build" --parallel "$jobs"
    cmake --install "$build"
}

build_once libxml2 libxml2
build_once curl curl
build_once googletest googletest
build_once qtbase qt6-base

echo "$cache"
