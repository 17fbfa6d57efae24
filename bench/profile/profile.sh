#!/usr/bin/env bash
# Where the threads of a call spend their time: runs ROUTINE (see driver.c)
# of the library at LIB on N x N operands CALLS times under perf's timer
# sampling, only while the calls run, and prints the share of the threads'
# samples by kind of work (GEMM kernel, packing, row interchanges,
# triangular solve kernels, waiting) and the busiest functions.
#   bash bench/profile/profile.sh ROUTINE [N] [CALLS] [LIB]
# Defaults: N 4000, CALLS 20, LIB build/lib/libtesmira.so. Set
# TESMIRA_NUM_THREADS for the threads (default: all). Needs perf (Debian's
# linux-perf, installed here when missing and allowed); timer sampling works
# where the processor's counters are not exposed (virtual machines).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
routine="${1:?usage: profile.sh ROUTINE [N] [CALLS] [LIB]}"
n="${2:-4000}"
calls="${3:-20}"
lib="$(realpath "${4:-$root/build/lib/libtesmira.so}")"
if ! command -v perf >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends linux-perf >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/driver" "$here/driver.c" "$lib" -Wl,-rpath,"$(dirname "$lib")"
mkfifo "$work/ctl" "$work/ack"
rate=4000  # samples a second a thread
PROFILE_CTL="$work/ctl" PROFILE_ACK="$work/ack" \
  perf record -q -e cpu-clock -F "$rate" -D -1 --control "fifo:$work/ctl,$work/ack" \
  -o "$work/perf.data" "$work/driver" "$routine" "$n" "$calls" | tee "$work/out"
flops="$(sed -n 's/.* \([0-9]*\) flops a call$/\1/p' "$work/out")"
perf report -i "$work/perf.data" --no-children --sort symbol --stdio -n 2>/dev/null |
  grep -v '^#' | grep '%' > "$work/report"
awk -v calls="$calls" -v rate="$rate" -v flops="$flops" '
{ n = $2; sym = ""; for (i = 4; i <= NF; ++i) sym = sym " " $i
  k = "other"
  # The packing routines first: the triangle copies (trsm_..copy) pack.
  if (sym ~ /copy_/) k = "packing"
  else if (sym ~ /trsm|left_tile|left_update|rn_tile|rt_tiles/) k = "triangular solve kernels"
  else if (sym ~ /walk_|gemm_engine|_kernel_/) k = "GEMM kernel"
  else if (sym ~ /interchange|laswp|swap_rows/) k = "row interchanges"
  else if (sym ~ /thread_server|wait_for|flow_worker|osq_lock|mutex_spin|futex|schedule|spin_lock|spin_unlock|vcpu_is_preempted|seq_read/) k = "waiting"
  total[k] += n; all += n }
END {
  printf "thread time a call: %.1f ms in all, by kind of work:\n", all / calls / rate * 1000
  for (k in total) printf "  %-26s %5.1f %%\n", k, 100 * total[k] / all | "sort"
  close("sort")
  # The routine'"'"'s flops over the GEMM kernel'"'"'s thread time: the rate of its
  # multiply-adds where they run (DGEMM at full depth is the yardstick).
  if (total["GEMM kernel"] > 0)
    printf "GEMM kernel: %.1f GFLOPS a thread (the call'"'"'s flops over the kernel'"'"'s thread time)\n", flops / (total["GEMM kernel"] / calls / rate) * 1e-9 }' "$work/report"
echo "busiest functions:"
head -12 "$work/report" | awk '{ s = ""; for (i = 4; i <= NF; ++i) s = s " " $i; printf "  %6s %s\n", $1, substr(s, 1, 110) }'
