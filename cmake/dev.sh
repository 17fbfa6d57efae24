#!/usr/bin/env bash
# Set-up, build and the two main jobs:
#   bash cmake/dev.sh test    install what is missing, build, run every test (and
#                             the emulation build's tests of the tables this
#                             processor cannot run natively, where it has the
#                             AVX2 and FMA3 that build needs)
#   bash cmake/dev.sh bench   install what is missing, build, run the benchmark
set -euo pipefail
cd "$(dirname "$0")/.."
job="${1:-test}"
build="${TESMIRA_BUILD_DIR:-build}"

packages=(g++ cmake make gfortran libgfortran5 libgtest-dev libbenchmark-dev
          python3 binutils patchelf libblas-dev libblas-test liblapack-dev
          liblapack-test liblapacke-dev libtmglib-dev)
if [ "$job" = bench ]; then packages+=(gnuplot-nox); fi  # the benchmark's plot
if [ "$job" = test ]; then packages+=(qemu-user); fi      # older processors' runs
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
# Builds the tree $1 and keeps its log ($1/build.log). For the tests (CI), a
# compiler warning fails the build: the build is kept free of them, so that a
# new one stands out (a cached object's warnings are printed again, so a
# fresh clone's log shows them all).
build_tree() {
  cmake --build "$1" -j "$jobs" 2>&1 | tee "$1/build.log"
  local status="${PIPESTATUS[0]}"
  [ "$status" = 0 ] || exit "$status"
  if [ "$job" = test ] && grep -q 'warning:' "$1/build.log"; then
    echo "the build of $1 printed warnings (see $1/build.log):" >&2
    grep 'warning:' "$1/build.log" | sort | uniq -c | sort -rn | head -20 >&2
    exit 1
  fi
}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
build_tree "$build"

case "$job" in
  test)
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1200
    # The production build's test binaries as processors without AVX2 run
    # them (Sandy Bridge: AVX; Penryn: SSSE3 without SSE4.2), one test a
    # process under qemu-user, with each place test per table the library
    # runs there; test/emulator_leave_out.txt names what is left out, and why.
    leave_out=test/emulator_leave_out.txt
    python3 test/scripts/run_as_cpu.py --cpu SandyBridge,Penryn --jobs "$jobs" \
      --leave-out "$leave_out" --place "$build/test/abi_tests" \
      "$build/test/unit_tests" "$build/test/abi_tests"
    # A second copy of the library with the AVX-512 and FMA4 kernels on
    # their exact emulation (over AVX2 and FMA3), with only the tests of the
    # tables it makes runnable here and the first build leaves to it
    # (test/emulation.cmake, which says here whether it runs at all).
    here="$(cat "$build/emulation_build_here.txt")"
    if [ "$here" != yes ]; then
      echo "skipping the emulation build: ${here#no: }"
      exit 0
    fi
    emulation="${build}-emulation"
    cmake -S . -B "$emulation" -DCMAKE_BUILD_TYPE=Release -DTESMIRA_SIMD_EMULATION=ON \
      -DTESMIRA_EMULATION_TESTS=ON -DTESMIRA_BUILD_BENCH=OFF
    build_tree "$emulation"
    ctest --test-dir "$emulation" -j "$jobs" --output-on-failure --timeout 1200
    # Its tests as an AVX2 processor without AVX-512, FMA4 or SSE4a runs
    # them (Haswell), with the place tests of the tables the production build
    # leaves to it there.
    python3 test/scripts/run_as_cpu.py --cpu Haswell-v4 --jobs "$jobs" \
      --leave-out "$leave_out" --place "$emulation/test/place_tests" \
      --place-left-by "$build/test/abi_tests" "$emulation/test/emulated_unit_tests"
    ;;
  bench)
    # No benchmark program is a failure: the job would report success having
    # measured nothing.
    if [ ! -x "$build/bench/tesmira_bench" ]; then
      if grep -q '^TESMIRA_BUILD_BENCH:BOOL=OFF$' "$build/CMakeCache.txt" 2>/dev/null; then
        echo "no benchmark to run: $build was configured with -DTESMIRA_BUILD_BENCH=OFF;" \
             "configure it again with -DTESMIRA_BUILD_BENCH=ON (or remove $build) and run this again" >&2
      else
        echo "no benchmark to run: the build of $build made no $build/bench/tesmira_bench" \
             "(see $build/build.log); build it with: cmake --build $build --target tesmira_bench" >&2
      fi
      exit 1
    fi
    exec "$build/bench/tesmira_bench" "${@:2}"
    ;;
  *)
    echo "usage: bash cmake/dev.sh test|bench" >&2
    exit 2
    ;;
esac
