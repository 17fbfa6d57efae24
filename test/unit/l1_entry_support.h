// Shared pieces of the Level-1 entry-point tests: prototypes of the
// Fortran-style entry points, a table that counts the calls of chosen slots
// and forwards them, the configured thread count set for one test, and
// guarded vectors.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "interface/frame.h"
#include "interface/level1_common.h"
#include "support/naive_blas.h"
#include "support/ref_level3_table.h"

extern "C" {
void daxpy_(const int*, const double*, const double*, const int*, double*,
            const int*);
void daxpby_(const int*, const double*, const double*, const int*,
             const double*, double*, const int*);
void dscal_(const int*, const double*, double*, const int*);
void dcopy_(const int*, const double*, const int*, double*, const int*);
void dswap_(const int*, double*, const int*, double*, const int*);
double ddot_(const int*, const double*, const int*, const double*, const int*);
double dsdot_(const int*, const float*, const int*, const float*, const int*);
float sdsdot_(const int*, const float*, const float*, const int*, const float*,
              const int*);
double dasum_(const int*, const double*, const int*);
double dsum_(const int*, const double*, const int*);
double dnrm2_(const int*, const double*, const int*);
double damax_(const int*, const double*, const int*);
double damin_(const int*, const double*, const int*);
double dmax_(const int*, const double*, const int*);
double dmin_(const int*, const double*, const int*);
int idamax_(const int*, const double*, const int*);
int idamin_(const int*, const double*, const int*);
int idmax_(const int*, const double*, const int*);
int idmin_(const int*, const double*, const int*);
void drot_(const int*, double*, const int*, double*, const int*, const double*,
           const double*);
void drotm_(const int*, double*, const int*, double*, const int*,
            const double*);
void srotm_(const int*, float*, const int*, float*, const int*, const float*);
void drotg_(double*, double*, double*, double*);
void srotg_(float*, float*, float*, float*);
void drotmg_(double*, double*, double*, const double*, double*);
void srotmg_(float*, float*, float*, const float*, float*);
void crotg_(void*, const void*, float*, void*);
void zrotg_(void*, const void*, double*, void*);
}

namespace l1test {

using i64 = std::int64_t;
using namespace tesmira;

// The configured thread count for one test, restored afterwards.
class scoped_threads {
 public:
  explicit scoped_threads(int n) : saved_(tesmira_get_num_threads()) {
    tesmira_set_num_threads(n);
  }
  ~scoped_threads() { tesmira_set_num_threads(saved_); }

 private:
  int saved_;
};

// Counts the calls of the slots it replaces and the elements they were
// given; each replacement forwards to the selected table's slot, so results
// stay real. Installed as the current table for its lifetime.
struct call_log {
  std::atomic<int> calls{0};
  std::atomic<i64> elements{0};
  void reset() {
    calls = 0;
    elements = 0;
  }
  void note(i64 n) {
    calls.fetch_add(1);
    elements.fetch_add(n);
  }
};

inline call_log& log_of(int which) {
  static call_log logs[8];
  return logs[which];
}
inline const target_table& selected() {
  static const target_table t = *current_table();
  return t;
}

enum logged : int { log_axpy, log_scal, log_axpby, log_nrm2, log_search,
                    log_iamax };

inline int spy_daxpy(i64 n, i64 d1, i64 d2, double a, double* x, i64 incx,
                     double* y, i64 incy, double* d3, i64 f, double* b) {
  log_of(log_axpy).note(n);
  return selected().daxpy_k(n, d1, d2, a, x, incx, y, incy, d3, f, b);
}
inline int spy_dscal(i64 n, i64 d1, i64 d2, double a, double* x, i64 incx,
                     double* y, i64 incy, double* d3, i64 f, double* b) {
  log_of(log_scal).note(n);
  return selected().dscal_k(n, d1, d2, a, x, incx, y, incy, d3, f, b);
}
inline int spy_daxpby(i64 n, double a, const double* x, i64 incx, double b,
                      double* y, i64 incy) {
  log_of(log_axpby).note(n);
  return selected().daxpby_k(n, a, x, incx, b, y, incy);
}
inline double spy_dnrm2(i64 n, const double* x, i64 incx) {
  log_of(log_nrm2).note(n);
  return selected().dnrm2_k(n, x, incx);
}
inline double spy_damax(i64 n, const double* x, i64 incx) {
  log_of(log_search).note(n);
  return selected().damax_k(n, x, incx);
}
inline i64 spy_idamax(i64 n, const double* x, i64 incx) {
  log_of(log_iamax).note(n);
  return selected().idamax_k(n, x, incx);
}

class spy_table {
 public:
  spy_table() : t_(selected()), use_(&t_) {
    t_.daxpy_k = &spy_daxpy;
    t_.dscal_k = &spy_dscal;
    t_.daxpby_k = &spy_daxpby;
    t_.dnrm2_k = &spy_dnrm2;
    t_.damax_k = &spy_damax;
    t_.damin_k = &spy_damax;
    t_.dmax_k = &spy_damax;
    t_.dmin_k = &spy_damax;
    t_.idamax_k = &spy_idamax;
    for (int i = 0; i < 8; ++i) log_of(i).reset();
  }
  static call_log& log(int which) { return log_of(which); }
  target_table& table() { return t_; }

 private:
  target_table t_;
  ref3::scoped_table use_;
};

// A strided vector of n elements in a guarded buffer, every stored element
// (the gaps too) an integer; matches() compares all of it and the guards.
template <class T> struct guarded_vector {
  guarded_vector(i64 n, i64 inc, std::uint64_t seed, int lo = -4, int hi = 4)
      : extent(naive::vector_extent(n, inc) > 0 ? naive::vector_extent(n, inc)
                                                : 1),
        m(extent, 1, extent) {
    m.fill_int(seed, lo, hi);
  }
  T* data() { return m.data(); }
  std::vector<T> storage() const { return m.storage(); }
  ::testing::AssertionResult matches(const std::vector<T>& want) {
    return m.matches(want);
  }
  i64 extent;
  naive::guarded_matrix<T> m;
};

}  // namespace l1test
