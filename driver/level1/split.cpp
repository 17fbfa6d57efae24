// The split paths of the Level-1 driver (driver/level1/level1.h): one typed
// split that runs a part routine on near-equal consecutive pieces of a
// vector as one job of the thread server, and the routines over it.
#include <atomic>

#include "driver/level1/level1.h"
#include "include/tesmira_records.h"
#include "runtime/partition.h"
#include "runtime/thread_server.h"

namespace tesmira::level1 {
namespace {

// The thread count of the splits the table chooses: the configured one,
// lowered to the processors the process may run on now and to what one
// split holds. 0 (not yet settled) and 1 mean: do not split.
int split_threads() {
  // The atomic_ref reads a plain int atomically, so a concurrent atomic store to it is not a data
  // race. Relaxed order is enough, because only the number is used and no other data is reached
  // through it.
  int t = std::atomic_ref<int>(blas_cpu_number).load(std::memory_order_relaxed);
  // Leaving here keeps the processor query off the path of unsplit calls.
  if (t <= 1) return t;
  const int usable = usable_processors();
  if (usable < t) t = usable;
  // The callers keep one result per piece in arrays of max_threads entries, so this cap also
  // bounds the index of their reduction loops. With 64 configured, 24 usable and max_threads 16,
  // the answer is 16.
  return t > max_threads ? max_threads : t;
}

// A part of a split, in the thread server's thread-call form: args->a is
// the part routine, which is given the piece's first element (args->k), its
// length (args->m) and its index (args->n).
template <class Part> int run_part(void* p) {
  const driver_args* a = static_cast<const driver_args*>(p);
  (*static_cast<const Part*>(a->a))(a->k, a->m, static_cast<int>(a->n));
  return 0;
}

// Cuts [0, n) into `parts` near-equal consecutive pieces (brought into
// [1, 16]) and runs part(first, length, index) on each, the first piece on
// the calling thread, as one job of independent parts.
template <class Part> void run_split(int mode, l1_int n, int parts, const Part& part) {
  parts = parts < 1 ? 1 : parts > max_threads ? max_threads : parts;
  l1_int bounds[max_threads + 1];
  // An empty or negative n gives no pieces, so nothing is queued and the part routine never runs.
  // Otherwise piece i is bounds[i] up to but not including bounds[i + 1], which is why the array
  // has one more entry than there can be pieces.
  const int count = n > 0 ? split_range(0, n, parts, bounds) : 0;
  driver_args args[max_threads];
  queue_entry q[max_threads];
  for (int i = 0; i < count; ++i) {
    args[i] = driver_args{};
    // The closure is passed by address, and the argument blocks and queue entries live in this
    // stack frame too. All of it relies on exec_blas returning only when every piece is done. The
    // const_cast just fits the untyped field; run_part restores the const.
    args[i].a = const_cast<Part*>(&part);
    args[i].k = bounds[i];
    args[i].m = bounds[i + 1] - bounds[i];
    args[i].n = i;
    q[i] = queue_entry{};
    // Each closure type gets its own run_part instance, which is how the type lost in the void
    // pointer is recovered on the other side. mode_thread_call marks the entry as taking this
    // one-pointer form.
    q[i].work_fn = reinterpret_cast<void*>(&run_part<Part>);
    q[i].args = &args[i];
    q[i].mode = mode | mode_thread_call;
    q[i].next = i + 1 < count ? &q[i + 1] : nullptr;
  }
  if (count > 0) exec_blas(count, q);
}

// Element `first` of a vector of Pr at increment inc.
template <class Pr, class T> T* at(T* x, l1_int first, l1_int inc) {
  // The offset counts reals, not elements: element 100 of a complex vector at increment 2 starts
  // 100 * 2 * 2 = 400 reals after x. x must therefore point at element 0.
  return x + first * inc * Pr::comp;
}

}  // namespace

// Sums absolute values with a piece for every `per` elements, up to the thread count, so short
// vectors stay on the calling thread. For n = 25000, per = 10000 and 8 threads, by_size is 2 and
// two pieces of about 12500 run; below 20000 the slot takes the whole vector. `per` must not be
// zero.
template <class Pr>
typename Pr::real asum_split(const target_table* t, l1_int n, const typename Pr::real* x,
                             l1_int incx, l1_int per) {
  using R = typename Pr::real;
  const auto slot = t->*l1_slots<Pr>::asum;
  const int threads = split_threads();
  const l1_int by_size = n / per;
  // The comparison is made in l1_int, so the narrowing cast only ever sees a value smaller than
  // the thread count.
  const int parts = by_size < threads ? static_cast<int>(by_size) : threads;
  if (parts <= 1) return slot(n, x, incx);
  // Zeroed because the loop below adds `parts` entries, even if the split produced fewer pieces;
  // an entry no piece wrote then adds nothing.
  R r[max_threads] = {};
  run_split(Pr::mode, n, parts, [&](l1_int first, l1_int len, int i) {
    r[i] = slot(len, at<Pr>(x, first, incx), incx);
  });
  R sum = R(0);
  // Adding in index order makes the result independent of which piece finishes first, though
  // rounding can still vary with the number of pieces.
  for (int i = 0; i < parts; ++i) sum = sum + r[i];
  return sum;
}

// Unlike asum_split, this has no length threshold: with more than one thread every positive n goes
// through the split, so whether n is worth it is the caller's decision. With n <= 0 on that path
// no piece runs and the zeroed results sum to 0.
template <class Pr>
typename Pr::real dot_split(const target_table* t, l1_int n, const typename Pr::real* x,
                            l1_int incx, const typename Pr::real* y, l1_int incy) {
  using R = typename Pr::real;
  const auto slot = t->*l1_slots<Pr>::dot;
  const int threads = split_threads();
  if (threads <= 1) return slot(n, x, incx, y, incy);
  R r[max_threads] = {};
  run_split(Pr::mode, n, threads, [&](l1_int first, l1_int len, int i) {
    r[i] = slot(len, at<Pr>(x, first, incx), incx, at<Pr>(y, first, incy), incy);
  });
  R sum = R(0);
  for (int i = 0; i < threads; ++i) sum = sum + r[i];
  return sum;
}

template <class Pr, bool Conj>
cpair<typename Pr::real> cdot_split(const target_table* t, l1_int n,
                                    const typename Pr::real* x, l1_int incx,
                                    const typename Pr::real* y, l1_int incy) {
  using R = typename Pr::real;
  // Conjugation happens entirely inside the chosen slot, so the partial results need only plain
  // addition of their real and imaginary parts.
  const auto slot = Conj ? t->*l1_slots<Pr>::dotc : t->*l1_slots<Pr>::dotu;
  const int threads = split_threads();
  if (threads <= 1) return slot(n, x, incx, y, incy);
  cpair<R> r[max_threads] = {};
  run_split(Pr::mode, n, threads, [&](l1_int first, l1_int len, int i) {
    r[i] = slot(len, at<Pr>(x, first, incx), incx, at<Pr>(y, first, incy), incy);
  });
  R re = R(0), im = R(0);
  for (int i = 0; i < threads; ++i) {
    re = re + r[i].re;
    im = im + r[i].im;
  }
  return {re, im};
}

// Each piece rotates its own range of x and y in place, so there is nothing to combine afterwards.
// That independence needs nonzero increments; at 0 all pieces would update the same element.
template <class Pr>
void rot_split(const target_table* t, l1_int n, typename Pr::real* x, l1_int incx,
               typename Pr::real* y, l1_int incy, typename Pr::real c, typename Pr::real s) {
  const auto slot = t->*l1_slots<Pr>::rot;
  const int threads = split_threads();
  if (threads <= 1) {
    slot(n, x, incx, y, incy, c, s);
    return;
  }
  run_split(Pr::mode, n, threads, [&](l1_int first, l1_int len, int) {
    slot(len, at<Pr>(x, first, incx), incx, at<Pr>(y, first, incy), incy, c, s);
  });
}

// The caller chooses the number of pieces here; split_threads is not consulted, and run_split only
// brings `cpus` into its limits. Even a single piece goes through exec_blas. Pieces write separate
// elements of y as long as incy is not 0.
template <class Pr, bool Conj>
void axpy_split(const target_table* t, l1_int n, const typename Pr::real* alpha,
                const typename Pr::real* x, l1_int incx, typename Pr::real* y, l1_int incy,
                int cpus) {
  using R = typename Pr::real;
  // The slot takes x through a non-const pointer, hence the cast.
  R* px = const_cast<R*>(x);
  if constexpr (Pr::is_complex) {
    const R ar = alpha[0], ai = alpha[1];
    const auto slot = Conj ? t->*l1_slots<Pr>::axpyc : t->*l1_slots<Pr>::axpy;
    run_split(Pr::mode, n, cpus, [&](l1_int first, l1_int len, int) {
      slot(len, 0, 0, ar, ai, at<Pr>(px, first, incx), incx, at<Pr>(y, first, incy), incy,
           nullptr, 0, nullptr);
    });
  } else {
    const R a = alpha[0];
    const auto slot = t->*l1_slots<Pr>::axpy;
    run_split(Pr::mode, n, cpus, [&](l1_int first, l1_int len, int) {
      slot(len, 0, 0, a, at<Pr>(px, first, incx), incx, at<Pr>(y, first, incy), incy,
           nullptr, 0, nullptr);
    });
  }
}

template <class Pr>
void scal_split(const target_table* t, l1_int n, const typename Pr::real* alpha,
                typename Pr::real* x, l1_int incx, l1_int flag, int cpus) {
  using R = typename Pr::real;
  const auto slot = t->*l1_slots<Pr>::scal;
  if constexpr (Pr::is_complex) {
    // alpha is copied before any piece starts, so all pieces scale by the same value even if alpha
    // points into x.
    const R ar = alpha[0], ai = alpha[1];
    run_split(Pr::mode, n, cpus, [&](l1_int first, l1_int len, int) {
      slot(len, 0, 0, ar, ai, at<Pr>(x, first, incx), incx, nullptr, 0, nullptr, flag,
           nullptr);
    });
  } else {
    const R a = alpha[0];
    run_split(Pr::mode, n, cpus, [&](l1_int first, l1_int len, int) {
      slot(len, 0, 0, a, at<Pr>(x, first, incx), incx, nullptr, 0, nullptr, flag, nullptr);
    });
  }
}

// The instances the driver's routines reach.
#define TT_L1_ALL(Pr)                                                                     \
  template Pr::real asum_split<Pr>(const target_table*, l1_int, const Pr::real*, l1_int,  \
                                   l1_int);                                               \
  template void scal_split<Pr>(const target_table*, l1_int, const Pr::real*, Pr::real*,   \
                               l1_int, l1_int, int);
// Only the `false` form of axpy_split is needed for real types, since the real branch never looks
// at Conj.
#define TT_L1_REAL(Pr)                                                                    \
  template void axpy_split<Pr, false>(const target_table*, l1_int, const Pr::real*,       \
                                      const Pr::real*, l1_int, Pr::real*, l1_int, int);   \
  template void rot_split<Pr>(const target_table*, l1_int, Pr::real*, l1_int, Pr::real*,  \
                              l1_int, Pr::real, Pr::real);
#define TT_L1_COMPLEX(Pr, conj)                                                           \
  template void axpy_split<Pr, conj>(const target_table*, l1_int, const Pr::real*,        \
                                     const Pr::real*, l1_int, Pr::real*, l1_int, int);
TT_L1_ALL(prec_s)
TT_L1_ALL(prec_d)
TT_L1_ALL(prec_c)
TT_L1_ALL(prec_z)
TT_L1_REAL(prec_s)
TT_L1_REAL(prec_d)
TT_L1_COMPLEX(prec_c, false)
TT_L1_COMPLEX(prec_c, true)
TT_L1_COMPLEX(prec_z, false)
TT_L1_COMPLEX(prec_z, true)
template prec_d::real dot_split<prec_d>(const target_table*, l1_int, const double*, l1_int,
                                        const double*, l1_int);
// The dot templates are defined in this source file, so another precision can be called from
// elsewhere only after an instance is added here; dot_split and cdot_split exist in double
// precision alone.
template cpair<double> cdot_split<prec_z, false>(const target_table*, l1_int, const double*,
                                                 l1_int, const double*, l1_int);
template cpair<double> cdot_split<prec_z, true>(const target_table*, l1_int, const double*,
                                                l1_int, const double*, l1_int);
#undef TT_L1_ALL
#undef TT_L1_REAL
#undef TT_L1_COMPLEX

}  // namespace tesmira::level1
