// The slots of the AVX-512 tables (SKYLAKEX, COOPERLAKE, SAPPHIRERAPIDS)
// that hold the HASWELL set's code, built again with the AVX-512 flags,
// give HASWELL's bits: the complex slots of that code on fixed data byte
// for byte (unit/cplx_twin_runners.h); the double Level-1 searches,
// reductions, copy and swap over lengths, increments and special values;
// and the complex slots whose scalar arithmetic the compiler's vectorizers
// would fuse into multiply-add-subtract instructions unless the unit turns
// them off, as the HASWELL units do (the matrix copies' scaling, the
// reciprocals of the TRSM packing copies), on random data. They run where
// the processor has AVX-512, and on the emulation build anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/target_table.h"
#include "support/float_bits.h"
#include "unit/avx512_tables.h"
#include "unit/cplx_twin_runners.h"

namespace {

using i64 = std::int64_t;
using idx = std::int64_t;
using tesmira::target_table;
using tesmira_test::bits;
using namespace cplx_twins;

// The complex slots that are the HASWELL set's code (Level 1, the GEMM
// copies and beta, the SYMM/HEMM and triangular copies, the TRMM kernels,
// the 3M products, the permit, the negating copy and the row interchanges):
// each table's outputs on fixed data byte for byte HASWELL's
// (unit/cplx_twin_runners.h).
const target_table& twin_b = kolvane_HASWELL;

#define TW_3M_KIND(k)                                                                         \
  TW(cgemm3m_incopy##k) TW(cgemm3m_itcopy##k) TW(cgemm3m_oncopy##k) TW(cgemm3m_otcopy##k)     \
  TW(csymm3m_iucopy##k) TW(csymm3m_ilcopy##k) TW(csymm3m_oucopy##k) TW(csymm3m_olcopy##k)     \
  TW(chemm3m_iucopy##k) TW(chemm3m_ilcopy##k) TW(chemm3m_oucopy##k) TW(chemm3m_olcopy##k)
#define TW_TRMM_KERNELS                                                                       \
  TW(ctrmm_kernel_LN) TW(ctrmm_kernel_LT) TW(ctrmm_kernel_LR) TW(ctrmm_kernel_LC)             \
  TW(ctrmm_kernel_RN) TW(ctrmm_kernel_RT) TW(ctrmm_kernel_RR) TW(ctrmm_kernel_RC)

std::vector<twin> haswell_twins(const target_table& twin_a) {
  return {TW(camax_k) TW(camin_k) TW(icamax_k) TW(icamin_k) TW(cnrm2_k) TW(csum_k)
          TW(ccopy_k) TW(cswap_k) TW(csrot_k) TW(cgemm_incopy) TW(cgemm_itcopy)
          TW(cgemm_oncopy) TW(cgemm_otcopy) TW(cgemm_beta) TW(csymm_iutcopy)
          TW(csymm_iltcopy) TW(csymm_outcopy) TW(csymm_oltcopy) TW(chemm_iutcopy)
          TW(chemm_iltcopy) TW(chemm_outcopy) TW(chemm_oltcopy) TW_TRI8(c, trsm, i)
          TW_TRI8(c, trsm, o) TW_TRI8(c, trmm, i) TW_TRI8(c, trmm, o) TW_TRMM_KERNELS
          TW(cgemm3m_kernel) TW_3M_KIND(b) TW_3M_KIND(r) TW_3M_KIND(i)
          TW(cgemm_small_matrix_permit) TW(cneg_tcopy) TW(claswp_ncopy)};
}

TEST(TwinsAvx512, ComplexSlotsOfTheHaswellSetGiveItsBits) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& [name, t] : avx512_tables::here())
    for (const twin& w : haswell_twins(*t)) {
      ASSERT_FALSE(w.a.empty()) << w.slot;
      EXPECT_TRUE(w.a == w.b) << w.slot << " of " << name << " differs from HASWELL's";
    }
}


// Values with full significands.
double l1_value(std::uint64_t& s) {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return double(std::int64_t(s >> 11) % 2000001 - 1000000) / 997.0;
}

// The double Level-1 slots that are the HASWELL set's code give HASWELL's
// results (NaN placement, zero and negative increments, lengths around the
// blocks).
void same_level1_as_haswell(const target_table& T) {
  const target_table& H = kolvane_HASWELL;
  const double nan = __builtin_nan(""), inf = __builtin_inf();
  std::uint64_t seed = 7;
  for (i64 n : {0, 1, 3, 8, 17, 64, 101})
    for (i64 inc : {1, 2, -1, 0})
      for (int special = 0; special < 4; ++special) {
        const i64 len = 2 * (n + 1) * 3 + 8;
        std::vector<double> x(len);
        for (double& v : x) v = l1_value(seed);
        if (special == 1) x[len / 2] = nan;
        if (special == 2) x[len / 2 + 1] = -inf;
        if (special == 3) x[len / 2] = -0.0;
        const double* px = x.data() + len / 2;
        auto same = [](double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); };
        const char* what = "";
        auto ctx = [&] { return ::testing::Message() << what << " n " << n << " inc " << inc << " case " << special; };
        using red = double (*)(i64, const double*, i64);
        using ired = i64 (*)(i64, const double*, i64);
        const std::pair<red, red> reds[] = {{T.damax_k, H.damax_k}, {T.damin_k, H.damin_k},
                                            {T.dmax_k, H.dmax_k},   {T.dmin_k, H.dmin_k},
                                            {T.dnrm2_k, H.dnrm2_k}};
        for (auto [s, h] : reds) EXPECT_TRUE(same(s(n, px, inc), h(n, px, inc))) << ctx();
        const std::pair<ired, ired> ireds[] = {{T.idamax_k, H.idamax_k}, {T.idamin_k, H.idamin_k},
                                               {T.idmax_k, H.idmax_k},   {T.idmin_k, H.idmin_k}};
        for (auto [s, h] : ireds) EXPECT_EQ(s(n, px, inc), h(n, px, inc)) << ctx();
        std::vector<double> y1(len, 3.0), y2(len, 3.0);
        what = "copy";
        T.dcopy_k(n, px, inc, y1.data() + len / 2, inc);
        H.dcopy_k(n, px, inc, y2.data() + len / 2, inc);
        for (i64 t = 0; t < len; ++t) ASSERT_EQ(bits(y1[t]), bits(y2[t])) << ctx();
        what = "swap";
        std::vector<double> x1 = x, x2 = x;
        T.dswap_k(n, 0, 0, 0.0, x1.data() + len / 2, inc, y1.data() + len / 2, 1, nullptr, 0, nullptr);
        H.dswap_k(n, 0, 0, 0.0, x2.data() + len / 2, inc, y2.data() + len / 2, 1, nullptr, 0, nullptr);
        for (i64 t = 0; t < len; ++t) {
          ASSERT_EQ(bits(x1[t]), bits(x2[t])) << ctx();
          ASSERT_EQ(bits(y1[t]), bits(y2[t])) << ctx();
        }
      }
}


TEST(TwinsAvx512, DoubleLevel1SameAsHaswell) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const auto& [name, t] : avx512_tables::here()) {
    SCOPED_TRACE(name);
    same_level1_as_haswell(*t);
  }
}

