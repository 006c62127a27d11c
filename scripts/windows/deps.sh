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

cmake_build() {  # source folder, work folder, options...
  local source=$1 work=$2
  shift 2
  cmake -S "$source" -B "$work" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$work" -j"$jobs" >/dev/null
  cmake --install "$work" >/dev/null
}

# Header-only libraries: the headers of the Debian packages the Linux build uses.
for header in nlohmann httplib.h; do
  [[ -e $prefix/include/$header ]] || cp -r "/usr/include/$header" "$prefix/include/"
done

read -r _ v < <(source_of libbrotli-dev)
if ! built "brotli-$v"; then
  echo "deps: brotli $v"
  src=$(unpack libbrotli-dev)
  cmake_build "$src" "$deps/work/brotli" -DBROTLI_DISABLE_TESTS=ON
  mark "brotli-$v"
fi

read -r _ v < <(source_of libsodium-dev)
if ! built "sodium-$v"; then
  echo "deps: libsodium $v"
  src=$(unpack libsodium-dev)
  rm -rf "$deps/work/sodium" && mkdir -p "$deps/work/sodium"
  # Debian's source is the upstream tree without the generated configure script.
  [[ -x $src/configure ]] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  (cd "$deps/work/sodium" && "$src/configure" --host=$host --prefix="$prefix" --disable-shared --enable-static \
    --disable-dependency-tracking --quiet CC=$host-gcc-posix >/dev/null &&
    make -j"$jobs" >/dev/null && make install >/dev/null)
  mark "sodium-$v"
fi

read -r _ v < <(source_of libcurl4-openssl-dev)
if ! built "curl-$v"; then
  echo "deps: curl $v (Schannel)"
  src=$(unpack libcurl4-openssl-dev)
  # HTTP(S) alone, TLS by the system (Schannel); Brotli from above for compressed answers.
  cmake_build "$src" "$deps/work/curl" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
    -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=ON -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DUSE_LIBIDN2=OFF -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host"
  mark "curl-$v"
fi

read -r _ v < <(source_of libqrcodegencpp-dev)
if ! built "qrcodegen-$v"; then
  echo "deps: qrcodegen $v"
  src=$(unpack libqrcodegencpp-dev)
  mkdir -p "$prefix/include/qrcodegen" "$deps/work/qrcodegen"
  cp "$src/cpp/qrcodegen.hpp" "$prefix/include/qrcodegen/"
  $host-g++-posix -std=c++17 -O2 -c "$src/cpp/qrcodegen.cpp" -o "$deps/work/qrcodegen/qrcodegen.o"
  $host-ar rcs "$prefix/lib/libqrcodegencpp.a" "$deps/work/qrcodegen/qrcodegen.o"
  mark "qrcodegen-$v"
fi
