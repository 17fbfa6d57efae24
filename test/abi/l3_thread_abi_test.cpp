// The threaded Level-3 drivers and batched GEMM as programs see them through
// the shared library: the exported names, and one batch of products.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <complex>
#include <string>
#include <vector>

#include "include/public/cblas.h"
#include "support/naive_blas.h"
#include "support/test_paths.h"

namespace {

// The threaded twins and the executors of every precision are exported; a
// batch entry point only with its precision's kernels.
TEST(L3ThreadAbi, ExportedNames) {
  std::string path;
  ASSERT_TRUE(tesmira_test::library_file(path));
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name :
       {"dgemm_thread_nn", "sgemm_thread_tt", "cgemm_thread_rc", "zgemm_thread_cc",
        "dsymm_thread_RL", "csymm_thread_LU", "chemm_thread_RU", "zhemm_thread_LL",
        "sgemm_batch_thread", "dgemm_batch_thread", "cgemm_batch_thread",
        "zgemm_batch_thread", "cblas_dgemm_batch", "cblas_sgemm_batch",
        "cblas_cgemm_batch", "cblas_zgemm_batch"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
}

TEST(L3ThreadAbi, DoubleBatch) {
  // Two groups: 3 small products, and 2 above the small-matrix size.
  const CBLAS_TRANSPOSE ta[2] = {CblasNoTrans, CblasTrans};
  const CBLAS_TRANSPOSE tb[2] = {CblasTrans, CblasNoTrans};
  const int m[2] = {9, 110}, n[2] = {7, 100}, k[2] = {5, 120};
  const int lda[2] = {9, 120}, ldb[2] = {7, 120}, ldc[2] = {9, 110}, size[2] = {3, 2};
  const double alpha[2] = {2, -1}, beta[2] = {0, 3};
  std::vector<std::vector<double>> a, b, c, want;
  for (int g = 0, seed = 1; g < 2; ++g)
    for (int i = 0; i < size[g]; ++i, ++seed) {
      const int ca = g == 0 ? k[g] : m[g], cb = g == 0 ? k[g] : n[g];
      a.push_back(naive::int_matrix<double>(lda[g], ca, lda[g], seed));
      b.push_back(naive::int_matrix<double>(ldb[g], cb, ldb[g], seed + 10));
      c.push_back(naive::int_matrix<double>(ldc[g], n[g], ldc[g], seed + 20));
      want.push_back(c.back());
      naive::gemm<double>(g == 0 ? 'N' : 'T', g == 0 ? 'T' : 'N', m[g], n[g], k[g],
                          alpha[g], a.back().data(), lda[g], b.back().data(), ldb[g],
                          beta[g], want.back().data(), ldc[g]);
    }
  std::vector<const double*> pa, pb;
  std::vector<double*> pc;
  for (auto& v : a) pa.push_back(v.data());
  for (auto& v : b) pb.push_back(v.data());
  for (auto& v : c) pc.push_back(v.data());
  cblas_dgemm_batch(CblasColMajor, ta, tb, m, n, k, alpha, pa.data(), lda, pb.data(), ldb,
                    beta, pc.data(), ldc, 2, size);
  EXPECT_EQ(c, want);
}

// Complex batches: a group of small products (the small-matrix kernels,
// conjugating letters, beta zero: the b0 kernels), and one above the
// small-matrix size (the blocked drivers), conjugate-transposed.
template <class T, class Batch>
void complex_batch(Batch batch) {
  const CBLAS_TRANSPOSE ta[2] = {CblasConjNoTrans, CblasConjTrans};
  const CBLAS_TRANSPOSE tb[2] = {CblasTrans, CblasConjNoTrans};
  const char la[2] = {'R', 'C'}, lb[2] = {'T', 'R'};
  const int m[2] = {9, 110}, n[2] = {7, 100}, k[2] = {5, 120};
  const int lda[2] = {9, 120}, ldb[2] = {7, 120}, ldc[2] = {9, 110}, size[2] = {3, 2};
  const T alpha[2] = {T(2, 1), T(-1, 0.5)}, beta[2] = {T(0, 0), T(3, -2)};
  std::vector<std::vector<T>> a, b, c, want;
  for (int g = 0, seed = 1; g < 2; ++g)
    for (int i = 0; i < size[g]; ++i, ++seed) {
      const int ca = g == 0 ? k[g] : m[g], cb = g == 0 ? k[g] : n[g];
      a.push_back(naive::int_matrix<T>(lda[g], ca, lda[g], seed));
      b.push_back(naive::int_matrix<T>(ldb[g], cb, ldb[g], seed + 10));
      c.push_back(naive::int_matrix<T>(ldc[g], n[g], ldc[g], seed + 20));
      want.push_back(c.back());
      naive::gemm<T>(la[g], lb[g], m[g], n[g], k[g], alpha[g], a.back().data(), lda[g],
                     b.back().data(), ldb[g], beta[g], want.back().data(), ldc[g]);
    }
  std::vector<const void*> pa, pb;
  std::vector<void*> pc;
  for (auto& v : a) pa.push_back(v.data());
  for (auto& v : b) pb.push_back(v.data());
  for (auto& v : c) pc.push_back(v.data());
  batch(CblasColMajor, ta, tb, m, n, k, alpha, pa.data(), lda, pb.data(), ldb, beta, pc.data(),
        ldc, 2, size);
  EXPECT_EQ(c, want);
}

TEST(L3ThreadAbi, ComplexBatch) {
  complex_batch<std::complex<double>>(cblas_zgemm_batch);
  complex_batch<std::complex<float>>(cblas_cgemm_batch);
}

}  // namespace
