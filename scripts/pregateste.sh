#!/usr/bin/env bash
# Installs what both builds and their tests need on Debian 12; quick when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

pachete=(
  cmake ninja-build g++ pkg-config openssl libssl-dev libcurl4-openssl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth osslsigncode
  autoconf automake libtool make dpkg-dev clang-format curl ca-certificates
)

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
  apt-get install -y -qq --no-install-recommends "${lipsa[@]}" >/dev/null
fi

# libsodium for the Windows build: Debian ships no MinGW binary, so build the
# source package once and keep it in an ignored folder.
sodiu="$PWD/.deps/libsodium-mingw"
if [[ ! -f "$sodiu/lib/libsodium.a" ]]; then
  echo "[pregateste] building libsodium for MinGW-w64 (once, about 90 s)"
  lucru=$(mktemp -d)
  trap 'rm -rf "$lucru"' EXIT
  mkdir -p "$lucru/apt/sources.list.d" "$lucru/apt/lists/partial" "$lucru/cache/archives/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$lucru/apt/sources.list.d/$(basename "$f")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$lucru/apt/sources.list" || true
  fi
  touch "$lucru/apt/sources.list"
  aptopt=(-o "Dir::Etc::sourcelist=$lucru/apt/sources.list"
    -o "Dir::Etc::sourceparts=$lucru/apt/sources.list.d"
    -o "Dir::State::lists=$lucru/apt/lists"
    -o "Dir::Cache::archives=$lucru/cache/archives"
    -o "Dir::Cache::pkgcache=$lucru/cache/pkgcache.bin"
    -o "Dir::Cache::srcpkgcache=$lucru/cache/srcpkgcache.bin")
  apt-get "${aptopt[@]}" update -qq
  (cd "$lucru" && apt-get "${aptopt[@]}" source --download-only -qq libsodium)
  tar -C "$lucru" -xf "$lucru"/libsodium_*.orig.tar.*
  src=$(find "$lucru" -maxdepth 1 -type d -name 'libsodium*' | head -n1)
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
  lucru_h=$(mktemp -d)
  trap 'rm -rf "$lucru_h"' EXIT
  mkdir -p "$lucru_h/apt/sources.list.d" "$lucru_h/apt/lists/partial" "$lucru_h/cache/archives/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$lucru_h/apt/sources.list.d/$(basename "$f")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$lucru_h/apt/sources.list" || true
  fi
  touch "$lucru_h/apt/sources.list"
  aptopt_h=(-o "Dir::Etc::sourcelist=$lucru_h/apt/sources.list"
    -o "Dir::Etc::sourceparts=$lucru_h/apt/sources.list.d"
    -o "Dir::State::lists=$lucru_h/apt/lists"
    -o "Dir::Cache::archives=$lucru_h/cache/archives"
    -o "Dir::Cache::pkgcache=$lucru_h/cache/pkgcache.bin"
    -o "Dir::Cache::srcpkgcache=$lucru_h/cache/srcpkgcache.bin")
  apt-get "${aptopt_h[@]}" update -qq
  (cd "$lucru_h" && apt-get "${aptopt_h[@]}" source --download-only -qq cpp-httplib)
  # dpkg-source unpacks the original tree and applies the package's patches.
  (cd "$lucru_h" && dpkg-source -q -x cpp-httplib_*.dsc sursa >/dev/null 2>&1)
  mkdir -p "$httplib.tmp"
  cp "$lucru_h/sursa/httplib.h" "$lucru_h/sursa/LICENSE" "$httplib.tmp/"
  rm -rf "$httplib"
  mv "$httplib.tmp" "$httplib"
fi
echo "[pregateste] gata"
