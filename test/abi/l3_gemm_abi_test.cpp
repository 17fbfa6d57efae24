// The GEMM and SYMM entry points as programs see them through the shared
// library: which names exist, results in both layouts, and reports that an
// application's own xerbla_ would receive (through the printed line here).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "support/naive_blas.h"

extern "C" {
void dgemm_(const char*, const char*, const int*, const int*, const int*,
            const double*, const double*, const int*, const double*,
            const int*, const double*, double*, const int*);
void dsymm_(const char*, const char*, const int*, const int*, const double*,
            const double*, const int*, const double*, const int*,
            const double*, double*, const int*);
}

namespace {

void* library() {
  const char* path = std::getenv("TESMIRA_TEST_LIB");
  static void* handle = dlopen(path ? path : "libtesmira.so", RTLD_NOW);
  return handle;
}

// Double and single precision run on built kernels and are exported with their
// drivers; entry points of precisions whose kernels are not built are not
// exported, so no program can reach an unbuilt kernel through them.
TEST(L3GemmAbi, ExportedNames) {
  void* lib = library();
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"dgemm_", "cblas_dgemm", "dsymm_", "cblas_dsymm",
                           "sgemm_", "cblas_sgemm", "ssymm_", "cblas_ssymm",
                           "dgemm_nn", "dgemm_tt", "sgemm_tn", "cgemm_rc",
                           "zgemm_cc", "dsymm_RL", "csymm_LU", "chemm_RU",
                           "zhemm_LL"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // A kernel issue that exports a precision moves its names to the list
  // above.
  for (const char* name : {"cgemm_", "zgemm_",
                           "cblas_cgemm", "cblas_zgemm", "csymm_",
                           "zsymm_", "chemm_", "zhemm_", "cblas_zhemm"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
}

TEST(L3GemmAbi, DoubleProductsThroughTheLibrary) {
  const int m = 203, n = 190, k = 517;
  auto a = naive::int_matrix<double>(m, k, m, 1);
  auto b = naive::int_matrix<double>(n, k, n, 2);
  naive::guarded_matrix<double> c(m, n, m + 1);
  c.fill_int(3);
  auto want = c.storage();
  naive::gemm<double>('N', 'T', m, n, k, 0.5, a.data(), m, b.data(), n, 2,
                      want.data(), m + 1);
  const double alpha = 0.5, beta = 2;
  const int ldc = m + 1;
  dgemm_("n", "t", &m, &n, &k, &alpha, a.data(), &m, b.data(), &n, &beta,
         c.data(), &ldc);
  EXPECT_TRUE(c.matches(want));

  // Row-major: A is m x k (lda k), B is n x k used transposed (ldb k), C
  // is m x n (ldc n + 1); read by columns these are A^T, B^T and C^T, and
  // C^T = B A^T.
  auto ar = naive::int_matrix<double>(k, m, k, 7);
  auto br = naive::int_matrix<double>(k, n, k, 8);
  naive::guarded_matrix<double> cr(n, m, n + 1);
  cr.fill_int(9);
  auto rwant = cr.storage();
  naive::gemm<double>('T', 'N', n, m, k, 0.5, br.data(), k, ar.data(), k, 2,
                      rwant.data(), n + 1);
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 0.5, ar.data(),
              k, br.data(), k, 2, cr.data(), n + 1);
  EXPECT_TRUE(cr.matches(rwant));

  // SYMM.
  const int sm = 150, sn = 77;
  auto s = naive::int_matrix<double>(sm, sm, sm, 4);
  auto g = naive::int_matrix<double>(sm, sn, sm, 5);
  naive::guarded_matrix<double> d(sm, sn, sm);
  d.fill_int(6);
  auto dwant = d.storage();
  naive::symm<double>('L', 'U', sm, sn, 1, s.data(), sm, g.data(), sm, -1,
                      dwant.data(), sm);
  const double one = 1, minus = -1;
  dsymm_("L", "U", &sm, &sn, &one, s.data(), &sm, g.data(), &sm, &minus,
         d.data(), &sm);
  EXPECT_TRUE(d.matches(dwant));
}

}  // namespace
