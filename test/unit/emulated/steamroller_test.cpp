// The STEAMROLLER and EXCAVATOR tables. STEAMROLLER's double slots hold the
// PILEDRIVER set's code (its GEMM kernel, dot product, axpy and rotation and
// the BULLDOZER and HASWELL kernels it binds), HASWELL's general
// matrix-vector products and BULLDOZER's symmetric ones, each giving that
// table's bits; its dot product and axpy follow their fused blocks of 16 bit
// for bit. Its single and complex slots hold PILEDRIVER's code (and, where
// that is another set's, that set's bits) but for BULLDOZER's single
// symmetric products and its own single gemv row blocks (2048), 3M kernels
// (128-bit, without fused operations) and complex scal (HASWELL's 256-bit
// computation), each against a model of its order or the table whose
// computation it is.
// EXCAVATOR's table is STEAMROLLER's code built for another class:
// every slot gives STEAMROLLER's bytes. The kernels use FMA4: the tests run
// where the processor has FMA4, and on the emulation build.
#include <cmath>
#include <cstring>
#include <limits>

#include "driver/level1/level1.h"
#include "runtime/target_table_list.h"
#include "support/cgemm_engine_model.h"
#include "unit/double_twin_runners.h"
#include "unit/emulated/bulldozer_l12_models.h"
#include "unit/emulated/fma4_table.h"
#include "unit/emulated/table_twin_runners.h"

extern "C" double sdsdot_k_STEAMROLLER(std::int64_t n, const float* x, std::int64_t incx,
                                       const float* y, std::int64_t incy);
extern "C" double sdsdot_k_EXCAVATOR(std::int64_t n, const float* x, std::int64_t incx,
                                     const float* y, std::int64_t incy);

