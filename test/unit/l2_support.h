// Shared pieces of the Level-2 driver and entry-point tests: the reports
// xerbla_ prints, reference kernels for the gemv slots of every precision
// and for the Level-1 slots of s, c and z (so drivers of precisions without
// built kernels run on a test table), and a record of the gemv calls.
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

// Reference Level-1 slots for the precisions whose kernels are not built,
// with the slots' conventions: vectors from their logical first element,
// dotc conjugating its first vector, axpyc adding alpha conj(x), scal with
// a zero alpha storing zeros without reading (flag 0).
template <class E> E* as_elem(void* p) { return static_cast<E*>(p); }
template <class R, bool Cplx> struct ref_l1 {
  using E = std::conditional_t<Cplx, std::complex<R>, R>;
  static int copy(i64 n, const R* x, i64 incx, R* y, i64 incy) {
    const E* xe = reinterpret_cast<const E*>(x);
    E* ye = reinterpret_cast<E*>(y);
    for (i64 i = 0; i < n; ++i) ye[i * incy] = xe[i * incx];
    return 0;
  }
  template <bool Conj> static void axpy_body(i64 n, E alpha, R* x, i64 incx,
                                             R* y, i64 incy) {
    E* xe = reinterpret_cast<E*>(x);
    E* ye = reinterpret_cast<E*>(y);
    for (i64 i = 0; i < n; ++i)
      ye[i * incy] += alpha * (Conj ? naive::conj(xe[i * incx]) : xe[i * incx]);
  }
  static void scal_body(i64 n, E alpha, R* x, i64 incx) {
    E* xe = reinterpret_cast<E*>(x);
    for (i64 i = 0; i < n; ++i)
      xe[i * incx] = alpha == E(0) ? E(0) : alpha * xe[i * incx];
  }
  static E dot_body(bool conj_first, i64 n, const R* x, i64 incx, const R* y,
                    i64 incy) {
    const E* xe = reinterpret_cast<const E*>(x);
    const E* ye = reinterpret_cast<const E*>(y);
    E s(0);
    for (i64 i = 0; i < n; ++i)
      s += (conj_first ? naive::conj(xe[i * incx]) : xe[i * incx]) * ye[i * incy];
    return s;
  }
  // Real slot forms.
  static int axpy(i64 n, i64, i64, R a, R* x, i64 incx, R* y, i64 incy, R*,
                  i64, R*) {
    axpy_body<false>(n, a, x, incx, y, incy);
    return 0;
  }
  static int scal(i64 n, i64, i64, R a, R* x, i64 incx, R*, i64, R*, i64,
                  R*) {
    scal_body(n, a, x, incx);
    return 0;
  }
  static R dot(i64 n, const R* x, i64 incx, const R* y, i64 incy) {
    return dot_body(false, n, x, incx, y, incy);
  }
  // Complex slot forms.
  template <bool Conj>
  static int caxpy(i64 n, i64, i64, R ar, R ai, R* x, i64 incx, R* y,
                   i64 incy, R*, i64, R*) {
    axpy_body<Conj>(n, E(ar, ai), x, incx, y, incy);
    return 0;
  }
  static int cscal(i64 n, i64, i64, R ar, R ai, R* x, i64 incx, R*, i64, R*,
                   i64, R*) {
    scal_body(n, E(ar, ai), x, incx);
    return 0;
  }
  // A += alpha op(x) op(y)^T: form bit 0 conjugates y, bit 1 x.
  template <int Form>
  static void ger_body(i64 m, i64 n, E alpha, const R* x, i64 incx,
                       const R* y, i64 incy, R* a, i64 lda) {
    const E* xe = reinterpret_cast<const E*>(x);
    const E* ye = reinterpret_cast<const E*>(y);
    E* ae = reinterpret_cast<E*>(a);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        const E xv = Form & 2 ? naive::conj(xe[i * incx]) : xe[i * incx];
        const E yv = Form & 1 ? naive::conj(ye[j * incy]) : ye[j * incy];
        ae[i + j * lda] += alpha * xv * yv;
      }
  }
  static int ger(i64 m, i64 n, i64, R al, const R* x, i64 incx, const R* y,
                 i64 incy, R* a, i64 lda, R*) {
    ger_body<0>(m, n, al, x, incx, y, incy, a, lda);
    return 0;
  }
  template <int Form>
  static int cger(i64 m, i64 n, i64, R ar, R ai, const R* x, i64 incx,
                  const R* y, i64 incy, R* a, i64 lda, R*) {
    ger_body<Form>(m, n, E(ar, ai), x, incx, y, incy, a, lda);
    return 0;
  }
  template <bool Conj>
  static cpair<R> cdot(i64 n, const R* x, i64 incx, const R* y, i64 incy) {
    const E s = dot_body(Conj, n, x, incx, y, incy);
    return {s.real(), s.imag()};
  }
};

// The selected table with logging reference kernels in every gemv slot and
// reference Level-1 slots for s, c and z, installed as the current table
// while it lives; the double Level-1 slots stay the selected kernels.
class l2_test_table {
 public:
  l2_test_table() : t_(*current_table()), use_(&t_) {
    set<prec_s>(std::make_integer_sequence<int, 2>{});
    set<prec_d>(std::make_integer_sequence<int, 2>{});
    set<prec_c>(std::make_integer_sequence<int, 8>{});
    set<prec_z>(std::make_integer_sequence<int, 8>{});
    using S = ref_l1<float, false>;
    t_.scopy_k = &S::copy;
    t_.saxpy_k = &S::axpy;
    t_.sscal_k = &S::scal;
    t_.sdot_k = &S::dot;
    t_.sger_k = &S::ger;
    set_complex<prec_c>();
    set_complex<prec_z>();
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
  template <class Pr> void set_complex() {
    using C = ref_l1<typename Pr::real, true>;
    using K = l2_kernels<Pr>;
    t_.*K::copy = &C::copy;
    t_.*K::axpy = &C::template caxpy<false>;
    t_.*K::axpyc = &C::template caxpy<true>;
    t_.*K::scal = &C::cscal;
    t_.*K::dotu = &C::template cdot<false>;
    t_.*K::dotc = &C::template cdot<true>;
    t_.*K::ger[0] = &C::template cger<0>;
    t_.*K::ger[1] = &C::template cger<1>;
    t_.*K::ger[2] = &C::template cger<2>;
    t_.*K::ger[3] = &C::template cger<3>;
  }
  target_table t_;
  ref3::scoped_table use_;
};

}  // namespace l2test
