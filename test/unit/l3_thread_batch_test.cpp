// Batched GEMM through cblas_dgemm_batch against a naive product per matrix
// on integer data: groups on the small-matrix path and on the serial
// driver, skipped and negative-sized groups, both layouts, one and several
// threads; every group checked before anything is computed; and allocation
// failures that still compute every product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "driver/level3/level3_thread.h"
#include "include/public/cblas.h"
#include "l3_thread_support.h"

using namespace l3test;

namespace {

struct group_case {
  char ta, tb;
  int m, n, k;
  double alpha, beta;
  int size;
  double c_fill;  // NaN: C full of NaN (only with beta 0)
};

// The matrices of one batch, stored in the given layout, and the expected
// results.
struct batch {
  bool row_major;
  std::vector<group_case> groups;
  std::vector<CBLAS_TRANSPOSE> ta, tb;
  std::vector<int> m, n, k, lda, ldb, ldc, size;
  std::vector<double> alpha, beta;
  std::vector<std::vector<double>> a, b, c, want;
  std::vector<const double*> pa, pb;
  std::vector<double*> pc;

  batch(bool rm, std::vector<group_case> gs) : row_major(rm), groups(std::move(gs)) {
    std::uint64_t seed = 1;
    for (const group_case& g : groups) {
      ta.push_back(g.ta == 'N' ? CblasNoTrans : CblasTrans);
      tb.push_back(g.tb == 'N' ? CblasNoTrans : CblasTrans);
      m.push_back(g.m), n.push_back(g.n), k.push_back(g.k), size.push_back(g.size);
      alpha.push_back(g.alpha), beta.push_back(g.beta);
      const int ar = g.ta == 'N' ? g.m : g.k, ac = g.ta == 'N' ? g.k : g.m;
      const int br = g.tb == 'N' ? g.k : g.n, bc = g.tb == 'N' ? g.n : g.k;
      lda.push_back((row_major ? ac : ar) + 1);
      ldb.push_back((row_major ? bc : br) + 2);
      ldc.push_back((row_major ? g.n : g.m) + 1);
      for (int i = 0; i < g.size; ++i, ++seed) {
        a.push_back(naive::int_matrix<double>(lda.back(), row_major ? ar : ac, lda.back(), seed));
        b.push_back(naive::int_matrix<double>(ldb.back(), row_major ? br : bc, ldb.back(), seed + 100));
        c.push_back(naive::int_matrix<double>(ldc.back(), row_major ? g.m : g.n, ldc.back(), seed + 200));
        if (std::isnan(g.c_fill)) c.back().assign(c.back().size(), g.c_fill);
        want.push_back(c.back());
        if (g.m > 0 && g.n > 0) expect(g, lda.back(), ldb.back(), ldc.back());
      }
    }
    for (auto& v : a) pa.push_back(v.data());
    for (auto& v : b) pb.push_back(v.data());
    for (auto& v : c) pc.push_back(v.data());
  }

  // The product of the last matrices added, element by element.
  void expect(const group_case& g, int la, int lb, int lc) {
    auto at = [&](const std::vector<double>& x, int ld, int i, int j) {
      return row_major ? x[std::size_t(i) * ld + j] : x[i + std::size_t(j) * ld];
    };
    const auto &x = a.back(), &y = b.back();
    auto& w = want.back();
    for (int i = 0; i < g.m; ++i)
      for (int j = 0; j < g.n; ++j) {
        double s = 0;
        for (int l = 0; l < g.k; ++l)
          s += (g.ta == 'N' ? at(x, la, i, l) : at(x, la, l, i)) *
               (g.tb == 'N' ? at(y, lb, l, j) : at(y, lb, j, l));
        double& cij = row_major ? w[std::size_t(i) * lc + j] : w[i + std::size_t(j) * lc];
        cij = g.alpha * s + (g.beta == 0 ? 0.0 : g.beta * cij);
      }
  }

  void run() {
    cblas_dgemm_batch(row_major ? CblasRowMajor : CblasColMajor, ta.data(), tb.data(),
                      m.data(), n.data(), k.data(), alpha.data(), pa.data(), lda.data(),
                      pb.data(), ldb.data(), beta.data(), pc.data(), ldc.data(),
                      int(groups.size()), size.data());
  }
  ::testing::AssertionResult results() const {
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t e = 0; e < c[i].size(); ++e)
        if (!(c[i][e] == want[i][e]) && !(std::isnan(c[i][e]) && std::isnan(want[i][e])))
          return ::testing::AssertionFailure()
                 << "matrix " << i << " element " << e << ": " << c[i][e] << ", want "
                 << want[i][e];
    return ::testing::AssertionSuccess();
  }
};

const double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<group_case> mixed_groups() {
  return {
      {'N', 'N', 20, 30, 10, 2, 0, 3, nan},   // small kernel, beta 0 over NaN
      {'T', 'N', 101, 100, 100, 1, -1, 2, 0}, // m n k above one million: driver
      {'N', 'T', 0, 5, 5, 1, 1, 2, 0},        // empty: takes its positions
      {'T', 'T', 7, 9, 0, 3, 2, 1, 0},        // k = 0: C := beta C
      {'N', 'N', 4, 4, 4, 1, 1, -2, 0},       // negative size: empty
      {'N', 'T', 100, 100, 100, -1, 1, 3, 0}, // exactly one million: small
      {'T', 'N', 1, 1, 1, 5, 3, 1, 0},
  };
}

