// A worker that is slow to start (held up by a test hook after it has been
// handed a part, before it takes it): a threaded GEMM, a rank-k update and
// the LU and Cholesky factorizations still finish while that worker has not
// started, with the result they give when no worker is held up (bit for
// bit), and the products equal to the naive reference on integer data; and
// a worker held up in a part it has started holds up only that chunk (of a
// factorization's step, or of a threaded GEMM, whose other parts return
// meanwhile).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/emulated_run.h"
#include "driver/level3/gemm_thread.h"
#include "include/public/cblas.h"
#include "include/public/tesmira.h"
#include "runtime/server_internal.h"
#include "runtime/thread_server.h"
#include "support/held_worker.h"
#include "support/patience.h"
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

// Eight threads, a watchdog, and the thread count put back.
class HeldWorker : public testing::Test {
 protected:
  void SetUp() override {
    tesmira_test::hang_guard::arm(300);
    saved_ = tesmira_get_num_threads();
    tesmira_set_num_threads(8);
    // Worker 0 takes parts whatever else runs on the machine.
    tesmira::set_leaving_out(false);
  }
  void TearDown() override {
    tesmira::set_leaving_out(true);
    tesmira_set_num_threads(saved_);
    tesmira_test::hang_guard::disarm();
  }
  int saved_ = 1;
};

TEST_F(HeldWorker, ThreadedCallsFinishWithoutIt) {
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
  EXPECT_EQ(held_run.pivots, free_run.pivots);
  EXPECT_EQ(held_run.lu, free_run.lu);
  EXPECT_EQ(held_run.chol_info, free_run.chol_info);
  EXPECT_EQ(held_run.chol, free_run.chol);
}

// Worker 0 held up after it has claimed a chunk of a job, i.e. in a part
// it has started: it stays held until every other chunk of the job has run
// (at most 20 s). The other threads take those chunks, so the job ends.
std::atomic<int> held_chunks{0}, timed_out{0};
void hold_started_chunk(int w, tesmira::chunk_job* job, std::int64_t) {
  if (w != 0) return;
  held_chunks.fetch_add(1);
  for (int i = 0; i < 200000; ++i) {
    if (job->next.load() >= job->count && job->finished.load() >= job->count - 1) return;
    usleep(100);
  }
  timed_out.fetch_add(1);
}

struct solves {
  std::vector<double> trsm, lu, chol_l, chol_u;
  std::vector<int> pivots;
};

solves run_solves() {
  solves r;
  // L X = B with a unit lower L and X of small integers: exact.
  const int n = 400, nrhs = 1000;
  std::vector<double> l(std::size_t(n) * n, 0), x(std::size_t(n) * nrhs);
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) l[i + std::size_t(j) * n] = double((i * 7 + j * 3) % 3) - 1;
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = double(int(i * 13 % 7) - 3);
  r.trsm.assign(x.size(), 0);
  for (int c = 0; c < nrhs; ++c)
    for (int i = 0; i < n; ++i) {
      double v = x[i + std::size_t(c) * n];
      for (int j = 0; j < i; ++j) v += l[i + std::size_t(j) * n] * x[j + std::size_t(c) * n];
      r.trsm[i + std::size_t(c) * n] = v;
    }
  cblas_dtrsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, n, nrhs, 1.0,
              l.data(), n, r.trsm.data(), n);
  EXPECT_EQ(r.trsm, x);
  const int nf = 900;
  r.lu.resize(std::size_t(nf) * nf);
  r.chol_l.resize(r.lu.size());
  for (int j = 0; j < nf; ++j)
    for (int i = 0; i < nf; ++i) {
      r.lu[i + std::size_t(j) * nf] = std::sin(0.37 * i + 1.3 * j) + (i == j ? 2 : 0);
      r.chol_l[i + std::size_t(j) * nf] = 1.0 / (1 + i + j) + (i == j ? nf : 0);
    }
  r.chol_u = r.chol_l;
  r.pivots.assign(nf, 0);
  int info = -1;
  dgetrf_(&nf, &nf, r.lu.data(), &nf, r.pivots.data(), &info);
  EXPECT_EQ(info, 0);
  dpotrf_("L", &nf, r.chol_l.data(), &nf, &info);
  EXPECT_EQ(info, 0);
  dpotrf_("U", &nf, r.chol_u.data(), &nf, &info);
  EXPECT_EQ(info, 0);
  return r;
}

TEST_F(HeldWorker, StartedPartHoldsUpOneChunk) {
  const solves free_run = run_solves();
  held_chunks = 0;
  timed_out = 0;
  tesmira::server::chunk_start_hook.store(&hold_started_chunk);
  const solves held_run = run_solves();
  tesmira::server::chunk_start_hook.store(nullptr);
  EXPECT_GT(held_chunks.load(), 0) << "worker 0 never started a chunk";
  EXPECT_EQ(timed_out.load(), 0) << "a job waited for its held chunk before the rest ran";
  // The chunks do not depend on who runs them: the same bits.
  EXPECT_EQ(held_run.lu, free_run.lu);
  EXPECT_EQ(held_run.pivots, free_run.pivots);
  EXPECT_EQ(held_run.chol_l, free_run.chol_l);
  EXPECT_EQ(held_run.chol_u, free_run.chol_u);
}

