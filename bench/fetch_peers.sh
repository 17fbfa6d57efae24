#!/usr/bin/env bash
# Unpacks the Debian packages of the benchmark's peers into DIR/<package>/
# with apt-get download and dpkg-deb -x. Nothing is installed on the system,
# so which BLAS the machine's other programs use never changes.
#   bash fetch_peers.sh DIR [PACKAGE...]     (default: libblis4-openmp libblas3)
set -u
dir="${1:?usage: fetch_peers.sh DIR [PACKAGE...]}"
shift
pkgs=("$@")
((${#pkgs[@]})) || pkgs=(libblis4-openmp libblas3)
mkdir -p "$dir"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

download() {
  (cd "$tmp" && apt-get download "$1") >"$tmp/log" 2>&1
}

refreshed=""
status=0
for p in "${pkgs[@]}"; do
  rm -f "$tmp"/*.deb
  if ! download "$p" && [ -z "$refreshed" ]; then
    # A fresh machine may have no package lists yet: refresh them once.
    refreshed=1
    if [ "$(id -u)" = 0 ]; then
      apt-get update -qq >/dev/null 2>&1
    elif command -v sudo >/dev/null 2>&1; then
      sudo -n apt-get update -qq >/dev/null 2>&1
    fi
    download "$p"
  fi
  deb="$(ls "$tmp"/"${p}"_*.deb 2>/dev/null | head -n 1)"
  if [ -z "$deb" ]; then
    echo "peers: $p cannot be had: $(grep -v '^W:' "$tmp/log" | tail -n 1)"
    status=1
    continue
  fi
  rm -rf "$dir/$p.new"
  if dpkg-deb -x "$deb" "$dir/$p.new"; then
    dpkg-deb -f "$deb" Version >"$dir/$p.new/DEBIAN_VERSION"
    rm -rf "$dir/$p"
    mv "$dir/$p.new" "$dir/$p"
    echo "peers: $p $(cat "$dir/$p/DEBIAN_VERSION") unpacked into $dir/$p"
  else
    echo "peers: $p could not be unpacked"
    rm -rf "$dir/$p.new"
    status=1
  fi
done
exit $status
