#!/usr/bin/env bash
# Builds the host's libraries for Windows x64 from Debian's own source packages, at the versions
# Debian ships for the Linux build, and links <build>/deps/prefix to them. They are kept outside
# the clone, in CORVANE_WINDOWS_LIBS (by default ~/.cache/corvane/windows-libs), under a key made
# of the package versions, the cross compiler's and this script's own text: every clone finds them
# there, and they are built again only when the key changes. Nothing is fetched from outside Debian.
#   usage: deps.sh <windows build folder> <jobs>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
jobs=${2:-1}
deps="$build/deps"
toolchain="$root/apps/desktop/host/cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
libraries=(libcpp-httplib-dev libbrotli-dev libsodium-dev libcurl4-openssl-dev libqrcodegencpp-dev)
mkdir -p "$deps/src"

sudo_cmd=""
[[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"

# The source package and version behind the binary package the Linux build uses.
source_of() {
  local info name version
  info=$(apt-cache show --no-all-versions "$1")
  name=$(sed -n 's/^Source: \([^ ]*\).*/\1/p' <<<"$info")
  version=$(sed -n 's/^Source: .*(\(.*\))$/\1/p' <<<"$info")
  [[ -n $name ]] || name=$(sed -n 's/^Package: //p' <<<"$info")
  [[ -n $version ]] || version=$(sed -n 's/^Version: //p' <<<"$info")
  echo "$name" "$version"
}

# deb-src entries for the mirrors the machine already uses, once.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/corvane-deb-src.sources
  [[ -f $list ]] && return 0
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo_cmd tee "$list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo_cmd tee "${list%.sources}.list" >/dev/null
    $sudo_cmd touch "$list"
  fi
  $sudo_cmd apt-get update -qq
}

# Unpacks (with Debian's patches applied) the source of binary package $1; prints its folder. The
# version the Linux build links against comes first; a mirror that no longer holds that one (a
# superseded security update) falls back to the next version it lists.
unpack() {
  local name version installed folder
  read -r name version < <(source_of "$1")
  installed=$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true)
  local fetch="$deps/src/fetch-$name" candidate
  for candidate in $installed $version; do
    [[ -f $deps/src/$name-$candidate/.unpacked ]] && { echo "$deps/src/$name-$candidate"; return; }
  done
  ensure_deb_src
  for candidate in $installed $version $(apt-cache showsrc --only-source "$name" | sed -n 's/^Version: //p'); do
    rm -rf "$fetch" && mkdir -p "$fetch"
    (cd "$fetch" && apt-get source --only-source -qq "$name=$candidate" >/dev/null 2>&1) ||
      # A mirror that lacks the Debian part of a version still serves its upstream tarball.
      if compgen -G "$fetch/*.orig.tar.*" >/dev/null; then
        tar -xf "$(compgen -G "$fetch/*.orig.tar.*" | head -1)" -C "$fetch"
        echo "deps: $name $candidate without Debian's changes (the mirror lacks them)" >&2
      fi
    if [[ -n $(find "$fetch" -mindepth 1 -maxdepth 1 -type d) ]]; then
      folder="$deps/src/$name-$candidate"
      rm -rf "$folder"
      mv "$(find "$fetch" -mindepth 1 -maxdepth 1 -type d | head -1)" "$folder"
      rm -rf "$fetch"
      touch "$folder/.unpacked"
      echo "$folder"
      return
    fi
  done
  echo "deps: no source of $name could be fetched" >&2
  exit 1
}

# What the libraries are made of: a change of any line builds them again.
key_text() {
  local p
  for p in "${libraries[@]}"; do
    echo "$p $(source_of "$p") $(dpkg-query -W -f='${source:Version}' "$p" 2>/dev/null || true)"
  done
  dpkg-query -W -f='${Package} ${Version}\n' nlohmann-json3-dev mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix \
    g++-mingw-w64-x86-64-posix 2>/dev/null || true
  "$host-gcc-posix" --version | head -1
  "$host-g++-posix" --version | head -1
  sha256sum "$0" "$toolchain" | cut -d' ' -f1
}
store="${CORVANE_WINDOWS_LIBS:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/windows-libs}"
text=$(key_text)
key=$(sha256sum <<<"$text" | cut -c1-16)
kept="$store/$key"
use_kept() {
  rm -rf "$deps/prefix"
  ln -s "$kept" "$deps/prefix"
}
if [[ -f $kept/.complete ]]; then
  use_kept
  exit 0
fi

# Built into a folder of its own, renamed to its key only when whole: an interrupted build leaves
# nothing a later run would take for finished.
mkdir -p "$store"
# Left by a build that was killed outright.
find "$store" -mindepth 1 -maxdepth 1 -name '.building-*' -mmin +1440 -exec rm -rf {} +
prefix=$(mktemp -d "$store/.building-$key-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/include" "$prefix/lib"
echo "deps: building the Windows libraries into $kept"

# The libraries are built for the tests, lightly optimised (-O1) and without debug information: that
# takes half the time -O2 and -g would, which this script's time is mostly made of.
cmake_build() {  # source folder, work folder, options...
  local source=$1 work=$2
  shift 2
  cmake -S "$source" -B "$work" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE= -DCMAKE_C_FLAGS=-O1 -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$work" -j"$jobs" >/dev/null
  cmake --install "$work" >/dev/null
}

# Header-only libraries: the headers of the Debian packages the Linux build uses. Debian's
# httplib.h declares what its shared library defines; the source package's is the whole library.
cp -r /usr/include/nlohmann "$prefix/include/"
read -r _ v < <(source_of libcpp-httplib-dev)
echo "deps: cpp-httplib $v"
src=$(unpack libcpp-httplib-dev)
cp "$src/httplib.h" "$prefix/include/"

# The sources are fetched one after the other (apt may have to update its lists once); the builds
# then run side by side: curl's and libsodium's configure steps each keep a single core busy for
# minutes, and together they fill the machine.
builds=()

# Brotli's static libraries straight from its C sources: its CMake build would also make the shared
# libraries and the command-line tool, doubling the work for nothing the host links.
read -r _ v < <(source_of libbrotli-dev)
echo "deps: brotli $v"
src=$(unpack libbrotli-dev)
# curl's configure step looks for the headers.
rm -rf "$prefix/include/brotli" && cp -r "$src/c/include/brotli" "$prefix/include/"
(
  for part in common dec enc; do
    work="$deps/work/brotli/$part"
    rm -rf "$work" && mkdir -p "$work"
    printf '%s\n' "$src/c/$part"/*.c | xargs -P"$jobs" -I{} sh -c \
      '$0 -O1 -I"$1" -c "$2" -o "$3/$(basename "$2" .c).o"' "$host-gcc-posix" "$src/c/include" {} "$work"
    rm -f "$prefix/lib/libbrotli$part-static.a"
    $host-ar rcs "$prefix/lib/libbrotli$part-static.a" "$work"/*.o
  done
) &
builds+=("brotli:$!")

read -r _ v < <(source_of libsodium-dev)
echo "deps: libsodium $v"
src=$(unpack libsodium-dev)
(
  rm -rf "$deps/work/sodium" && mkdir -p "$deps/work/sodium"
  # Debian's source is the upstream tree without the generated configure script.
  [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  cd "$deps/work/sodium" && "$src/configure" --host=$host --prefix="$prefix" --disable-shared --enable-static \
    --disable-dependency-tracking --quiet CC=$host-gcc-posix CFLAGS=-O1 >/dev/null &&
    make -j"$jobs" >/dev/null && make install >/dev/null
) &
builds+=("libsodium:$!")

read -r _ v < <(source_of libcurl4-openssl-dev)
echo "deps: curl $v (Schannel)"
src=$(unpack libcurl4-openssl-dev)
# HTTP(S) alone, TLS by the system (Schannel); Brotli from above for compressed answers. Without
# the "picky" warnings, whose flags curl's configure step would try one by one.
(
  cmake_build "$src" "$deps/work/curl" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
    -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=ON -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DUSE_LIBIDN2=OFF -DPICKY_COMPILER=OFF \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host" -DBROTLI_INCLUDE_DIR="$prefix/include" \
    -DBROTLICOMMON_LIBRARY="$prefix/lib/libbrotlicommon-static.a" \
    -DBROTLIDEC_LIBRARY="$prefix/lib/libbrotlidec-static.a"
) &
builds+=("curl:$!")

read -r _ v < <(source_of libqrcodegencpp-dev)
echo "deps: qrcodegen $v"
src=$(unpack libqrcodegencpp-dev)
mkdir -p "$prefix/include/qrcodegen" "$deps/work/qrcodegen"
cp "$src/cpp/qrcodegen.hpp" "$prefix/include/qrcodegen/"
$host-g++-posix -std=c++17 -O1 -c "$src/cpp/qrcodegen.cpp" -o "$deps/work/qrcodegen/qrcodegen.o"
$host-ar rcs "$prefix/lib/libqrcodegencpp.a" "$deps/work/qrcodegen/qrcodegen.o"

failed=0
for build in "${builds[@]}"; do
  wait "${build#*:}" || { echo "deps: ${build%%:*} failed to build" >&2; failed=1; }
done
((failed == 0)) || exit 1

# Whole: it takes its key's name. A build that finished the same key meanwhile is kept instead.
echo "$text" >"$prefix/key.txt"
touch "$prefix/.complete"
chmod 755 "$prefix"
mv -T "$prefix" "$kept" 2>/dev/null || rm -rf "$prefix"
trap - EXIT
use_kept
