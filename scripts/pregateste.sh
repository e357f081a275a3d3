#!/usr/bin/env bash
# Installs what the builds and their tests need on Debian 12; quick when all is there.
#   pregateste.sh         both flavours (the Windows one cross-compiled and run under Wine)
#   pregateste.sh linux   the Linux flavour, its tests and the demo only
set -euo pipefail
cd "$(dirname "$0")/.."
mod="${1:-tot}"

pachete=(
  cmake ninja-build g++ pkg-config openssl libssl-dev libcurl4-openssl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  osslsigncode ca-certificates nginx tinyproxy
  curl strace bsdextrautils
)
if [[ "$mod" != linux ]]; then
  pachete+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    wine wine64 xvfb xauth
    imagemagick
    autoconf automake libtool make dpkg-dev clang-format
    clang-16 libclang-rt-16-dev llvm-16
  )
fi

lipsa=()
for p in "${pachete[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    lipsa+=("$p")
  fi
done
if ((${#lipsa[@]})); then
  echo "[pregateste] apt-get install ${lipsa[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # The tests and the demo start nginx and tinyproxy with configurations of their own; their
  # packages must not start the system's web server on port 80 or a proxy on port 8888 as they
  # install. The standard policy-rc.d refusal holds for the install alone, unless the machine has a
  # policy of its own.
  politica=/usr/sbin/policy-rc.d
  if [[ ( " ${lipsa[*]} " == *" nginx "* || " ${lipsa[*]} " == *" tinyproxy "* ) &&
    ! -e "$politica" ]]; then
    printf '#!/bin/sh\nexit 101\n' >"$politica"
    chmod 755 "$politica"
    trap 'rm -f "$politica"' EXIT
  else
    politica=""
  fi
  apt-get install -y -qq --no-install-recommends "${lipsa[@]}" >/dev/null
  if [[ -n "$politica" ]]; then
    rm -f "$politica"
    trap - EXIT
  fi
fi
if [[ "$mod" == linux ]]; then
  echo "[pregateste] gata"
  exit 0
fi

lucru=$(mktemp -d)
trap 'rm -rf "$lucru"' EXIT

# Downloads Debian's source package $1 into the folder $2, through a private deb-src list
# made from the machine's own apt sources, so the system's apt configuration stays as it is.
sursa_debian() {
  local apt="$lucru/apt"
  if [[ ! -d "$apt" ]]; then
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/archives/partial"
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f "$f" ]] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
    done
    if [[ -f /etc/apt/sources.list ]]; then
      grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$apt/sources.list" || true
    fi
    touch "$apt/sources.list"
  fi
  local opt=(-o "Dir::Etc::sourcelist=$apt/sources.list"
    -o "Dir::Etc::sourceparts=$apt/sources.list.d"
    -o "Dir::State::lists=$apt/lists"
    -o "Dir::Cache::archives=$apt/archives"
    -o "Dir::Cache::pkgcache=$apt/pkgcache.bin"
    -o "Dir::Cache::srcpkgcache=$apt/srcpkgcache.bin")
  [[ -f "$apt/actualizat" ]] || { apt-get "${opt[@]}" update -qq && touch "$apt/actualizat"; }
  mkdir -p "$2"
  (cd "$2" && apt-get "${opt[@]}" source --download-only -qq "$1")
}

# libsodium for the Windows build: Debian ships no MinGW binary, so build the
# source package once and keep it in an ignored folder.
sodiu="$PWD/.deps/libsodium-mingw"
if [[ ! -f "$sodiu/lib/libsodium.a" ]]; then
  echo "[pregateste] building libsodium for MinGW-w64 (once, about 90 s)"
  sursa_debian libsodium "$lucru/sodiu"
  tar -C "$lucru/sodiu" -xf "$lucru"/sodiu/libsodium_*.orig.tar.*
  src=$(find "$lucru/sodiu" -maxdepth 1 -type d -name 'libsodium*' | head -n1)
  (
    cd "$src"
    ./autogen.sh -s >/dev/null 2>&1
    ./configure -q --host=x86_64-w64-mingw32 --disable-shared --enable-static --enable-minimal \
      CC=x86_64-w64-mingw32-gcc-posix --prefix="$sodiu.tmp" >/dev/null
    make -s -j"$(nproc)" >/dev/null 2>&1
    make -s install >/dev/null
  )
  rm -rf "$sodiu"
  mv "$sodiu.tmp" "$sodiu"
fi
# cpp-httplib for the Windows build's test servers: Debian's binary package splits it
# into a declarations-only header and a Linux library, so take the single header from
# its source package (with Debian's patches) once, into an ignored folder.
httplib="$PWD/.deps/cpp-httplib"
if [[ ! -f "$httplib/httplib.h" ]]; then
  echo "[pregateste] taking cpp-httplib's single header from Debian's source package (once)"
  sursa_debian cpp-httplib "$lucru/httplib"
  # dpkg-source unpacks the original tree and applies the package's patches.
  (cd "$lucru/httplib" && dpkg-source -q -x cpp-httplib_*.dsc sursa >/dev/null 2>&1)
  mkdir -p "$httplib.tmp"
  cp "$lucru/httplib/sursa/httplib.h" "$lucru/httplib/sursa/LICENSE" "$httplib.tmp/"
  rm -rf "$httplib"
  mv "$httplib.tmp" "$httplib"
fi
echo "[pregateste] gata"
