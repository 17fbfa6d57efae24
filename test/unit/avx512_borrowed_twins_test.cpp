// Complex slots of the AVX-512 tables hold the HASWELL set's code built
// again with the AVX-512 flags (double complex all of it, single complex
// the copies among others). Where that code is scalar complex arithmetic
// (the matrix copies' scaling, the reciprocals of the TRSM packing copies,
// the TRSM kernels), the compiler's vectorizers
// would fuse it into multiply-add-subtract instructions unless the unit
// turns them off, as the HASWELL units do; then the AVX-512 tables would
// round differently from HASWELL's. Each case here runs one such slot of
// every AVX-512 table and of the HASWELL table on the same random data and
// requires the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/target_table.h"

namespace {

using idx = std::int64_t;
using tesmira::target_table;

bool native_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

template <class T> std::vector<T> randoms(idx n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<T> d(T(-2), T(2));
  std::vector<T> v(n);
  for (T& x : v) x = d(gen);
  return v;
}

// The output of one slot on one table, for fixed random input.
using run_fn = std::vector<unsigned char> (*)(const target_table&);

template <class T> std::vector<unsigned char> bytes(const std::vector<T>& v) {
  std::vector<unsigned char> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// Out-of-place copy with scaling: a 13 x 11 matrix, alpha (0.7, -1.3).
template <class T, auto Slot> std::vector<unsigned char> omatcopy(const target_table& t) {
  const idx rows = 13, cols = 11, lda = 15, ldb = 14;
  // Room for both storages: the row-major forms read rows lines of lda.
  const std::vector<T> a = randoms<T>(2 * lda * rows, 1);
  std::vector<T> b(2 * ldb * 15, T(7));
  (t.*Slot)(rows, cols, T(0.7), T(-1.3), a.data(), lda, b.data(), ldb);
  return bytes(b);
}

// In-place copy with scaling of a 12 x 12 matrix.
template <class T, auto Slot> std::vector<unsigned char> imatcopy(const target_table& t) {
  const idx n = 12, lda = 12;
  std::vector<T> a = randoms<T>(2 * lda * n, 2);
  (t.*Slot)(n, n, T(-0.9), T(1.1), a.data(), lda);
  return bytes(a);
}

// A TRSM packing copy (reciprocals of the diagonal) of a 19 x 19 panel.
template <class T, auto Slot> std::vector<unsigned char> trsm_copy(const target_table& t) {
  const idx k = 19, w = 19, lda = 21;
  const std::vector<T> a = randoms<T>(2 * lda * w, 3);
  std::vector<T> buffer(2 * (k + 16) * (w + 16), T(7));
  (t.*Slot)(k, w, a.data(), lda, 0, buffer.data());
  return bytes(buffer);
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

TEST(Avx512BorrowedTwins, ComplexScalarArithmeticRoundsAsOnHaswell) {
  if (!native_avx512()) GTEST_SKIP() << "no AVX-512 on this processor: the tables are not run";
  const std::pair<const char*, const target_table*> tables[] = {
      {"SKYLAKEX", &kolvane_SKYLAKEX},
      {"COOPERLAKE", &kolvane_COOPERLAKE},
      {"SAPPHIRERAPIDS", &kolvane_SAPPHIRERAPIDS}};
  for (const twin_case& c : kCases) {
    const std::vector<unsigned char> want = c.run(kolvane_HASWELL);
    for (const auto& [name, table] : tables)
      EXPECT_TRUE(c.run(*table) == want) << c.slot << " of " << name << " differs from HASWELL's";
  }
}

}  // namespace
