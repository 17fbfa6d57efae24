// Splitting of long Level-1 vectors among threads through the Level-1
// splitter. Each part runs the same serial routine that an unthreaded call
// uses, on its own consecutive piece. Reductions store each part's result
// in its 16-byte slot of an area on this frame and add the slots in part
// order to a sum that starts at +0.0, so a threaded result depends on the
// number of parts and may differ in the last bits from the serial one.
// Called from a part that already runs on a worker, the split is a nested
// job: the thread server runs entries that find no idle worker on the
// submitting thread, so it completes.
#pragma once
#include <cstdint>
#include <type_traits>

#include "include/tesmira_records.h"
#include "runtime/counts.h"
#include "runtime/l1_thread.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {
namespace threaded {

using i64 = std::int64_t;

// The configured thread count, clamped to what one split can hold (16
// slots) and to the processors the process may run on now. 0 (not yet
// settled) and 1 mean: do not split.
inline int split_threads() {
  int t = __atomic_load_n(&blas_cpu_number, __ATOMIC_RELAXED);
  if (t <= 1) return t;
  const int usable = usable_processors();
  if (usable < t) t = usable;
  return t > 16 ? 16 : t;
}

// The splitter's precision mode for element type T.
template <class T>
inline constexpr int mode_of = sizeof(T) == 4 ? tesmira::mode_single : tesmira::mode_double;

// Part of a reduction of one vector (legacy form): the first sizeof(T)
// bytes of the part's 16-byte slot c receive Compute(m, a, lda).
template <auto Compute, class T = double>
int reduce1_part(i64 m, i64, i64, T, T* a, i64 lda, T*, i64, T* c, i64, T*) {
  c[0] = Compute(m, a, lda);
  return 0;
}

// Part of a reduction of two vectors: c[0] = Compute(m, a, lda, b, ldb).
template <auto Compute, class T = double>
int reduce2_part(i64 m, i64, i64, T, T* a, i64 lda, T* b, i64 ldb, T* c, i64, T*) {
  c[0] = Compute(m, a, lda, b, ldb);
  return 0;
}

// The part results, one per 16-byte slot, added in part order from +0.0.
template <class T = double>
inline T sum_slots(const double* slots, int parts) {
  const T* r = reinterpret_cast<const T*>(slots);
  constexpr int stride = 16 / int(sizeof(T));
  T s = T(0);
  for (int i = 0; i < parts; ++i) s = s + r[stride * i];
  return s;
}

// The serial routine out of line from the shells below: inlined into a
// shell, it would share the shell's frame, and every one-thread call would
// set up what the split path needs (the slot area, the registers kept
// across the calls into the splitter). The shell then reads the thread
// count and jumps to this or to the split path.
template <auto Compute, class R, class... A>
__attribute__((noinline)) R serial(A... a) {
  if constexpr (std::is_void_v<decltype(Compute(a...))>) {
    Compute(a...);
    return R(0);
  } else {
    return Compute(a...);
  }
}

// Whether a split is worth looking at: more than one thread configured (the
// processor count is asked for on the split path only).
inline bool may_split() { return __atomic_load_n(&blas_cpu_number, __ATOMIC_RELAXED) > 1; }

// Sum of absolute values: splits when more than one thread is configured,
// n > Per and incx > 0, into min(threads, n / Per) parts, so every part has
// at least Per elements (100000 by default); one part runs serially. Mode:
// the splitter's precision mode (real T by default; complex for a vector
// of n pairs).
template <auto Compute, class T, i64 Per, int Mode>
__attribute__((noinline)) T asum_split(i64 n, const T* x, i64 incx) {
  const int threads = split_threads();
  const i64 by_size = n / Per;
  const int parts = by_size < threads ? int(by_size) : threads;
  if (parts > 1) {
    // Slots that no part writes read as +0.0, which leaves the sum as it is.
    alignas(16) double slots[2 * 16] = {};
    T unused[2] = {T(0), T(0)};  // a complex mode reads a pair
    blas_level1_thread_with_return_value(
        Mode, n, 0, 0, unused, const_cast<T*>(x), incx, nullptr, 0,
        slots, 0, reinterpret_cast<void*>(&reduce1_part<Compute, T>), parts);
    return sum_slots<T>(slots, parts);
  }
  return Compute(n, x, incx);
}
template <auto Compute, class T = double, i64 Per = 100000, int Mode = mode_of<T>>
T asum(i64 n, const T* x, i64 incx) {
  if (may_split() && n > Per && incx > 0) return asum_split<Compute, T, Per, Mode>(n, x, incx);
  return serial<Compute, T>(n, x, incx);
}

// Dot product: splits when more than one thread is configured, n > 10000
// and neither increment is 0 (negative ones are split too), into as many
// parts as threads.
template <auto Compute>
__attribute__((noinline)) double dot_split(i64 n, const double* x, i64 incx, const double* y,
                                           i64 incy) {
  // The count is read once (a concurrent change of the thread count cannot
  // make the parts outgrow the 16 slots), and slots that no part writes
  // read as +0.0, which leaves the sum as it is.
  const int threads = split_threads();
  if (threads <= 1) return Compute(n, x, incx, y, incy);
  alignas(16) double slots[2 * 16] = {};
  double unused = 0.0;
  blas_level1_thread_with_return_value(
      tesmira::mode_double, n, 0, 0, &unused, const_cast<double*>(x), incx,
      const_cast<double*>(y), incy, slots, 0,
      reinterpret_cast<void*>(&reduce2_part<Compute>), threads);
  return sum_slots(slots, threads);
}
template <auto Compute>
double dot(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (may_split() && n > 10000 && incx != 0 && incy != 0)
    return dot_split<Compute>(n, x, incx, y, incy);
  return serial<Compute, double>(n, x, incx, y, incy);
}

// Part of a rotation (thread-call form): alpha points to the pair (c, s).
template <auto Compute, class T = double>
int rot_part(tesmira::driver_args* args) {
  const T* cs = static_cast<const T*>(args->alpha);
  Compute(args->m, static_cast<T*>(args->a), args->lda, static_cast<T*>(args->b),
          args->ldb, cs[0], cs[1]);
  return 0;
}

// Plane rotation: splits when more than one thread is configured,
// n > 100000 and neither increment is 0, into as many parts as threads. The
// operation works element by element, so the result equals the serial one.
template <auto Compute, class T>
__attribute__((noinline)) int rot_split(i64 n, T* x, i64 incx, T* y, i64 incy, T c, T s) {
  const int threads = split_threads();
  if (threads <= 1) {
    Compute(n, x, incx, y, incy, c, s);
    return 0;
  }
  T cs[2] = {c, s};
  T unused = T(0);
  blas_level1_thread(tesmira::mode_thread_call | mode_of<T>, n, 0, 0, cs, x,
                     incx, y, incy, &unused, 0,
                     reinterpret_cast<void*>(&rot_part<Compute, T>), threads);
  return 0;
}
template <auto Compute, class T = double>
int rot(i64 n, T* x, i64 incx, T* y, i64 incy, T c, T s) {
  if (may_split() && n > 100000 && incx != 0 && incy != 0)
    return rot_split<Compute, T>(n, x, incx, y, incy, c, s);
  return serial<Compute, int>(n, x, incx, y, incy, c, s);
}

}  // namespace threaded
}  // namespace TESMIRA_KNS
