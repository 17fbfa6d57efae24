// Shared pieces of the rank-k and rank-2k driver tests: a table with
// reference kernels (GEMM family and scal) at small block sizes, driver
// tables of the entry points, one checked call of a driver against
// the naive reference with the other triangle holding the marker, and
// packing areas of exactly the documented size with canaries around them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/level3/syrk.h"
#include "interface/syrk_entry.h"
#include "l3_gemm_support.h"
#include "support/naive_blas.h"
#include "support/ref_level3_table.h"

namespace l3test {

// Reference scal slots (n, 0, 0, alpha, x, incx, ..., flag, ...): zeros
// without reading x for alpha 0.
template <class R>
int ref_scal_real(i64 n, i64, i64, R alpha, R* x, i64 incx, R*, i64, R*, i64,
                  R*) {
  for (i64 i = 0; i < n; ++i) x[i * incx] = alpha == 0 ? R(0) : alpha * x[i * incx];
  return 0;
}
template <class R>
int ref_scal_cplx(i64 n, i64, i64, R ar, R ai, R* x, i64 incx, R*, i64, R*,
                  i64, R*) {
  for (i64 i = 0; i < n; ++i) {
    R* v = x + 2 * i * incx;
    if (ar == 0 && ai == 0) {
      v[0] = v[1] = 0;
    } else {
      const R re = v[0], im = v[1];
      v[0] = ar * re - ai * im;
      v[1] = ar * im + ai * re;
    }
  }
  return 0;
}

// Block sizes honouring the table contract: P and R multiples of u =
// max(unroll_m, unroll_n). c keeps unroll_m != unroll_n (separate panels);
// z has equal widths, so it shares panels unless syrk_separate_panels is set.
struct rank_blocks {
  static constexpr ref3::ref_dims s{8, 6, 12, 4, 2};
  static constexpr ref3::ref_dims d{8, 5, 16, 4, 4};
  static constexpr ref3::ref_dims c{8, 5, 12, 2, 4};
  static constexpr ref3::ref_dims z{6, 4, 8, 2, 2};
};

// Reference kernels in s, c, z (and in d when `ref_double`), reference scal
// slots, thread_min_width 2.
inline target_table rank_table(bool ref_double = false, bool separate = false) {
  target_table t = *kolvane;
  ref3::use_reference<prec_s>(t, rank_blocks::s);
  ref3::use_reference<prec_c>(t, rank_blocks::c);
  ref3::use_reference<prec_z>(t, rank_blocks::z);
  if (ref_double) ref3::use_reference<prec_d>(t, rank_blocks::d);
  t.sscal_k = &ref_scal_real<float>;
  t.cscal_k = &ref_scal_cplx<float>;
  t.zscal_k = &ref_scal_cplx<double>;
  if (ref_double) t.dscal_k = &ref_scal_real<double>;
  t.syrk_separate_panels = separate ? 1 : 0;
  t.thread_min_width = 2;
  return t;
}

// Packing areas of exactly P x Q and Q x R elements of the precision (or of
// the sizes given) with canaries on both sides of each.
template <class Pr> class guarded_packs {
 public:
  using R = typename Pr::real;
  static constexpr i64 guard = 4096;  // bytes, more than any overhang of the test shapes
  explicit guarded_packs(const target_table& t)
      : guarded_packs(i64(t.*Pr::gemm_p) * (t.*Pr::gemm_q) * elem_bytes<Pr>,
                      i64(t.*Pr::gemm_q) * (t.*Pr::gemm_r) * elem_bytes<Pr>) {}
  guarded_packs(i64 a_bytes, i64 b_bytes)
      : a_bytes_(a_bytes), b_bytes_(b_bytes),
        a_(std::size_t(a_bytes_ + 2 * guard), 0xA5),
        b_(std::size_t(b_bytes_ + 2 * guard), 0xA5) {}
  void* pack_a() { return a_.data() + guard; }
  void* pack_b() { return b_.data() + guard; }
  ::testing::AssertionResult intact() const {
    for (const auto* v : {&a_, &b_})
      for (i64 i = 0; i < guard; ++i)
        if ((*v)[std::size_t(i)] != 0xA5 || (*v)[v->size() - 1 - std::size_t(i)] != 0xA5)
          return ::testing::AssertionFailure()
                 << "canary written " << (v == &a_ ? "around pack_a" : "around pack_b")
                 << ((*v)[std::size_t(i)] != 0xA5 ? " before" : " after") << " the area";
    return ::testing::AssertionSuccess();
  }

 private:
  i64 a_bytes_, b_bytes_;
  std::vector<unsigned char> a_, b_;
};

// One problem: C (n x n) := update + beta C on the stored triangle, the
// other triangle holding the marker.
struct rank_case {
  int uplo;   // 0 upper, 1 lower
  int form;   // 0 N, 1 T / C
  i64 n, k;
};

template <class Pr, bool Herm> struct rank_problem {
  using E = elem<Pr>;
  using R = typename Pr::real;
  rank_case rc;
  bool rank2;
  i64 lda, ldb, ldc;
  std::vector<E> a, b;
  naive::guarded_matrix<E> c;
  std::vector<E> want;
  E alpha;
  E beta;  // Hermitian: real part used
  R alpha_r[2], beta_r[2];
  driver_args args{};

  rank_problem(rank_case r, bool two, E al, E be, std::uint64_t seed = 3)
      : rc(r), rank2(two),
        lda((r.form ? r.k : r.n) + 2), ldb((r.form ? r.k : r.n) + 1), ldc(r.n + 3),
        a(naive::int_matrix<E>(r.form ? r.k : r.n, r.form ? r.n : r.k, lda, seed)),
        b(naive::int_matrix<E>(r.form ? r.k : r.n, r.form ? r.n : r.k, ldb, seed + 5)),
        c(r.n, r.n, ldc), alpha(al), beta(be) {
    const char up = r.uplo ? 'L' : 'U';
    c.fill_int(seed + 9);
    for (i64 j = 0; j < r.n; ++j)
      for (i64 i = 0; i < r.n; ++i)
        if (!(r.uplo ? i >= j : i <= j)) c(i, j) = naive::marker<E>();
    c.snapshot();
    want = c.storage();
    const char tr = r.form ? (Herm ? 'C' : 'T') : 'N';
    if constexpr (Herm) {
      if (two)
        naive::her2k<E>(up, tr, r.n, r.k, al, a.data(), lda, b.data(), ldb,
                        naive::re(be), want.data(), ldc);
      else
        naive::herk<E>(up, tr, r.n, r.k, naive::re(al), a.data(), lda,
                       naive::re(be), want.data(), ldc);
    } else if (two) {
      naive::syr2k<E>(up, tr, r.n, r.k, al, a.data(), lda, b.data(), ldb, be,
                      want.data(), ldc);
    } else {
      naive::syrk<E>(up, tr, r.n, r.k, al, a.data(), lda, be, want.data(), ldc);
    }
    std::memcpy(alpha_r, &alpha, sizeof(E));
    std::memcpy(beta_r, &beta, sizeof(E));
    args.a = a.data(), args.b = b.data(), args.c = c.data();
    args.alpha = alpha_r, args.beta = beta_r;
    args.n = r.n, args.k = r.k;
    args.lda = lda, args.ldb = ldb, args.ldc = ldc;
    args.num_threads = 1;
  }
  driver_fn serial() const {
    const int i = rc.uplo << 1 | rc.form;
    return rank2 ? rank_2k_drivers<Pr, Herm>::table[i] : rank_k_drivers<Pr, Herm>::table[i];
  }
  driver_fn threaded() const { return rank_k_drivers<Pr, Herm>::table[4 + (rc.uplo << 1 | rc.form)]; }
  ::testing::AssertionResult check() const {
    return c.matches(want, naive::triangle(rc.uplo ? 'L' : 'U'));
  }
};

}  // namespace l3test