namespace {

// Long dot and rotation calls are split among threads: four of them.
class SteamrollerTables : public ::testing::Test {
 protected:
  void SetUp() override {
    blas_get_cpu_number();
    saved_ = blas_cpu_number;
    blas_thread_init();
    pelk_set_num_threads(4);
  }
  void TearDown() override {
    pelk_set_num_threads(saved_);
    tz = &kolvane_ZEN;
    th = &kolvane_HASWELL;
  }
  int saved_ = 1;
};

// The table whose code STEAMROLLER's double slot `name` is.
const tesmira::target_table& origin_of(const char* name) {
  if (!std::strcmp(name, "dgemv_n") || !std::strcmp(name, "dgemv_t")) return kolvane_HASWELL;
  if (!std::strcmp(name, "dsymv_U") || !std::strcmp(name, "dsymv_L")) return kolvane_BULLDOZER;
  return kolvane_PILEDRIVER;
}

TEST_F(SteamrollerTables, DoubleSlotsGiveTheBitsOfTheSetsTheyComeFrom) {
  SKIP_WITHOUT_FMA4_TABLE(true);
  tz = &kolvane_STEAMROLLER;
  int slots = 0;
#define SR_I(name)
#define SR_S(name, T, fam)                                              \
  if (double_slot(#name)) {                                             \
    const tesmira::target_table& other = origin_of(#name);              \
    SCOPED_TRACE(#name);                                                \
    th = &other;                                                        \
    ++slots;                                                            \
    ASSERT_NE(kolvane_STEAMROLLER.name, nullptr);                       \
    twin(#name, kolvane_STEAMROLLER.name, other.name);                  \
  }
  TESMIRA_TABLE(SR_I, SR_S)
#undef SR_S
#undef SR_I
  // 84 slots in the double block and 10 double extension slots.
  EXPECT_EQ(slots, 94);
}

// ---- the dot product and axpy ---------------------------------------------------

// The serial dot product: with both increments 1, four two-lane sums over
// the whole blocks of 16 (element j of a block into lane j mod 2 of sum
// (j div 2) mod 4, one fused step each), (A0 + A1) + (A2 + A3) lane by
// lane, lane 0 + lane 1, then the rest one rounded product at a time;
// otherwise two sums of product pairs, the odd rest into the first.
double dot_model(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0.0;
  if (incx != 1 || incy != 1) {
    double s0 = 0.0, s1 = 0.0;
    i64 i = 0;
    for (; i + 4 <= n; i += 4) {
      s0 += x[i * incx] * y[i * incy] + x[(i + 2) * incx] * y[(i + 2) * incy];
      s1 += x[(i + 1) * incx] * y[(i + 1) * incy] + x[(i + 3) * incx] * y[(i + 3) * incy];
    }
    for (; i < n; ++i) s0 += x[i * incx] * y[i * incy];
    return s1 + s0;
  }
  const i64 head = n / 16 * 16;
  double d = 0.0;
  if (head > 0) {
    double a[4][2] = {};
    for (i64 b = 0; b < head; b += 16)
      for (int j = 0; j < 16; ++j) {
        double& acc = a[(j / 2) % 4][j % 2];
        acc = std::fma(x[b + j], y[b + j], acc);
      }
    const double s0 = (a[0][0] + a[1][0]) + (a[2][0] + a[3][0]);
    const double s1 = (a[0][1] + a[1][1]) + (a[2][1] + a[3][1]);
    d = s0 + s1;
  }
  for (i64 i = head; i < n; ++i) d += x[i] * y[i];
  return d;
}

TEST_F(SteamrollerTables, DotProductFollowsItsOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  rng r(41);
  const tesmira::target_table& sr = kolvane_STEAMROLLER;
  for (i64 n : {0, 1, 5, 15, 16, 17, 31, 32, 47, 2047, 2048, 2049, 10000})
    for (auto& inc : kIncPairs) {
      if (inc[0] < 0 || inc[1] < 0) continue;
      strided x(n, inc[0], 1), y(n, inc[1], 2);
      fill_random(x, r);
      fill_random(y, r);
      EXPECT_TRUE(same(sr.ddot_k(n, x.ptr(), inc[0], y.ptr(), inc[1]),
                       dot_model(n, x.ptr(), inc[0], y.ptr(), inc[1])))
          << "n " << n << " incs " << inc[0] << "," << inc[1];
    }
  // 10001 elements on four threads: parts of 2501, 2500, 2500 and 2500,
  // added in part order to 0.0.
  ASSERT_EQ(blas_cpu_number, 4);
  for (auto& inc : kIncPairs) {
    if (inc[0] < 0 || inc[1] < 0) continue;
    const i64 n = 10001;
    strided x(n, inc[0], 1), y(n, inc[1], 2);
    fill_random(x, r);
    fill_random(y, r);
    double want = 0.0;
    for (auto [start, len] : {std::pair<i64, i64>{0, 2501}, {2501, 2500}, {5001, 2500},
                              {7501, 2500}})
      want += dot_model(len, x.ptr() + start * inc[0], inc[0], y.ptr() + start * inc[1], inc[1]);
    EXPECT_TRUE(same(tesmira::level1::dot<tesmira::prec_d>(&sr, n, x.ptr(), inc[0], y.ptr(), inc[1]), want))
        << "incs " << inc[0] << "," << inc[1];
  }
}

// axpy: with both increments 1, y := fma(x, alpha, y) for every element
// (the whole blocks of 16 on the vectors, the rest one at a time fused too,
// as every axpy of the library does, so that an element's bits do not
// depend on where it falls in a call); otherwise the rounded product and
// sum for every element, in order (with incy = 0 every update goes into
// y0). `want` holds y's logical elements, one after another.
void axpy_model(i64 n, double alpha, const double* x, i64 incx, double* want, i64 incy) {
  for (i64 i = 0; i < n; ++i) {
    double& yi = want[incy == 0 ? 0 : i];
    yi = incx == 1 && incy == 1 ? std::fma(x[i], alpha, yi) : alpha * x[i * incx] + yi;
  }
}

TEST_F(SteamrollerTables, AxpyFollowsItsOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  rng r(43);
  const tesmira::target_table& sr = kolvane_STEAMROLLER;
  const i64 incs[][2] = {{1, 1}, {2, 3}, {1, 2}, {3, 1}, {1, 0}};
  for (i64 n : {0, 1, 15, 16, 17, 33, 2047, 2048, 2049})
    for (auto& inc : incs)
      for (double alpha : {1.75, 0.0, kNaN}) {
        strided x(n, inc[0], 1);
        fill_random(x, r);
        vec_pair y(inc[1] == 0 ? 1 : n, inc[1], r);
        std::vector<double> want(y.h.values());
        axpy_model(n, alpha, x.ptr(), inc[0], want.data(), inc[1]);
        EXPECT_EQ(sr.daxpy_k(n, 0, 0, alpha, x.ptr(), inc[0], y.z.ptr(), inc[1], nullptr, 0,
                             nullptr),
                  0);
        EXPECT_TRUE(y.z.canaries_intact());
        EXPECT_TRUE(same_all(y.z.values(), want))
            << "n " << n << " incs " << inc[0] << "," << inc[1] << " alpha " << alpha;
      }
}

// saxpy: the order of the double axpy in floats (every unit-stride element
// fused, the blocks of 32 on the vectors), on plain arrays whose elements
// between and after the strided ones must stay as they were.
TEST_F(SteamrollerTables, SingleAxpyFollowsItsOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  rng r(45);
  const i64 incs[][2] = {{1, 1}, {2, 3}, {1, 0}};
  for (i64 n : {0, 1, 31, 32, 33, 65, 1030})
    for (auto& inc : incs)
      for (float alpha : {1.75f, 0.0f}) {
        std::vector<float> x(n * inc[0] + 1), y(std::max<i64>(n * inc[1], 1) + 3);
        for (float& v : x) v = float(r.value());
        for (float& v : y) v = float(r.value());
        std::vector<float> want = y;
        for (i64 i = 0; i < n; ++i) {
          float& yi = want[i * inc[1]];
          yi = inc[0] == 1 && inc[1] == 1 ? std::fma(x[i], alpha, yi)
                                          : alpha * x[i * inc[0]] + yi;
        }
        kolvane_STEAMROLLER.saxpy_k(n, 0, 0, alpha, x.data(), inc[0], y.data(), inc[1], nullptr,
                                    0, nullptr);
        EXPECT_EQ(std::memcmp(y.data(), want.data(), y.size() * sizeof(float)), 0)
            << "n " << n << " incs " << inc[0] << "," << inc[1] << " alpha " << alpha;
      }
}

// ---- the single and complex slots -------------------------------------------------

// One slot's bytes with `kolvane` at the slot's table (the kernels that call
// other slots reach their own table's).
template <class F>
cplx_twins::bytes bytes_on(const tesmira::target_table& t, const char* name, F* f) {
  return on(t, [&] { return real_twins::run_slot(name, f); });
}

// STEAMROLLER's own single and complex kernels: the single gemv (BULLDOZER's
// helpers in row blocks of 2048), the 3M products and the complex scal.
bool own_kernel(const char* name) {
  for (const char* own :
       {"sgemv_n", "sgemv_t", "cgemm3m_kernel", "zgemm3m_kernel", "cscal_k", "zscal_k"})
    if (!std::strcmp(name, own)) return true;
  return false;
}

// The single and complex slots (extension slots included): their names
// start with s, c or z, or i and one of those.
bool single_or_complex_slot(const char* name) {
  const char p = name[0] == 'i' ? name[1] : name[0];
  return p == 's' || p == 'c' || p == 'z';
}

bool starts_with(const char* s, const char* prefix) {
  return !std::strncmp(s, prefix, std::strlen(prefix));
}

// The slots that are BULLDOZER's code where PILEDRIVER's differs: the single
// symmetric products (PILEDRIVER's go over a copy of alpha * x).
bool bulldozers_own(const char* name) {
  return !std::strcmp(name, "ssymv_U") || !std::strcmp(name, "ssymv_L");
}

// The slots whose kernel is HASWELL's code as well (the same templates at
// the same widths): the single searches, norm, dot product, axpy, copy,
// swap, axpby, rank-1 update and small-matrix kernels; the complex
// searches, norms, sums, copy, rotation, swap, axpby, rank-1 updates,
// beta, outer packing copies, 3M copies, small-matrix, matrix-copy, matrix
// add and row-interchange kernels.
bool haswells_too(const char* name) {
  const bool index = name[0] == 'i';
  const char p = index ? name[1] : name[0];
  const char* rest = name + (index ? 2 : 1);
  const bool cplx = p == 'c' || p == 'z';
  if (p != 's' && !cplx) return false;
  for (const char* s : {"amax_k", "amin_k", "max_k", "min_k", "nrm2_k", "copy_k", "swap_k",
                        "axpby_k", "gemm_small_matrix_permit"})
    if (!std::strcmp(rest, s)) return true;
  if (starts_with(rest, "gemm_small_kernel")) return true;
  if (p == 's')
    return !std::strcmp(rest, "dot_k") || !std::strcmp(rest, "axpy_k") ||
           !std::strcmp(rest, "ger_k");
  for (const char* s : {"asum_k", "sum_k", "srot_k", "drot_k", "gemm_beta", "gemm_oncopy",
                        "gemm_otcopy", "laswp_ncopy", "geadd_k"})
    if (!std::strcmp(rest, s)) return true;
  for (const char* s : {"ger", "omatcopy_k", "imatcopy_k", "symm3m_", "hemm3m_", "trsm_o",
                        "trmm_o", "symm_o", "hemm_o"})
    if (starts_with(rest, s)) return true;
  return starts_with(rest, "gemm3m_") && std::strcmp(rest, "gemm3m_kernel");
}

// Every single and complex slot but the set's own against PILEDRIVER's (or
// BULLDOZER's) and, where it is HASWELL's code too, HASWELL's; the kernels
// all run with `kolvane` at the STEAMROLLER table, so that those that call
// other slots (the rank-1 updates, the matrix adds) reach the same kernels.
TEST_F(SteamrollerTables, SingleAndComplexSlotsGiveTheBitsOfTheSetsTheyComeFrom) {
  SKIP_WITHOUT_FMA4_TABLE(true);
  const tesmira::target_table& sr = kolvane_STEAMROLLER;
  const tesmira::target_table& pd = kolvane_PILEDRIVER;
  const tesmira::target_table& bd = kolvane_BULLDOZER;
  const tesmira::target_table& hw = kolvane_HASWELL;
  int slots = 0, haswells = 0;
#define SC_I(name)
#define SC_S(name, T, fam)                                                      \
  if (single_or_complex_slot(#name) && !own_kernel(#name)) {                   \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    const cplx_twins::bytes a = bytes_on(sr, #name, sr.name);                   \
    EXPECT_FALSE(a.empty());                                                    \
    EXPECT_TRUE(a == bytes_on(sr, #name, (bulldozers_own(#name) ? bd : pd).name)); \
    if (haswells_too(#name)) {                                                  \
      ++haswells;                                                               \
      EXPECT_TRUE(a == bytes_on(sr, #name, hw.name)) << "HASWELL's";           \
    }                                                                           \
  }
  TESMIRA_TABLE(SC_I, SC_S)
#undef SC_S
#undef SC_I
  // 95 single, 188 single-complex and 188 double-complex slots (extension
  // slots included), less the six own kernels.
  EXPECT_EQ(slots, 465);
  EXPECT_EQ(haswells, 274);
}

// The single gemv: BULLDOZER's order (bulldozer_l12_models.h) in row blocks
// of 2048, at shapes where that differs from BULLDOZER's 4096 (a 4-row head
// after the first block, gemv_t's partial sums of three blocks).
// Values in (-2, 2) with fine significands, all finite, so that sums round.
std::vector<float> finite_values(i64 n, unsigned seed) {
  auto v = cplx_twins::randoms<float>(n, seed);
  for (float& x : v)
    if (!std::isfinite(x) || x == 0.0f) x = 0.375f;
  return v;
}

bool same_bytes(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && !std::memcmp(a.data(), b.data(), a.size() * sizeof(float));
}

TEST_F(SteamrollerTables, SingleGemvFollowsBulldozersOrderInBlocksOf2048) {
  SKIP_WITHOUT_FMA4_TABLE();
  const tesmira::target_table& sr = kolvane_STEAMROLLER;
  const float alpha = -0.625f;
  bool block_shows = false;
  for (auto [m, n] : {std::pair<i64, i64>{2052, 15}, {4100, 5}, {2049, 9}, {37, 13}})
    for (auto [ix, iy] : {std::pair<i64, i64>{1, 1}, {2, 1}, {1, 3}}) {
      SCOPED_TRACE(::testing::Message() << m << " x " << n << " incs " << ix << "," << iy);
      const i64 lda = m + 3;
      const auto a = finite_values(lda * n, 1);
      std::vector<float> buffer(2 * 2048 + 64);
      {
        const auto x = finite_values(n * ix, 2);
        auto ys = finite_values(m * iy, 3);
        std::vector<float> y0(m), got(m);
        for (i64 i = 0; i < m; ++i) y0[i] = ys[i * iy];
        const auto want =
            bd_models::gemv_n_model(m, n, alpha, a, lda, x.data(), ix, y0, iy == 1, 2048);
        block_shows |= !same_bytes(want, bd_models::gemv_n_model(m, n, alpha, a, lda, x.data(),
                                                                 ix, y0, iy == 1, 4096));
        sr.sgemv_n(m, n, 0, alpha, a.data(), lda, x.data(), ix, ys.data(), iy, buffer.data());
        for (i64 i = 0; i < m; ++i) got[i] = ys[i * iy];
        EXPECT_TRUE(same_bytes(got, want)) << "gemv_n";
      }
      {
        const auto x = finite_values(m * ix, 4);
        auto y = finite_values(n * iy, 5);
        const auto want =
            bd_models::gemv_t_model(m, n, alpha, a, lda, x.data(), ix, y, iy, 2048);
        block_shows |= !same_bytes(
            want, bd_models::gemv_t_model(m, n, alpha, a, lda, x.data(), ix, y, iy, 4096));
        sr.sgemv_t(m, n, 0, alpha, a.data(), lda, x.data(), ix, y.data(), iy, buffer.data());
        EXPECT_TRUE(same_bytes(y, want)) << "gemv_t";
      }
    }
  EXPECT_TRUE(block_shows);
}

// The 3M kernels: each real product from +0.0 in increasing depth, every
// product rounded before its sum, C.re += wr * P and C.im += wi * P with the
// products rounded first, whatever tile an element falls in.
template <class T, class F> void check_3m_unfused(F kernel, int mr, int nr) {
  rng r(47);
  for (i64 m : {i64(1), i64(3), i64(mr), i64(mr) + 1, 2 * i64(mr) + 5})
    for (i64 n : {1, 2, 3, 4, 5, 7, 9})
      for (i64 k : {1, 4, 9, 19, 224}) {
        const i64 ldc = m + 1;
        std::vector<T> a(m * k), b(n * k), want(2 * ldc * n);
        for (T& v : a) v = T(r.value());
        for (T& v : b) v = T(r.value());
        for (T& v : want) v = T(r.value());
        std::vector<T> got = want;
        tesmira_test::gemm3m_model<T>(false, mr, nr, m, n, k, T(1), T(-1), a.data(), b.data(),
                                      want.data(), ldc);
        kernel(m, n, k, T(1), T(-1), a.data(), b.data(), got.data(), ldc);
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(T)), 0)
            << "m " << m << " n " << n << " k " << k;
      }
}

TEST_F(SteamrollerTables, Gemm3mKernelsFollowTheirOrder) {
  SKIP_WITHOUT_FMA4_TABLE();
  check_3m_unfused<float>(kolvane_STEAMROLLER.cgemm3m_kernel, 8, 4);
  check_3m_unfused<double>(kolvane_STEAMROLLER.zgemm3m_kernel, 4, 4);
}

// scal over alphas that take every path (zero parts, NaN parts, the full
// product) on vectors holding infinities in the vector part and in the
// rest, of lengths on both sides of the 256-bit blocks.
template <class T, class F> cplx_twins::bytes scal_bytes(F* f) {
  cplx_twins::bytes out;
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  const T alphas[][2] = {{2, 0}, {0, 1}, {0, 0}, {nan, 0}, {nan, 2}, {T(0.5), T(-1.5)}, {0, nan}};
  for (i64 n : {1, 7, 8, 15, 16, 17, 40})
    for (i64 inc : {1, 2})
      for (const auto& al : alphas) {
        auto x = cplx_twins::randoms<T>(2 * n * inc + 2, 81);
        x[0] = inf;                          // the real part of element 0
        if (n > 9) x[2 * 9 * inc + 1] = inf;  // the imaginary part of element 9
        x[2 * (n - 1) * inc] = -inf;          // the last element's real part
        f(n, 0, 0, al[0], al[1], x.data(), inc, nullptr, 0, nullptr, 0, nullptr);
        cplx_twins::append(out, x.data(), i64(x.size()));
      }
  return out;
}

TEST_F(SteamrollerTables, ComplexScalIsHaswellsComputation) {
  SKIP_WITHOUT_FMA4_TABLE(true);
  EXPECT_TRUE(scal_bytes<float>(kolvane_STEAMROLLER.cscal_k) ==
              scal_bytes<float>(kolvane_HASWELL.cscal_k));
  EXPECT_TRUE(scal_bytes<double>(kolvane_STEAMROLLER.zscal_k) ==
              scal_bytes<double>(kolvane_HASWELL.zscal_k));
  // BULLDOZER's 128-bit scal ends its vector part at the same multiple of
  // 16 elements, with the same formulas: the same bytes.
  EXPECT_TRUE(scal_bytes<float>(kolvane_STEAMROLLER.cscal_k) ==
              scal_bytes<float>(kolvane_BULLDOZER.cscal_k));
}

// sdsdot_k, which no slot holds, is the dsdot_k slot's code on both tables.
TEST_F(SteamrollerTables, SdsdotIsTheDsdotSlotsCode) {
  SKIP_WITHOUT_FMA4_TABLE();
  const cplx_twins::bytes want = real_twins::run(kolvane_STEAMROLLER.dsdot_k);
  EXPECT_FALSE(want.empty());
  EXPECT_TRUE(real_twins::run(&sdsdot_k_STEAMROLLER) == want);
  EXPECT_TRUE(real_twins::run(&sdsdot_k_EXCAVATOR) == want);
}

// ---- EXCAVATOR ---------------------------------------------------------------------

TEST_F(SteamrollerTables, EveryExcavatorSlotGivesSteamrollersBytes) {
  SKIP_WITHOUT_FMA4_TABLE(true);
  const tesmira::target_table& ex = kolvane_EXCAVATOR;
  const tesmira::target_table& sr = kolvane_STEAMROLLER;
  int slots = 0;
#define EX_I(name) EXPECT_EQ(ex.name, sr.name) << #name;
#define EX_S(name, T, fam)                                                      \
  if (std::strcmp(#name, "init_parameter")) {                                   \
    SCOPED_TRACE(#name);                                                        \
    ++slots;                                                                    \
    ASSERT_NE(ex.name, sr.name);                                                \
    const cplx_twins::bytes a = bytes_on(ex, #name, ex.name);                   \
    EXPECT_FALSE(a.empty());                                                    \
    EXPECT_TRUE(a == bytes_on(sr, #name, sr.name));                             \
  }
  TESMIRA_TABLE(EX_I, EX_S)
#undef EX_S
#undef EX_I
  EXPECT_EQ(slots, tesmira::slot_count - 1);
}

}  // namespace
