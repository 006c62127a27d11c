#!/usr/bin/env bash
# Builds the host's libraries for Windows x64 from Debian's own source packages, at the versions
# Debian ships for the Linux build, into <build>/deps/prefix. Each library is built once per
# version: a second run finds its stamp and does nothing. Nothing is fetched from outside Debian.
#   usage: deps.sh <windows build folder> <jobs>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
jobs=${2:-1}
deps="$build/deps"
prefix="$deps/prefix"
toolchain="$root/apps/desktop/host/cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"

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

built() { [[ -f $prefix/.built-$1 ]]; }
mark() { touch "$prefix/.built-$1"; }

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
[[ -e $prefix/include/nlohmann ]] || cp -r /usr/include/nlohmann "$prefix/include/"
read -r _ v < <(source_of libcpp-httplib-dev)
if ! built "httplib-$v"; then
  echo "deps: cpp-httplib $v"
  src=$(unpack libcpp-httplib-dev)
  cp "$src/httplib.h" "$prefix/include/"
  mark "httplib-$v"
fi

# The sources are fetched one after the other (apt may have to update its lists once); the builds
# then run side by side: curl's and libsodium's configure steps each keep a single core busy for
# minutes, and together they fill the machine.
builds=()

# Brotli's static libraries straight from its C sources: its CMake build would also make the shared
# libraries and the command-line tool, doubling the work for nothing the host links.
read -r _ v < <(source_of libbrotli-dev)
if ! built "brotli-$v"; then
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
    mark "brotli-$v"
  ) &
  builds+=("brotli:$!")
fi

read -r _ v < <(source_of libsodium-dev)
if ! built "sodium-$v"; then
  echo "deps: libsodium $v"
  src=$(unpack libsodium-dev)
  (
    rm -rf "$deps/work/sodium" && mkdir -p "$deps/work/sodium"
    # Debian's source is the upstream tree without the generated configure script.
    [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
    cd "$deps/work/sodium" && "$src/configure" --host=$host --prefix="$prefix" --disable-shared --enable-static \
      --disable-dependency-tracking --quiet CC=$host-gcc-posix CFLAGS=-O1 >/dev/null &&
      make -j"$jobs" >/dev/null && make install >/dev/null && mark "sodium-$v"
  ) &
  builds+=("libsodium:$!")
fi

read -r _ v < <(source_of libcurl4-openssl-dev)
if ! built "curl-$v"; then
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
    mark "curl-$v"
  ) &
  builds+=("curl:$!")
fi

read -r _ v < <(source_of libqrcodegencpp-dev)
if ! built "qrcodegen-$v"; then
  echo "deps: qrcodegen $v"
  src=$(unpack libqrcodegencpp-dev)
  mkdir -p "$prefix/include/qrcodegen" "$deps/work/qrcodegen"
  cp "$src/cpp/qrcodegen.hpp" "$prefix/include/qrcodegen/"
  $host-g++-posix -std=c++17 -O1 -c "$src/cpp/qrcodegen.cpp" -o "$deps/work/qrcodegen/qrcodegen.o"
  $host-ar rcs "$prefix/lib/libqrcodegencpp.a" "$deps/work/qrcodegen/qrcodegen.o"
  mark "qrcodegen-$v"
fi

failed=0
for build in "${builds[@]}"; do
  wait "${build#*:}" || { echo "deps: ${build%%:*} failed to build" >&2; failed=1; }
done
exit $failed