// Worker 0 held up in a GEMM chunk it has taken, until every other chunk of
// the job has run and every other part handed to a worker has returned (at
// most 20 s): a part does not wait for chunks of its group that another
// thread holds, also when it packed a half they read.
std::atomic<int> held_gemm_chunks{0}, gemm_timed_out{0};
void hold_gemm_chunk(const tesmira::level3::gemm_job& job, std::int64_t part, std::int64_t) {
  if (tesmira::server_current_worker() != 0 || held_gemm_chunks.load() > 0) return;
  held_gemm_chunks.fetch_add(1);
  const std::int64_t groups = job.threads / job.row_parts;
  for (int i = 0; i < 200000; ++i) {
    std::int64_t done = 0;
    for (std::int64_t g = 0; g < groups; ++g) done += job.group[g].done.load();
    bool parts_back = true;
    for (std::int64_t e = 1; e < job.threads; ++e)
      if (e != part &&
          !tesmira::server::is_done(const_cast<tesmira::queue_entry*>(&job.queue[e])))
        parts_back = false;
    if (parts_back && done == job.phases * job.chunks * groups - 1) return;
    usleep(100);
  }
  gemm_timed_out.fetch_add(1);
}

TEST_F(HeldWorker, StartedGemmPartHoldsUpOneChunk) {
  // One depth block on every table (a held chunk of the first would hold
  // up the second block of its rows' group).
  const int m = 420, n = 380, k = 120;
  const auto a = naive::int_matrix<double>(m, k, m, 21);
  const auto b = naive::int_matrix<double>(k, n, k, 22);
  const auto c0 = naive::int_matrix<double>(m, n, m, 23);
  auto want = c0;
  naive::gemm<double>('N', 'N', m, n, k, 3.0, a.data(), m, b.data(), k, 2.0, want.data(), m);
  held_gemm_chunks = 0;
  gemm_timed_out = 0;
  tesmira::level3::gemm_chunk_hook.store(&hold_gemm_chunk);
  // Worker 0 is handed a part of every job; a few calls until it takes a
  // chunk before the others have taken them all.
  const tesmira_test::patience patience;
  for (int call = 0; patience.more(call, 50) && held_gemm_chunks.load() == 0; ++call) {
    auto c = c0;
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, n, k, 3.0, a.data(), m,
                b.data(), k, 2.0, c.data(), m);
    EXPECT_EQ(c, want) << "call " << call;
  }
  tesmira::level3::gemm_chunk_hook.store(nullptr);
  EXPECT_GT(held_gemm_chunks.load(), 0) << "worker 0 never started a chunk";
  EXPECT_EQ(gemm_timed_out.load(), 0) << "a part waited for the held chunk";
}

// Worker 0 held up in a chunk of a job of three depth blocks: it stays held
// until every chunk but those of its rows from its phase on has run (at
// most 20 s). The chunks of other rows do not wait for the held chunk's
// phase to end: the next phases' halves go to places of their own, and a
// chunk waits only for its own rows' chunk of the phase before.
std::atomic<int> held_rows{0}, rows_timed_out{0}, rows_not_followed{0};
void hold_gemm_rows(const tesmira::level3::gemm_job& job, std::int64_t, std::int64_t ticket) {
  if (tesmira::server_current_worker() != 0 || held_rows.load() > 0) return;
  held_rows.fetch_add(1);
  if (!job.per_chunk) rows_not_followed.fetch_add(1);
  const std::int64_t groups = job.threads / job.row_parts;
  const std::int64_t blocked = job.phases - ticket / job.chunks;  // this chunk and its rows' later ones
  for (int i = 0; i < 200000; ++i) {
    std::int64_t done = 0;
    for (std::int64_t g = 0; g < groups; ++g) done += job.group[g].done.load();
    if (done == job.phases * job.chunks * groups - blocked) return;
    usleep(100);
  }
  rows_timed_out.fetch_add(1);
}

TEST_F(HeldWorker, StartedGemmPartHoldsUpOnlyItsRows) {
  const int k = 3 * int(tesmira::current_table()->dgemm_block_k);
  const struct {
    bool gemm;
    char uplo;
    int m, n;
  } cases[] = {{true, 'U', 420, 380}, {false, 'L', 400, 400}, {false, 'U', 400, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.gemm ? "dgemm" : "dsyrk ") << (c.gemm ? ' ' : c.uplo));
    const auto a = naive::int_matrix<double>(c.m, k, c.m, 31);
    const auto b = naive::int_matrix<double>(k, c.n, k, 32);
    const auto c0 = naive::int_matrix<double>(c.m, c.n, c.m, 33);
    auto want = c0;
    if (c.gemm)
      naive::gemm<double>('N', 'N', c.m, c.n, k, 3.0, a.data(), c.m, b.data(), k, 2.0,
                          want.data(), c.m);
    else
      naive::syrk<double>(c.uplo, 'N', c.n, k, 3.0, a.data(), c.m, 2.0, want.data(), c.m);
    held_rows = 0;
    rows_timed_out = 0;
    rows_not_followed = 0;
    tesmira::level3::gemm_chunk_hook.store(&hold_gemm_rows);
    const tesmira_test::patience patience;
    for (int call = 0; patience.more(call, 50) && held_rows.load() == 0; ++call) {
      auto got = c0;
      if (c.gemm)
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, c.m, c.n, k, 3.0, a.data(), c.m,
                    b.data(), k, 2.0, got.data(), c.m);
      else
        cblas_dsyrk(CblasColMajor, c.uplo == 'U' ? CblasUpper : CblasLower, CblasNoTrans, c.n,
                    k, 3.0, a.data(), c.m, 2.0, got.data(), c.m);
      EXPECT_EQ(got, want) << "call " << call;
    }
    tesmira::level3::gemm_chunk_hook.store(nullptr);
    EXPECT_GT(held_rows.load(), 0) << "worker 0 never started a chunk";
    EXPECT_EQ(rows_not_followed.load(), 0) << "the job waits for whole phases";
    EXPECT_EQ(rows_timed_out.load(), 0) << "a chunk of other rows waited for the held one";
  }
}

}  // namespace
