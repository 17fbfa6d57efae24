#!/usr/bin/env bash
# Set-up, build and the two main jobs:
#   bash cmake/dev.sh test    install what is missing, build, run every test
#   bash cmake/dev.sh bench   install what is missing, build, run the benchmark
set -euo pipefail
cd "$(dirname "$0")/.."
job="${1:-test}"
build="${TESMIRA_BUILD_DIR:-build}"

packages=(g++ cmake make gfortran libgfortran5 libgtest-dev libbenchmark-dev
          python3 binutils patchelf libblas-dev libblas-test liblapack-dev
          liblapack-test liblapacke-dev libtmglib-dev)
if [ "$job" = bench ]; then packages+=(gnuplot-nox); fi  # the benchmark's plot
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"

case "$job" in
  test)
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1200
    ;;
  bench)
    if [ -x "$build/bench/tesmira_bench" ]; then
      "$build/bench/tesmira_bench" "${@:2}"
    else
      echo "the benchmark is not built yet"
    fi
    ;;
  *)
    echo "usage: bash cmake/dev.sh test|bench" >&2
    exit 2
    ;;
esac
