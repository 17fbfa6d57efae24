// The Level-2 entry frame: what every Level-2 entry point (general, band,
// symmetric, Hermitian, packed, triangular products and rank updates) adds
// to the common frame of interface/frame.h.
//
// How a routine family plugs in (see interface/gemv_entry.h for a complete
// family):
//   - Name: l2_name<Pr, "GEMV "> is the routine's upper-case name as
//     xerbla_ receives it ("DGEMV ", length 7: the characters plus one).
//   - One template `<family>_run<Pr>(all_good, ...)` takes the column-major
//     problem with decoded option codes. It checks from the last argument to
//     the first with arg_check (positions of the Fortran-style call) and
//     reports through report_bad_argument when info != all_good (0 for
//     Fortran-style calls, cblas_all_good for CBLAS ones).
//   - A Fortran-style wrapper decodes option letters with option_letter and
//     the decode_* functions of include/tesmira_records.h and calls the run
//     template with fortran_all_good. It declares exactly the documented
//     arguments: no hidden string lengths.
//   - A CBLAS wrapper calls cblas_order first (a bad layout is reported as
//     parameter 0 and ends the call); for row-major storage it maps the
//     call onto the column-major problem of the transposes (row_major_trans,
//     row_major_uplo, swapped sizes and vectors as the family needs) and
//     calls the run template with cblas_all_good.
//   - After the checks and the quick return: scale_vector for a beta
//     scaling, rebase (frame.h) for vectors with a negative increment,
//     level2_thread_count for the thread decision, l2_work for the guarded
//     stack work vector (a pool buffer above 2048 bytes), then the slot of
//     l2_kernels<Pr> (driver/level2/level2.h) or a threaded driver.
//   - Exported names come from one list per family in the family's .cpp:
//     TESMIRA_<FAMILY>_REAL_ENTRIES(X) X(d, double) ... A precision joins its
//     list when the kernels its slots need are built in every table, so no
//     exported name can reach an unbuilt kernel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "interface/frame.h"
#include "interface/level1_common.h"
#include "runtime/pack_layout.h"
#include "runtime/precision.h"

namespace tesmira {

using l2_int = std::int64_t;

// The values of info that mean "no bad argument".
inline constexpr int fortran_all_good = 0;
inline constexpr int cblas_all_good = -1;

// A routine name stem as a template argument: l2_name<prec_d, "GER  ">.
template <std::size_t N> struct name_stem {
  char text[N];
  constexpr name_stem(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};
template <class Pr, name_stem S>
inline constexpr auto l2_name_text = precision_name(Pr::upper, S.text);
template <class Pr, name_stem S>
inline constexpr routine_name l2_name{l2_name_text<Pr, S>.text,
                                      sizeof(l2_name_text<Pr, S>.text)};

// CBLAS step 2: 0 column-major, 1 row-major. A bad layout is reported as
// parameter 0 under the routine's name and gives -1: the call ends there.
inline int cblas_order(int layout, routine_name name) {
  const int order = layout_code(layout);
  if (order < 0) report_bad_argument(name, 0);
  return order;
}

// Row-major storage is the transpose stored by columns. A transposition
// code (n 0, t 1, r 2, c 3) of the row-major matrix becomes the code of its
// column-major storage: n <-> t and r <-> c (conj(A) of the row-major matrix
// is (A^T)^H of the stored one). The triangle flips in the same way.
inline int row_major_trans(int code) { return code < 0 ? -1 : code ^ 1; }
inline int row_major_uplo(int code) { return code < 0 ? -1 : code ^ 1; }

// The Level-2 thread rule: the configured count when it is more than one
// and the size measure is above the family's threshold (`above`; a family
// without a threshold passes -1), else 1. The count is not lowered for the
// size; it is capped at the 16 parts a threaded driver holds.
inline int level2_thread_count(l2_int measure, l2_int above) {
  const int cpus = configured_threads();
  if (cpus <= 1 || measure <= above) return 1;
  return cpus > 16 ? 16 : cpus;
}

// The guarded work vector of a Level-2 entry point, in reals of the
// precision (a complex element counts two): on the stack up to 2048 bytes,
// else a pool buffer (frame.h).
template <class Pr> using l2_work = stack_work_vector<typename Pr::real>;

// y := beta y over len elements with increment |inc| from the caller's
// pointer (for a negative increment the same elements as from the rebased
// one). A zero beta stores zeros without reading y.
template <class Pr>
inline void scale_vector(const target_table* t, l2_int len,
                         const typename Pr::real* beta, typename Pr::real* y,
                         l2_int inc) {
  const l2_int step = inc < 0 ? -inc : inc;
  if constexpr (Pr::is_complex)
    (t->*l1_slots<Pr>::scal)(len, 0, 0, beta[0], beta[1], y, step, nullptr, 0,
                             nullptr, 0, nullptr);
  else
    (t->*l1_slots<Pr>::scal)(len, 0, 0, beta[0], y, step, nullptr, 0, nullptr,
                             0, nullptr);
}

// A pool buffer taken for one call and given back when it goes out of scope.
class l2_pool_buffer {
 public:
  explicit l2_pool_buffer(const char* routine)
      : buffer_(take_pool_buffer(1, routine)) {}
  ~l2_pool_buffer() { blas_memory_free(buffer_); }
  l2_pool_buffer(const l2_pool_buffer&) = delete;
  l2_pool_buffer& operator=(const l2_pool_buffer&) = delete;
  template <class R> R* as() const { return static_cast<R*>(buffer_); }
  static constexpr l2_int bytes = level3_buffer_bytes;

 private:
  void* buffer_;
};

// The common size checks of the general-matrix families.
inline l2_int max1(l2_int v) { return v < 1 ? 1 : v; }

}  // namespace tesmira