using L3ThreadBatch = ThreadedL3;

TEST_F(L3ThreadBatch, GroupsOnEveryPathAndThreadCount) {
  for (int threads : {1, 4, 16})
    for (bool row_major : {false, true}) {
      tesmira_set_num_threads(threads);
      batch x(row_major, mixed_groups());
      x.run();
      ASSERT_TRUE(x.results()) << threads << " threads, row-major " << row_major;
    }
}

// More products than threads: groups of products one after another.
TEST_F(L3ThreadBatch, ManyProducts) {
  tesmira_set_num_threads(5);
  batch x(false, {{'N', 'T', 33, 17, 9, 1, 1, 23, 0}, {'T', 'T', 120, 90, 110, 1, 0, 7, 0}});
  x.run();
  EXPECT_TRUE(x.results());
}

std::vector<std::pair<std::string, int>> reports(batch& x) {
  ::testing::internal::CaptureStdout();
  x.run();
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::vector<std::pair<std::string, int>> r;
  const std::string head = " ** On entry to ", mid = " parameter number ";
  for (std::size_t p = out.find(head); p != std::string::npos; p = out.find(head, p + 1)) {
    const std::size_t q = out.find(mid, p);
    r.push_back({out.substr(p + head.size(), q - p - head.size()),
                 std::atoi(out.c_str() + q + mid.size())});
  }
  return r;
}

// A bad argument in any group is reported once with its position in the
// argument list of cblas_dgemm, and no matrix changes.
TEST_F(L3ThreadBatch, BadGroupStopsTheWholeBatch) {
  struct row {
    const char* what;  // the argument of the second group made bad
    bool row_major;
    int position;
  };
  const row rows[] = {
      {"ldc", false, 13}, {"ldb", false, 10}, {"lda", true, 10}, {"k", false, 5},
      {"n", true, 3},     // row-major: N is the m of the mapped call
      {"transa", false, 1}, {"transa", true, 2},
  };
  for (const row& r : rows) {
    batch x(r.row_major, {{'N', 'N', 6, 6, 6, 1, 1, 2, 0}, {'N', 'N', 5, 5, 5, 1, 1, 1, 0}});
    const std::string w = r.what;
    if (w == "ldc") x.ldc[1] = 4;
    if (w == "ldb") x.ldb[1] = 4;
    if (w == "lda") x.lda[1] = 4;
    if (w == "k") x.k[1] = -1;
    if (w == "n") x.n[1] = -1;
    if (w == "transa") x.ta[1] = CBLAS_TRANSPOSE(110);
    auto want = x.c;
    const auto got = reports(x);
    ASSERT_EQ(got.size(), 1u) << w;
    EXPECT_EQ(got[0].first, "DGEMM_BATCH ");
    EXPECT_EQ(got[0].second, r.position) << w << ", row-major " << r.row_major;
    EXPECT_EQ(x.c, want) << "a matrix changed";
  }
  batch bad_layout(false, {{'N', 'N', 6, 6, 6, 1, 1, 1, 0}});
  auto saved = bad_layout.c;
  ::testing::internal::CaptureStdout();
  cblas_dgemm_batch(CBLAS_LAYOUT(103), bad_layout.ta.data(), bad_layout.tb.data(),
                    bad_layout.m.data(), bad_layout.n.data(), bad_layout.k.data(),
                    bad_layout.alpha.data(), bad_layout.pa.data(), bad_layout.lda.data(),
                    bad_layout.pb.data(), bad_layout.ldb.data(), bad_layout.beta.data(),
                    bad_layout.pc.data(), bad_layout.ldc.data(), 1, bad_layout.size.data());
  cblas_dgemm_batch(CBLAS_LAYOUT(103), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("DGEMM_BATCH  parameter number  0"), std::string::npos) << out;
  EXPECT_EQ(out.find(" ** On entry", out.find(" ** On entry") + 1), std::string::npos)
      << "a group count of 0 reported something: " << out;
  EXPECT_EQ(bad_layout.c, saved);
}

// No memory for the record array or for the queue: every product is still
// computed, on one thread or several.
std::atomic<int> allocations{0};
std::atomic<int> fail_from{0};
void* failing_alloc(std::size_t bytes) {
  return allocations.fetch_add(1) >= fail_from.load() ? nullptr : std::malloc(bytes);
}

TEST_F(L3ThreadBatch, AllocationFailureStillComputes) {
  const tesmira::batch_allocator failing{&failing_alloc, &std::free};
  for (int first_failure : {0, 1})  // the record array, or only the queue
    for (int threads : {1, 16}) {
      tesmira_set_num_threads(threads);
      std::vector<group_case> groups = mixed_groups();
      groups.push_back({'N', 'N', 3, 4, 5, 1, 1, 150, 0});  // more than one chunk
      batch x(false, groups);
      allocations = 0;
      fail_from = first_failure;
      tesmira::set_batch_allocator(&failing);
      x.run();
      tesmira::set_batch_allocator(nullptr);
      EXPECT_GE(allocations.load(), 1);
      ASSERT_TRUE(x.results()) << "failures from allocation " << first_failure << ", "
                               << threads << " threads";
    }
}

}  // namespace
