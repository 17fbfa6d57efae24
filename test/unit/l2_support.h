// Shared pieces of the Level-2 driver and entry-point tests: the reports
// xerbla_ prints, reference kernels for the gemv slots of every precision
// (so drivers of precisions without built kernels run on a test table), and
// a table that records the gemv calls it forwards.
#pragma once
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "driver/level2/level2.h"
#include "interface/frame.h"
#include "l1_entry_support.h"
#include "support/naive_blas.h"
#include "support/ref_level3_table.h"
#include "support/xerbla_reports.h"

namespace l2test {

using i64 = std::int64_t;
using namespace tesmira;
using l1test::scoped_threads;

template <class Pr>
using elem = std::conditional_t<Pr::is_complex, std::complex<typename Pr::real>,
                                typename Pr::real>;

template <class Pr> elem<Pr> scalar(double re, double im = 0) {
  if constexpr (Pr::is_complex)
    return elem<Pr>(typename Pr::real(re), typename Pr::real(im));
  else
    return elem<Pr>(re);
}

// The lines xerbla_ printed while `call` ran: routine name and position.
template <class F> auto reports(F call) { return naive::xerbla_reports(call); }

inline int cblas_trans_of(char letter) {
  switch (naive::up(letter)) {
    case 'N': return CblasNoTrans;
    case 'T': return CblasTrans;
    case 'C': return CblasConjTrans;
    case 'R': return CblasConjNoTrans;
    default: return 110;
  }
}

// y += alpha op(A) x with the vectors addressed from their logical first
// element (element k at x + k inc), as the gemv slots take them. Code bit 0:
// transpose; bit 1: conjugate A; bit 2: conjugate x.
template <class E, int Code>
void ref_gemv_body(i64 m, i64 n, E alpha, const E* a, i64 lda, const E* x,
                   i64 incx, E* y, i64 incy) {
  const bool trans = Code & 1;
  const i64 leny = trans ? n : m, lenx = trans ? m : n;
  for (i64 i = 0; i < leny; ++i) {
    E s(0);
    for (i64 l = 0; l < lenx; ++l) {
      E av = trans ? a[l + i * lda] : a[i + l * lda];
      if (Code & 2) av = naive::conj(av);
      E xv = x[l * incx];
      if (Code & 4) xv = naive::conj(xv);
      s += av * xv;
    }
    y[i * incy] += alpha * s;
  }
}
template <class R, int Code>
int ref_gemv(i64 m, i64 n, i64, R alpha, const R* a, i64 lda, const R* x,
             i64 incx, R* y, i64 incy, R*) {
  ref_gemv_body<R, Code>(m, n, alpha, a, lda, x, incx, y, incy);
  return 0;
}
template <class R, int Code>
int ref_cgemv(i64 m, i64 n, i64, R ar, R ai, const R* a, i64 lda, const R* x,
              i64 incx, R* y, i64 incy, R*) {
  using C = std::complex<R>;
  ref_gemv_body<C, Code>(m, n, C(ar, ai), reinterpret_cast<const C*>(a), lda,
                         reinterpret_cast<const C*>(x), incx,
                         reinterpret_cast<C*>(y), incy);
  return 0;
}

// One recorded slot call: its rows and columns.
struct shape_call {
  i64 rows, cols;
  bool operator==(const shape_call&) const = default;
};
struct call_record {
  std::mutex lock;
  std::vector<shape_call> calls;
  void note(i64 r, i64 c) {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back({r, c});
  }
};
inline call_record& gemv_record() {
  static call_record r;
  return r;
}
template <class R, int Code>
int logged_gemv(i64 m, i64 n, i64 d, R alpha, const R* a, i64 lda, const R* x,
                i64 incx, R* y, i64 incy, R* b) {
  gemv_record().note(m, n);
  return ref_gemv<R, Code>(m, n, d, alpha, a, lda, x, incx, y, incy, b);
}
template <class R, int Code>
int logged_cgemv(i64 m, i64 n, i64 d, R ar, R ai, const R* a, i64 lda,
                 const R* x, i64 incx, R* y, i64 incy, R* b) {
  gemv_record().note(m, n);
  return ref_cgemv<R, Code>(m, n, d, ar, ai, a, lda, x, incx, y, incy, b);
}

// The selected table with logging reference kernels in every gemv slot,
// installed as the current table while it lives.
class gemv_test_table {
 public:
  gemv_test_table() : t_(*current_table()), use_(&t_) {
    set<prec_s>(std::make_integer_sequence<int, 2>{});
    set<prec_d>(std::make_integer_sequence<int, 2>{});
    set<prec_c>(std::make_integer_sequence<int, 8>{});
    set<prec_z>(std::make_integer_sequence<int, 8>{});
    gemv_record().calls.clear();
  }
  target_table& table() { return t_; }

 private:
  template <class Pr, int... C> void set(std::integer_sequence<int, C...>) {
    using R = typename Pr::real;
    if constexpr (Pr::is_complex)
      ((t_.*l2_kernels<Pr>::gemv[C] = &logged_cgemv<R, C>), ...);
    else
      ((t_.*l2_kernels<Pr>::gemv[C] = &logged_gemv<R, C>), ...);
  }
  target_table t_;
  ref3::scoped_table use_;
};

}  // namespace l2test