// ---- Scalar complex arithmetic of the HASWELL set's units ------------------

template <class T> std::vector<T> uniform_randoms(idx n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<T> d(T(-2), T(2));
  std::vector<T> v(n);
  for (T& x : v) x = d(gen);
  return v;
}

// The output of one slot on one table, for fixed random input.
using run_fn = std::vector<unsigned char> (*)(const target_table&);

template <class T> std::vector<unsigned char> to_bytes(const std::vector<T>& v) {
  std::vector<unsigned char> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// Out-of-place copy with scaling: a 13 x 11 matrix, alpha (0.7, -1.3).
template <class T, auto Slot> std::vector<unsigned char> omatcopy(const target_table& t) {
  const idx rows = 13, cols = 11, lda = 15, ldb = 14;
  // Room for both storages: the row-major forms read rows lines of lda.
  const std::vector<T> a = uniform_randoms<T>(2 * lda * rows, 1);
  std::vector<T> b(2 * ldb * 15, T(7));
  (t.*Slot)(rows, cols, T(0.7), T(-1.3), a.data(), lda, b.data(), ldb);
  return to_bytes(b);
}

// In-place copy with scaling of a 12 x 12 matrix.
template <class T, auto Slot> std::vector<unsigned char> imatcopy(const target_table& t) {
  const idx n = 12, lda = 12;
  std::vector<T> a = uniform_randoms<T>(2 * lda * n, 2);
  (t.*Slot)(n, n, T(-0.9), T(1.1), a.data(), lda);
  return to_bytes(a);
}

// A TRSM packing copy (reciprocals of the diagonal) of a 19 x 19 panel.
template <class T, auto Slot> std::vector<unsigned char> trsm_copy(const target_table& t) {
  const idx k = 19, w = 19, lda = 21;
  const std::vector<T> a = uniform_randoms<T>(2 * lda * w, 3);
  std::vector<T> buffer(2 * (k + 16) * (w + 16), T(7));
  (t.*Slot)(k, w, a.data(), lda, 0, buffer.data());
  return to_bytes(buffer);
}

struct twin_case {
  const char* slot;
  run_fn run;
};

const twin_case kCases[] = {
    {"zomatcopy_k_ct", omatcopy<double, &target_table::zomatcopy_k_ct>},
    {"zomatcopy_k_rnc", omatcopy<double, &target_table::zomatcopy_k_rnc>},
    {"zimatcopy_k_cn", imatcopy<double, &target_table::zimatcopy_k_cn>},
    {"zimatcopy_k_rtc", imatcopy<double, &target_table::zimatcopy_k_rtc>},
    {"ctrsm_iunncopy", trsm_copy<float, &target_table::ctrsm_iunncopy>},
    {"ctrsm_oltncopy", trsm_copy<float, &target_table::ctrsm_oltncopy>},
    {"ztrsm_ilnncopy", trsm_copy<double, &target_table::ztrsm_ilnncopy>},
    {"ztrsm_outncopy", trsm_copy<double, &target_table::ztrsm_outncopy>},
};

TEST(TwinsAvx512, ComplexScalarArithmeticRoundsAsOnHaswell) {
  SKIP_IF_NONE_RAN(avx512_tables::here().size());
  for (const twin_case& c : kCases) {
    const std::vector<unsigned char> want = c.run(kolvane_HASWELL);
    for (const auto& [name, table] : avx512_tables::here())
      EXPECT_TRUE(c.run(*table) == want) << c.slot << " of " << name << " differs from HASWELL's";
  }
}

}  // namespace
