// A worker that is slow to start (held up by a test hook after it has been
// handed a part, before it takes it): a threaded GEMM, a rank-k update and
// the LU and Cholesky factorizations still finish while that worker has not
// started, with the result they give when no worker is held up (bit for
// bit but for the LU, whose steps follow the workers they can claim), and
// the products equal to the naive reference on integer data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "runtime/thread_server.h"
#include "support/held_worker.h"
#include "support/naive_blas.h"

extern "C" {
void dgetrf_(const int*, const int*, double*, const int*, int*, int*);
void dpotrf_(const char*, const int*, double*, const int*, int*);
}

namespace {

using heldtest::arrivals;

// Two parts: the first (on the calling thread) waits until worker 0, handed
// the second, is held in the hook.
char prime_parts[2];
int prime(void* arg) {
  if (arg != &prime_parts[0]) return 0;
  for (int i = 0; i < 50000 && arrivals.load() == 0; ++i) usleep(200);
  return 0;
}

struct results {
  std::vector<double> gemm, syrk_u, syrk_l, lu, chol;
  std::vector<int> pivots;
  int lu_info = -1, chol_info = -1;
};

results run_all() {
  results r;
  const int m = 420, n = 380, k = 300;
  auto a = naive::int_matrix<double>(m, k, m, 11);
  auto b = naive::int_matrix<double>(k, n, k, 12);
  r.gemm = naive::int_matrix<double>(m, n, m, 13);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, n, k, 2.0, a.data(), m, b.data(),
              k, -1.0, r.gemm.data(), m);
  const int ns = 400, ks = 260;
  auto x = naive::int_matrix<double>(ns, ks, ns, 14);
  r.syrk_u = naive::int_matrix<double>(ns, ns, ns, 15);
  r.syrk_l = r.syrk_u;
  cblas_dsyrk(CblasColMajor, CblasUpper, CblasNoTrans, ns, ks, 1.0, x.data(), ns, 3.0,
              r.syrk_u.data(), ns);
  cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, ns, ks, 1.0, x.data(), ns, 3.0,
              r.syrk_l.data(), ns);
  const int nf = 700;
  r.lu.resize(std::size_t(nf) * nf);
  for (int j = 0; j < nf; ++j)
    for (int i = 0; i < nf; ++i)
      r.lu[i + std::size_t(j) * nf] = std::sin(0.37 * i + 1.3 * j) + (i == j ? 2 : 0);
  r.chol.resize(r.lu.size());
  for (int j = 0; j < nf; ++j)
    for (int i = 0; i < nf; ++i)
      r.chol[i + std::size_t(j) * nf] = 1.0 / (1 + i + j) + (i == j ? nf : 0);
  r.pivots.assign(nf, 0);
  dgetrf_(&nf, &nf, r.lu.data(), &nf, r.pivots.data(), &r.lu_info);
  dpotrf_("L", &nf, r.chol.data(), &nf, &r.chol_info);

  // The products against the reference.
  auto want = naive::int_matrix<double>(m, n, m, 13);
  naive::gemm<double>('N', 'N', m, n, k, 2.0, a.data(), m, b.data(), k, -1.0, want.data(), m);
  EXPECT_EQ(r.gemm, want);
  for (char uplo : {'U', 'L'}) {
    auto ws = naive::int_matrix<double>(ns, ns, ns, 15);
    naive::syrk<double>(uplo, 'N', ns, ks, 1.0, x.data(), ns, 3.0, ws.data(), ns);
    EXPECT_EQ(uplo == 'U' ? r.syrk_u : r.syrk_l, ws) << uplo;
  }
  return r;
}

TEST(HeldWorker, ThreadedCallsFinishWithoutIt) {
  alarm(300);
  const int saved = tesmira_get_num_threads();
  tesmira_set_num_threads(8);
  const results free_run = run_all();
  EXPECT_EQ(free_run.lu_info, 0);
  EXPECT_EQ(free_run.chol_info, 0);

  heldtest::hold(true);
  kolvane_pthread(2, reinterpret_cast<void*>(&prime), prime_parts, 1);
  EXPECT_EQ(arrivals.load(), 1) << "worker 0 was not held";
  const results held_run = run_all();
  // The held worker was handed a part and has still not started it.
  EXPECT_EQ(arrivals.load(), 1);
  EXPECT_TRUE(heldtest::holding.load());
  heldtest::hold(false);

  EXPECT_EQ(held_run.gemm, free_run.gemm);
  EXPECT_EQ(held_run.syrk_u, free_run.syrk_u);
  EXPECT_EQ(held_run.syrk_l, free_run.syrk_l);
  EXPECT_EQ(held_run.lu_info, free_run.lu_info);
  // The LU's steps are cut for the workers a step can claim, which may
  // differ between runs: its factors agree to rounding.
  EXPECT_EQ(held_run.pivots, free_run.pivots);
  double worst = 0, scale = 0;
  for (std::size_t i = 0; i < free_run.lu.size(); ++i) {
    worst = std::max(worst, std::fabs(held_run.lu[i] - free_run.lu[i]));
    scale = std::max(scale, std::fabs(free_run.lu[i]));
  }
  EXPECT_LE(worst, 1e-12 * scale);
  EXPECT_EQ(held_run.chol_info, free_run.chol_info);
  EXPECT_EQ(held_run.chol, free_run.chol);
  tesmira_set_num_threads(saved);
  alarm(0);
}

}  // namespace
