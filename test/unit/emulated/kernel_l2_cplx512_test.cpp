// The single-complex Level-2 kernels of the AVX-512 tables (SKYLAKEX,
// COOPERLAKE, SAPPHIRERAPIDS: the same code), one row per table, bit for bit
// against the models of their orders: the scalar steps of the eight gemv
// forms (fused; their block rows are the HASWELL set's helpers, whose
// results they take) and the rank-1 updates' column scalars (fused; the
// column update is the table's axpy, HASWELL's code). They run where the
// processor has AVX-512, and on the emulation build anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/table_runs.h"
#include "unit/avx512_tables.h"
#include "unit/emulated/kernel_l1_cplx512_models.h"

namespace {

using namespace cplx512;
using tesmira::target_table;

// The gemv tests take the block rows' results from HASWELL's kernels (the
// same code): they run where HASWELL's code runs too.
#define SKIP_UNLESS_HASWELL_RUNS()                     \
  if (!table_runs::runs_here(tesmira::target_HASWELL)) \
  GTEST_SKIP() << "HASWELL's code does not run in this build here"

// ---- Level 2 --------------------------------------------------------------

// The fused scalar product parts: re = fma(ar, xr, -/+rnd(ai*xi)), im =
// fma(ar, xi, +/-rnd(ai*xr)) (conjugated a: the other signs).
void product(bool conj_a, const float* a, float xr, float xi, float& pr, float& pi) {
  pr = fma(a[0], xr, conj_a ? mul(a[1], xi) : -mul(a[1], xi));
  pi = fma(a[0], xi, conj_a ? -mul(a[1], xr) : mul(a[1], xr));
}
// y += alpha*s, or alpha*conj(s), in the tail rows' fused form.
void add_scaled(bool conj_s, float* y, float ar, float ai, float sr, float si) {
  if (conj_s) {
    y[0] = y[0] + fma(sr, ar, mul(si, ai));
    y[1] = y[1] - fma(si, ar, -mul(sr, ai));
  } else {
    y[0] = y[0] + fma(sr, ar, -mul(si, ai));
    y[1] = y[1] + fma(si, ar, mul(sr, ai));
  }
}

struct gemv_form {
  const char* letter;
  decltype(&target_table::cgemv_n) slot;
  bool conj_a, conj_s;
};
const gemv_form kColumnForms[] = {{"n", &target_table::cgemv_n, false, false},
                                  {"r", &target_table::cgemv_r, true, false},
                                  {"o", &target_table::cgemv_o, true, true},
                                  {"s", &target_table::cgemv_s, false, true}};
const gemv_form kRowForms[] = {{"t", &target_table::cgemv_t, false, false},
                               {"c", &target_table::cgemv_c, true, false},
                               {"u", &target_table::cgemv_u, true, true},
                               {"d", &target_table::cgemv_d, false, true}};

// Column forms: the rows in blocks are the HASWELL set's helpers (the same
// code), the last m mod 4 rows one fused sum over the columns, then alpha.
TEST(Cplx512Level2, GemvColumnFormsFuseTheirScalarRows) {
  const auto tables = avx512_tables::here();
  SKIP_IF_NONE_RAN(tables.size());
  SKIP_UNLESS_HASWELL_RUNS();
  const float ar = 0.8f, ai = -1.1f;
  for (const auto& [name, t] : tables)
    for (const gemv_form& f : kColumnForms)
      for (i64 m : {1, 3, 11})
        for (i64 n : {1, 3, 6})
          for (i64 incx : {1, 2}) {
            const i64 lda = m + 1;
            const auto a = values(2 * lda * n, unsigned(m * 7 + n)),
                       x = values(2 * n * incx, unsigned(n + 40));
            std::vector<float> want = values(2 * m, 10), got = want, buf(2 * m + 8);
            const i64 m4 = m / 4 * 4;
            // The block rows: HASWELL's kernel on them.
            if (m4 > 0)
              (kolvane_HASWELL.*f.slot)(m4, n, 0, ar, ai, a.data(), lda, x.data(), incx,
                                        want.data(), 1, buf.data());
            for (i64 i = m4; i < m; ++i) {
              float sr = 0, si = 0;
              for (i64 j = 0; j < n; ++j) {
                float pr, pi;
                product(f.conj_a, a.data() + 2 * (i + j * lda), x[2 * j * incx],
                        x[2 * j * incx + 1], pr, pi);
                sr = sr + pr, si = si + pi;
              }
              add_scaled(f.conj_s, want.data() + 2 * i, ar, ai, sr, si);
            }
            (t->*f.slot)(m, n, 0, ar, ai, a.data(), lda, x.data(), incx, got.data(), 1,
                         buf.data());
            ASSERT_TRUE(same_all(got, want))
                << name << " gemv_" << f.letter << " m " << m << " n " << n << " incx " << incx;
          }
}

// Column forms with a strided y: each block row's sum (read back from
// HASWELL's kernel with alpha (1, 0) into zeros) scaled into y in fused
// scalar steps.
TEST(Cplx512Level2, GemvColumnFormsFuseTheStridedUpdate) {
  const auto tables = avx512_tables::here();
  SKIP_IF_NONE_RAN(tables.size());
  SKIP_UNLESS_HASWELL_RUNS();
  const float ar = 0.8f, ai = -1.1f;
  const i64 m = 12, n = 5, lda = 13, incy = 2;
  const auto a = values(2 * lda * n, 11), x = values(2 * n, 12);
  for (const auto& [name, t] : tables)
    for (const gemv_form& f : kColumnForms) {
      std::vector<float> sums(2 * m, 0.0f), buf(2 * m + 8);
      (kolvane_HASWELL.*f.slot)(m, n, 0, 1.0f, 0.0f, a.data(), lda, x.data(), 1, sums.data(), 1,
                                buf.data());
      std::vector<float> want = values(2 * m * incy, 13), got = want;
      for (i64 i = 0; i < m; ++i) {
        float* y = want.data() + 2 * i * incy;
        // alpha (1, 0) gave s, or conj(s) in the conjugating forms.
        const float sr = sums[2 * i], si = f.conj_s ? -sums[2 * i + 1] : sums[2 * i + 1];
        if (f.conj_s) {
          y[0] = y[0] + fma(sr, ar, mul(si, ai));
          y[1] = y[1] + fma(sr, ai, -mul(si, ar));
        } else {
          y[0] = y[0] + fma(sr, ar, -mul(si, ai));
          y[1] = y[1] + fma(si, ar, mul(sr, ai));
        }
      }
      (t->*f.slot)(m, n, 0, ar, ai, a.data(), lda, x.data(), 1, got.data(), incy, buf.data());
      ASSERT_TRUE(same_all(got, want)) << name << " gemv_" << f.letter;
    }
}

// Row forms: the block rows are HASWELL's helpers; the last m mod 4 rows
// add their fused products in row order, then one fused alpha step.
TEST(Cplx512Level2, GemvRowFormsFuseTheirScalarRows) {
  const auto tables = avx512_tables::here();
  SKIP_IF_NONE_RAN(tables.size());
  SKIP_UNLESS_HASWELL_RUNS();
  const float ar = 0.8f, ai = -1.1f;
  for (const auto& [name, t] : tables)
    for (const gemv_form& f : kRowForms)
      for (i64 m : {1, 3, 11})
        for (i64 n : {1, 3, 6})
          for (i64 incy : {1, 2}) {
            const i64 lda = m + 1;
            const auto a = values(2 * lda * n, unsigned(m * 5 + n)), x = values(2 * m, 14);
            std::vector<float> want = values(2 * n * incy, 15), got = want, buf(2 * m + 8);
            const i64 m4 = m / 4 * 4;
            if (m4 > 0)
              (kolvane_HASWELL.*f.slot)(m4, n, 0, ar, ai, a.data(), lda, x.data(), 1,
                                        want.data(), incy, buf.data());
            if (m4 < m)
              for (i64 j = 0; j < n; ++j) {
                float sr = 0, si = 0;
                for (i64 i = m4; i < m; ++i) {
                  float pr, pi;
                  product(f.conj_a, a.data() + 2 * (i + j * lda), x[2 * i], x[2 * i + 1], pr, pi);
                  if (i == m4) sr = pr, si = pi;
                  else sr = sr + pr, si = si + pi;
                }
                add_scaled(f.conj_s, want.data() + 2 * j * incy, ar, ai, sr, si);
              }
            (t->*f.slot)(m, n, 0, ar, ai, a.data(), lda, x.data(), 1, got.data(), incy,
                         buf.data());
            ASSERT_TRUE(same_all(got, want))
                << name << " gemv_" << f.letter << " m " << m << " n " << n << " incy " << incy;
          }
}

// Rank-1 updates: the column scalar alpha*y_j (or alpha*conj(y_j)) with
// fused parts, then the table's axpy (or axpyc) on the column.
TEST(Cplx512Level2, RankOneUpdatesFuseTheColumnScalar) {
  const auto tables = avx512_tables::here();
  SKIP_IF_NONE_RAN(tables.size());
  struct form {
    const char* name;
    decltype(&target_table::cgeru_k) slot;
    bool conj_y, conj_x;
  };
  const form forms[] = {{"geru", &target_table::cgeru_k, false, false},
                        {"gerc", &target_table::cgerc_k, true, false},
                        {"gerv", &target_table::cgerv_k, false, true},
                        {"gerd", &target_table::cgerd_k, true, true}};
  const float ar = -0.7f, ai = 1.3f;
  for (const auto& [name, t] : tables)
    for (const form& f : forms)
      for (i64 m : {5, 40}) {
        const i64 n = 3, lda = m + 1;
        const auto x = values(2 * m, 16), y = values(2 * n, 17);
        std::vector<float> want = values(2 * lda * n, 18), got = want, buf(2 * m);
        for (i64 j = 0; j < n; ++j) {
          const float yr = y[2 * j], yi = y[2 * j + 1];
          const float tr = fma(yr, ar, f.conj_y ? mul(yi, ai) : -mul(yi, ai));
          const float ti = f.conj_y ? fma(yr, ai, -mul(yi, ar)) : fma(yi, ar, mul(yr, ai));
          axpy_model(f.conj_x, m, tr, ti, x.data(), 1, want.data() + 2 * j * lda, 1);
        }
        // The rank-1 kernels call the axpy slots of the current table.
        tesmira::target_table* saved = kolvane;
        kolvane = const_cast<target_table*>(t);
        (t->*f.slot)(m, n, 0, ar, ai, x.data(), 1, y.data(), 1, got.data(), lda, buf.data());
        kolvane = saved;
        ASSERT_TRUE(same_all(got, want)) << name << " " << f.name << " m " << m;
      }
}

}  // namespace
