// Work partitioners and the Level-1 splitter: the bounds of each split, the
// entries handed to exec_blas and the addresses of each Level-1 piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "include/tesmira_records.h"

extern "C" {
void dtrmm_(const char*, const char*, const char*, const char*, const int*, const int*,
            const double*, const double*, const int*, double*, const int*);
void dtrsm_(const char*, const char*, const char*, const char*, const int*, const int*,
            const double*, const double*, const int*, double*, const int*);
void dsyr2k_(const char*, const char*, const int*, const int*, const double*, const double*,
             const int*, const double*, const int*, const double*, double*, const int*);
void zher2k_(const char*, const char*, const int*, const int*, const double*, const double*,
             const int*, const double*, const int*, const double*, double*, const int*);
void ssyr2k_(const char*, const char*, const int*, const int*, const float*, const float*,
             const int*, const float*, const int*, const float*, float*, const int*);
void cher2k_(const char*, const char*, const int*, const int*, const float*, const float*,
             const int*, const float*, const int*, const float*, float*, const int*);
}
#include "runtime/l1_thread.h"
#include "runtime/partition.h"
#include "runtime/server_internal.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"

using namespace tesmira;

namespace {

TEST(QuickDivide, TableAndExactRange) {
  EXPECT_EQ(blas_quick_divide_table[0], 0u);
  EXPECT_EQ(blas_quick_divide_table[1], 1u);
  for (unsigned y = 2; y <= 64; ++y)
    EXPECT_EQ(blas_quick_divide_table[y],
              unsigned((std::uint64_t(1) << 32) / y) + 1)
        << y;
  std::mt19937 gen(7);
  for (int i = 0; i < 20000; ++i) {
    const unsigned y = 2 + gen() % 63;
    const unsigned limit = y <= 16 ? (1u << 28) : (1u << 26);
    const unsigned x = gen() % limit;
    ASSERT_EQ(quick_divide(x, y), x / y) << x << " / " << y;
  }
}

TEST(SplitRange, NearEqualBounds) {
  struct row {
    std::int64_t begin, end;
    int parts;
    std::vector<std::int64_t> bounds;
  } rows[] = {
      {0, 10, 4, {0, 3, 6, 8, 10}},
      {0, 3, 4, {0, 1, 2, 3}},
      {5, 15, 4, {5, 8, 11, 13, 15}},
      {0, 16, 3, {0, 6, 11, 16}},
      {0, 7, 16, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, 100, 1, {0, 100}},
      {0, 0, 4, {0}},
      {9, 4, 4, {9}},
      // 40 parts are clamped to 16.
      {0, 40, 40, {0, 3, 6, 9, 12, 15, 18, 21, 24, 26, 28, 30, 32, 34, 36, 38, 40}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.begin << ".." << r.end << " / " << r.parts);
    std::int64_t b[17];
    const int n = split_range(r.begin, r.end, r.parts, b);
    ASSERT_EQ(n + 1, int(r.bounds.size()));
    EXPECT_EQ(std::vector<std::int64_t>(b, b + n + 1), r.bounds);
  }
}

// What each part of a partitioned job received.
struct seen_part {
  std::int64_t m0, m1, n0, n1;
  void* pack_a;
  std::int64_t part;
  bool on_worker;
};
std::mutex seen_lock;
std::vector<seen_part> seen;
char caller_a[8], caller_b[8];

int recording_driver(driver_args* args, index_range* rm, index_range* rn,
                     void* pa, void* pb, std::int64_t part) {
  seen_part s;
  s.m0 = rm ? rm->begin : -1;
  s.m1 = rm ? rm->end : -1;
  s.n0 = rn ? rn->begin : -1;
  s.n1 = rn ? rn->end : -1;
  s.pack_a = pa;
  s.part = part;
  s.on_worker = server_current_worker() >= 0;
  std::lock_guard<std::mutex> g(seen_lock);
  seen.push_back(s);
  return 0;
}

std::vector<seen_part> sorted_by_part() {
  std::vector<seen_part> v = seen;
  std::sort(v.begin(), v.end(),
            [](const seen_part& a, const seen_part& b) { return a.part < b.part; });
  return v;
}

driver_args args_mn(std::int64_t m, std::int64_t n) {
  driver_args a;
  std::memset(&a, 0, sizeof a);
  a.m = m;
  a.n = n;
  return a;
}

// Every worker takes parts whatever else runs on the machine, so that the
// chunks follow the split rule alone.
class Partitioners : public testing::Test {
 protected:
  void SetUp() override { set_leaving_out(false); }
  void TearDown() override { set_leaving_out(true); }
};

TEST_F(Partitioners, RowsAndColumns) {
  pelk_set_num_threads(16);
  driver_args a = args_mn(10, 16);
  index_range cols{2, 9};
  seen.clear();
  gemm_thread_m(mode_double, &a, nullptr, &cols, recording_driver, caller_a,
                caller_b, 4);
  auto v = sorted_by_part();
  ASSERT_EQ(v.size(), 4u);
  const std::int64_t rb[] = {0, 3, 6, 8, 10};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].part, i);
    EXPECT_EQ(v[i].m0, rb[i]);
    EXPECT_EQ(v[i].m1, rb[i + 1]);
    EXPECT_EQ(v[i].n0, 2) << "the caller's column range";
    EXPECT_EQ(v[i].n1, 9);
    // Parts are claimed by whichever thread comes first: those the calling
    // thread runs get its areas, the workers' get their own.
    EXPECT_EQ(v[i].pack_a == caller_a, !v[i].on_worker) << "the caller's areas on the caller";
  }

  seen.clear();
  gemm_thread_n(mode_double, &a, nullptr, nullptr, recording_driver, caller_a,
                caller_b, 3);
  v = sorted_by_part();
  ASSERT_EQ(v.size(), 3u);
  const std::int64_t cb[] = {0, 6, 11, 16};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].n0, cb[i]);
    EXPECT_EQ(v[i].n1, cb[i + 1]);
    EXPECT_EQ(v[i].m0, -1) << "null row range passed on";
  }

  // Empty ranges run nothing; one thread runs everything on the caller;
  // more than 16 threads make 16 parts.
  seen.clear();
  index_range empty{5, 5};
  gemm_thread_m(mode_double, &a, &empty, nullptr, recording_driver, caller_a,
                caller_b, 4);
  driver_args none = args_mn(0, 5);
  gemm_thread_m(mode_double, &none, nullptr, nullptr, recording_driver,
                caller_a, caller_b, 4);
  EXPECT_TRUE(seen.empty());
  gemm_thread_n(mode_double, &a, nullptr, nullptr, recording_driver, caller_a,
                caller_b, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].n0, 0);
  EXPECT_EQ(seen[0].n1, 16);
  EXPECT_EQ(seen[0].pack_a, caller_a);
  seen.clear();
  driver_args wide = args_mn(1000, 1);
  gemm_thread_m(mode_double, &wide, nullptr, nullptr, recording_driver,
                caller_a, caller_b, 40);
  EXPECT_EQ(seen.size(), 16u);
}

// Wide parts are cut into chunks claimed by any thread: the chunks tile the
// range, every bound of the split rule is a chunk bound, a part holds at
// most four chunks, and each chunk but a part's last is whole unroll widths
// and at least 256 wide (each chunk packs the drivers' shared factor again);
// parts narrower than two such chunks run whole.
TEST_F(Partitioners, WidePartsRunAsChunks) {
  pelk_set_num_threads(16);
  const target_table* t = kolvane;  // the splitter's unit: 1 without a table
  for (bool rows : {false, true}) {
    driver_args narrow = args_mn(2000, 2000);
    seen.clear();
    (rows ? gemm_thread_m : gemm_thread_n)(mode_double, &narrow, nullptr, nullptr,
                                           recording_driver, caller_a, caller_b, 8);
    EXPECT_EQ(seen.size(), 8u) << "parts of 250 run whole, " << rows;

    (void)t;
    const std::int64_t unit = split_chunk_unit(mode_double, rows);
    driver_args a = args_mn(4000, 4000);
    seen.clear();
    (rows ? gemm_thread_m : gemm_thread_n)(mode_double, &a, nullptr, nullptr,
                                           recording_driver, caller_a, caller_b, 4);
    std::vector<std::pair<std::int64_t, std::int64_t>> got;
    for (const seen_part& p : seen)
      got.push_back(rows ? std::make_pair(p.m0, p.m1) : std::make_pair(p.n0, p.n1));
    std::sort(got.begin(), got.end());
    ASSERT_GT(got.size(), 4u) << rows;
    const std::int64_t rule[] = {0, 1000, 2000, 3000, 4000};
    std::int64_t at = 0;
    int part = 0, in_part = 0;
    for (const auto& [b, e] : got) {
      EXPECT_EQ(b, at) << rows;
      at = e;
      EXPECT_LE(e, rule[part + 1]) << "a chunk crosses a part's bound";
      if (e == rule[part + 1]) {
        ++part;
        in_part = 0;
      } else {
        EXPECT_EQ((e - b) % unit, 0) << b;
        EXPECT_GE(e - b, 256) << b;
        EXPECT_LT(++in_part, 4) << b;
      }
    }
    EXPECT_EQ(at, 4000);
  }
}

// Parts that have no free worker of their own at the start (here: all but
// four workers left out, for a job of eight parts) are cut into as many
// pieces as the job has threads, whole unroll widths from the part's start;
// the other parts run whole but for a tail each (workers are left out),
// and the chunks still tile the range once.
TEST_F(Partitioners, PartsWithoutAThreadAreCutFiner) {
  pelk_set_num_threads(16);
  for (int w = 4; w < max_workers; ++w) set_worker_left_out(w, 1ull << 40);
  const std::int64_t unit = split_chunk_unit(mode_double, false);
  driver_args a = args_mn(2000, 2000);
  seen.clear();
  gemm_thread_n(mode_double, &a, nullptr, nullptr, recording_driver, caller_a, caller_b, 8);
  set_leaving_out(false);  // takes them back
  std::vector<std::pair<std::int64_t, std::int64_t>> got;
  for (const seen_part& p : seen) got.push_back({p.n0, p.n1});
  std::sort(got.begin(), got.end());
  std::int64_t at = 0;
  int pieces[8] = {};
  for (const auto& [b, e] : got) {
    EXPECT_EQ(b, at);
    at = e;
    const int part = int(b / 250);
    ASSERT_LT(part, 8);
    EXPECT_LE(e, 250 * (part + 1)) << "a chunk crosses a part's bound";
    if (e != 250 * (part + 1)) EXPECT_EQ((e - b) % unit, 0) << b;
    ++pieces[part];
  }
  EXPECT_EQ(at, 2000);
  // Four workers and the caller: parts 0-4 have a thread (and, workers
  // being left out, end in a tail: a head and a tail each), 5-7 do not.
  for (int part = 0; part < 5; ++part) EXPECT_EQ(pieces[part], 2) << part;
  const std::int64_t step = (250 / 5 + unit - 1) / unit * unit;
  for (int part = 5; part < 8; ++part)
    EXPECT_EQ(pieces[part], (250 + step - 1) / step) << part;
}

// With a worker left out (other programs want cores), every column part
// that has a thread ends in a tail of about a third of its last chunk, and
// the tails come after every other chunk in the order they are claimed;
// the chunks still tile the range once, on whole chunk units from each
// part's start. Rows keep their chunks.
TEST_F(Partitioners, CrowdedColumnPartsEndInTails) {
  pelk_set_num_threads(16);
  const std::int64_t unit = split_chunk_unit(mode_double, false);
  struct row {
    std::int64_t n, parts;
  } cases[] = {{2000, 8}, {4000, 15}, {9000, 15}};
  for (const row& r : cases) {
    SCOPED_TRACE(testing::Message() << r.n << " / " << r.parts);
    set_worker_left_out(max_workers - 1, 1ull << 40);
    driver_args a = args_mn(r.n, r.n);
    seen.clear();
    gemm_thread_n(mode_double, &a, nullptr, nullptr, recording_driver, caller_a, caller_b,
                  r.parts);
    set_worker_left_out(max_workers - 1, 0);
    std::int64_t rule[17];
    ASSERT_EQ(split_range(0, r.n, int(r.parts), rule), int(r.parts));
    std::vector<seen_part> v = sorted_by_part();  // in the order they are claimed
    std::vector<std::int64_t> tail_of(r.parts, -1);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const int p = int(std::upper_bound(rule, rule + r.parts + 1, v[i].n0) - rule) - 1;
      ASSERT_LE(v[i].n1, rule[p + 1]) << "a chunk crosses a part's bound";
      EXPECT_EQ((v[i].n0 - rule[p]) % unit, 0) << v[i].n0;
      if (v[i].n1 == rule[p + 1]) tail_of[p] = std::int64_t(i);
    }
    for (int p = 0; p < r.parts; ++p) {
      // The part's last chunk is among the last `parts` claimed, and is
      // about a third of the piece it was cut from.
      EXPECT_GE(tail_of[p], std::int64_t(v.size()) - r.parts) << p;
      const std::int64_t t0 = v[tail_of[p]].n0;
      std::int64_t head0 = rule[p];
      for (const seen_part& s : v)
        if (s.n1 == t0) head0 = s.n0;
      EXPECT_NEAR(double(rule[p + 1] - t0) / double(rule[p + 1] - head0), 1.0 / 3, 0.1) << p;
    }
    std::sort(v.begin(), v.end(),
              [](const seen_part& x, const seen_part& y) { return x.n0 < y.n0; });
    std::int64_t at = 0;
    for (const seen_part& s : v) {
      EXPECT_EQ(s.n0, at);
      at = s.n1;
    }
    EXPECT_EQ(at, r.n);
  }
  // Rows: the chunks the width gives (parts of 250 run whole).
  set_worker_left_out(max_workers - 1, 1ull << 40);
  driver_args a = args_mn(2000, 2000);
  seen.clear();
  gemm_thread_m(mode_double, &a, nullptr, nullptr, recording_driver, caller_a, caller_b, 8);
  set_worker_left_out(max_workers - 1, 0);
  EXPECT_EQ(seen.size(), 8u);
}

// A triangular product or solve gives the same bits whether workers are
// short (parts cut finer) or not: left side, whose columns the column
// partitioner splits (the rows end on a partial row tile, whose rounding
// follows the columns' groups in the triangle kernel), and right side,
// whose rows the row partitioner splits. It calls the library's triangle
// products, which the thread-sanitizer build of the runtime alone lacks.
#ifndef TESMIRA_RUNTIME_ONLY
TEST_F(Partitioners, FinerPiecesKeepTheBits) {
  pelk_set_num_threads(15);
  const int m = 348, n = 3456;
  std::mt19937_64 gen(41);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> a(std::size_t(m) * m), b0(std::size_t(m) * n);
  for (double& x : a) x = u(gen);
  for (int i = 0; i < m; ++i) a[i + std::size_t(i) * m] += 4;
  for (double& x : b0) x = u(gen);
  // Left side: B is m x n, split by columns; right side: B is n x m, split
  // by rows (the threaded triangle product's U form is the R U T case).
  const struct {
    bool solve;
    char side, uplo, trans, diag;
  } cases[] = {{false, 'L', 'L', 'T', 'N'}, {false, 'L', 'U', 'N', 'U'}, {false, 'L', 'L', 'N', 'N'},
               {true, 'L', 'L', 'N', 'N'},  {true, 'L', 'U', 'T', 'N'},  {true, 'L', 'L', 'T', 'U'},
               {false, 'R', 'U', 'T', 'N'}, {false, 'R', 'L', 'N', 'N'}, {false, 'R', 'U', 'N', 'U'},
               {true, 'R', 'U', 'N', 'N'},  {true, 'R', 'L', 'T', 'N'}};
  for (const auto& c : cases) {
    const bool left = c.side == 'L';
    const int rows = left ? m : n, cols = left ? n : m;
    auto run = [&](bool short_of_workers) {
      if (short_of_workers)
        for (int w = 4; w < max_workers; ++w) set_worker_left_out(w, 1ull << 40);
      std::vector<double> b = b0;
      const double alpha = 0.75;
      (c.solve ? dtrsm_ : dtrmm_)(&c.side, &c.uplo, &c.trans, &c.diag, &rows, &cols, &alpha,
                                  a.data(), &m, b.data(), &rows);
      for (int w = 0; w < max_workers; ++w) set_worker_left_out(w, 0);
      return b;
    };
    const std::vector<double> whole = run(false), finer = run(true);
    EXPECT_EQ(std::memcmp(whole.data(), finer.data(), whole.size() * sizeof(double)), 0)
        << (c.solve ? "trsm " : "trmm ") << c.side << c.uplo << c.trans << c.diag;
  }
}

// The left-side solve on a triangle over a MiB, whose parts run whole (or
// in wide chunks) with free workers, and in pieces of a chunk unit when
// workers are short: parts of 33 or 34 columns (order 500) and of 80 (order
// 700, 1200 columns), every form, both diagonals.
TEST_F(Partitioners, ShortWorkersCutSmallSolvesFinerWithTheSameBits) {
  pelk_set_num_threads(15);
  const struct {
    int m, n;
  } shapes[] = {{500, 500}, {700, 1200}};
  for (const auto& sh : shapes) {
    const int m = sh.m, n = sh.n;
    std::mt19937_64 gen(47 + m);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> a(std::size_t(m) * m), b0(std::size_t(m) * n);
    for (double& x : a) x = u(gen);
    for (int i = 0; i < m; ++i) a[i + std::size_t(i) * m] += 4;
    for (double& x : b0) x = u(gen);
    for (const char* form : {"LNN", "LTU", "UNU", "UTN"}) {
      auto run = [&](bool short_of_workers) {
        if (short_of_workers) set_worker_left_out(0, 1ull << 40);
        std::vector<double> b = b0;
        const double alpha = 0.75;
        dtrsm_("L", &form[0], &form[1], &form[2], &m, &n, &alpha, a.data(), &m, b.data(), &m);
        set_worker_left_out(0, 0);
        return b;
      };
      const std::vector<double> whole = run(false), finer = run(true);
      EXPECT_EQ(std::memcmp(whole.data(), finer.data(), whole.size() * sizeof(double)), 0)
          << "trsm L" << form << " " << m << " x " << n;
    }
  }
}

// The same for the rank-2k updates, whose column slices the triangle
// partitioner cuts (finer, by whole unroll_mn bands, when workers are
// short): real and Hermitian, both triangles and forms, n ending off the
// unroll widths, in both precisions.
template <class T>
void rank_2k_pieces_keep_bits(void (*real)(const char*, const char*, const int*, const int*,
                                           const T*, const T*, const int*, const T*, const int*,
                                           const T*, T*, const int*),
                              decltype(real) herm, const char* names) {
  pelk_set_num_threads(15);
  const int n = 1499, k = 173;
  std::mt19937_64 gen(43);
  std::uniform_real_distribution<T> u(-1, 1);
  const struct {
    bool herm;
    char uplo, trans;
  } cases[] = {{false, 'U', 'N'}, {false, 'L', 'N'}, {false, 'U', 'T'}, {false, 'L', 'T'},
               {true, 'U', 'N'},  {true, 'L', 'C'}};
  for (const auto& c : cases) {
    const int comp = c.herm ? 2 : 1;
    const bool form_n = c.trans == 'N';
    const int lda = form_n ? n : k;
    std::vector<T> a(std::size_t(comp) * n * k), b(a.size()), c0(std::size_t(comp) * n * n);
    for (T& x : a) x = u(gen);
    for (T& x : b) x = u(gen);
    for (T& x : c0) x = u(gen);
    auto run = [&](bool short_of_workers) {
      if (short_of_workers)
        for (int w = 4; w < max_workers; ++w) set_worker_left_out(w, 1ull << 40);
      std::vector<T> cm = c0;
      const T alpha[2] = {T(0.75), T(-0.25)}, beta[2] = {T(0.5), T(0)};
      (c.herm ? herm : real)(&c.uplo, &c.trans, &n, &k, alpha, a.data(), &lda, b.data(), &lda,
                             beta, cm.data(), &n);
      for (int w = 0; w < max_workers; ++w) set_worker_left_out(w, 0);
      return cm;
    };
    const std::vector<T> whole = run(false), finer = run(true);
    EXPECT_EQ(std::memcmp(whole.data(), finer.data(), whole.size() * sizeof(T)), 0)
        << names << (c.herm ? " (Hermitian) " : " ") << c.uplo << c.trans;
  }
}

TEST_F(Partitioners, FinerTrianglePiecesKeepTheBits) {
  rank_2k_pieces_keep_bits<double>(&dsyr2k_, &zher2k_, "dsyr2k / zher2k");
  rank_2k_pieces_keep_bits<float>(&ssyr2k_, &cher2k_, "ssyr2k / cher2k");
}
#endif

TEST_F(Partitioners, GridOrderAndClamp) {
  pelk_set_num_threads(16);
  driver_args a = args_mn(100, 100);
  seen.clear();
  gemm_thread_mn(mode_double, &a, nullptr, nullptr, recording_driver,
                 caller_a, caller_b, 12);
  auto v = sorted_by_part();
  ASSERT_EQ(v.size(), 12u);
  const std::int64_t rb[] = {0, 50, 100};
  const std::int64_t cb[] = {0, 17, 34, 51, 68, 84, 100};
  for (int e = 0; e < 12; ++e) {
    const int i = e % 2, j = e / 2;  // row parts vary fastest
    EXPECT_EQ(v[e].m0, rb[i]) << e;
    EXPECT_EQ(v[e].m1, rb[i + 1]) << e;
    EXPECT_EQ(v[e].n0, cb[j]) << e;
    EXPECT_EQ(v[e].n1, cb[j + 1]) << e;
  }
  struct row {
    std::int64_t threads;
    size_t parts;
  } rows[] = {{1, 1}, {2, 2}, {9, 9}, {15, 15}, {16, 16}, {64, 16}, {0, 1}};
  for (const row& r : rows) {
    seen.clear();
    gemm_thread_mn(mode_double, &a, nullptr, nullptr, recording_driver,
                   caller_a, caller_b, r.threads);
    EXPECT_EQ(seen.size(), r.parts) << r.threads;
  }
  seen.clear();
  gemm_thread_variable(mode_double, &a, nullptr, nullptr, recording_driver,
                       caller_a, caller_b, 3, 2);
  EXPECT_EQ(seen.size(), 6u);
  seen.clear();
  gemm_thread_variable(mode_double, &a, nullptr, nullptr, recording_driver,
                       caller_a, caller_b, 8, 8);
  EXPECT_LE(seen.size(), 16u);
  seen.clear();
  index_range no_cols{3, 3};
  gemm_thread_mn(mode_double, &a, nullptr, &no_cols, recording_driver,
                 caller_a, caller_b, 4);
  EXPECT_TRUE(seen.empty());
}

TEST_F(Partitioners, TriangleSplit) {
  pelk_set_num_threads(16);
  target_table* saved = kolvane;
  static target_table t;
  std::memset(&t, 0, sizeof t);
  kolvane = &t;
  struct row {
    int mode;
    int unroll;
    std::int64_t n, from, to, threads;
    std::vector<std::int64_t> bounds;
  } rows[] = {
      {mode_double, 4, 1000, 0, 1000, 4, {0, 500, 708, 868, 1000}},
      {mode_double | mode_lower, 4, 1000, 0, 1000, 4, {0, 136, 296, 504, 1000}},
      {mode_double, 8, 1000, 0, 1000, 4, {0, 504, 712, 872, 1000}},
      {mode_double, 4, 1000, 0, 1000, 1, {0, 1000}},
      // A sub-range keeps its start; the lower split measures from n.
      {mode_double, 4, 1000, 500, 1000, 2, {500, 792, 1000}},
      {mode_double | mode_lower, 4, 1000, 0, 500, 2, {0, 212, 500}},
      {mode_double, 4, 1000, 700, 700, 4, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " u " << r.unroll
                                    << " [" << r.from << "," << r.to << ")");
    t.dgemm_unroll_mn = r.unroll;
    driver_args a = args_mn(r.n, r.n);
    index_range range{r.from, r.to};
    seen.clear();
    syrk_thread(r.mode, &a, nullptr, &range, recording_driver, caller_a,
                caller_b, r.threads);
    // The parts run as chunks: consecutive ranges whose bounds include
    // every bound of the rule, all but the last a multiple of u from the start.
    std::vector<seen_part> v = seen;
    std::sort(v.begin(), v.end(),
              [](const seen_part& x, const seen_part& y) { return x.n0 < y.n0; });
    std::vector<std::int64_t> got;
    for (auto& s : v) {
      if (got.empty()) got.push_back(s.n0);
      EXPECT_EQ(s.n0, got.back()) << "consecutive chunks share a bound";
      got.push_back(s.n1);
    }
    if (r.bounds.empty()) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    EXPECT_TRUE(std::includes(got.begin(), got.end(), r.bounds.begin(), r.bounds.end()));
    EXPECT_EQ(got.front(), r.bounds.front());
    EXPECT_EQ(got.back(), r.bounds.back());
    for (size_t i = 0; i + 1 < got.size(); ++i)
      EXPECT_EQ((got[i] - r.from) % r.unroll, 0) << "bound " << got[i];
  }
  kolvane = saved;
}

// The Level-1 splitter: one record per piece, pointers advanced by the
// piece length times the increment and element width.
struct l1_seen {
  std::int64_t m, n, lda, ldb;
  char *a, *b, *c;
};
std::vector<l1_seen> l1;

int legacy_piece(std::int64_t m, std::int64_t n, std::int64_t, double, void* a,
                 std::int64_t lda, void* b, std::int64_t ldb, void* c,
                 std::int64_t, void*) {
  std::lock_guard<std::mutex> g(seen_lock);
  l1.push_back({m, n, lda, ldb, static_cast<char*>(a), static_cast<char*>(b),
                static_cast<char*>(c)});
  return 0;
}
int legacy_piece_z(std::int64_t m, std::int64_t n, std::int64_t k, double ar,
                   double, void* a, std::int64_t lda, void* b, std::int64_t ldb,
                   void* c, std::int64_t ldc, void* buf) {
  return legacy_piece(m, n, k, ar, a, lda, b, ldb, c, ldc, buf);
}
int thread_call_piece(void* arg) {
  auto* r = static_cast<driver_args*>(arg);
  std::lock_guard<std::mutex> g(seen_lock);
  l1.push_back({r->m, r->n, r->lda, r->ldb, static_cast<char*>(r->a),
                static_cast<char*>(r->b), static_cast<char*>(r->c)});
  return 0;
}

TEST(LevelOneSplitter, PiecesAndAddresses) {
  pelk_set_num_threads(16);
  char* const A = reinterpret_cast<char*>(0x100000);
  char* const B = reinterpret_cast<char*>(0x900000);
  double alpha[2] = {1, 0};
  struct row {
    int mode;
    std::int64_t m, lda, ldb;
    int threads;
    std::vector<std::int64_t> lengths;
    int wa, wb;  // element widths of a and b
  } rows[] = {
      {mode_double, 100, 1, 1, 16, {7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, 8, 8},
      {mode_double, 100000, 2, 1, 3, {33334, 33333, 33333}, 8, 8},
      {mode_double, 10, -1, 3, 2, {5, 5}, 8, 8},
      {mode_double | mode_complex, 9, 1, 2, 3, {3, 3, 3}, 16, 16},
      {mode_double | mode_trans_b, 10, 1, 50, 2, {5, 5}, 8, 8},
      {mode_double_elem2 | mode_thread_call, 6, 1, 1, 2, {3, 3}, 8, 2},
      {mode_double, 3, 1, 1, 8, {1, 1, 1}, 8, 8},
      {mode_double, 0, 1, 1, 4, {}, 8, 8},
      {mode_double, 64, 1, 1, 40, std::vector<std::int64_t>(16, 4), 8, 8},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " m " << r.m);
    l1.clear();
    void* fn = (r.mode & mode_thread_call) ? reinterpret_cast<void*>(thread_call_piece)
               : (r.mode & mode_complex)   ? reinterpret_cast<void*>(legacy_piece_z)
                                           : reinterpret_cast<void*>(legacy_piece);
    EXPECT_EQ(blas_level1_thread(r.mode, r.m, 7, 0, alpha, A, r.lda, B, r.ldb,
                                 nullptr, 0, fn, r.threads),
              0);
    std::sort(l1.begin(), l1.end(), [&](const l1_seen& x, const l1_seen& y) {
      return r.lda >= 0 ? x.a < y.a : x.a > y.a;
    });
    ASSERT_EQ(l1.size(), r.lengths.size());
    std::int64_t done = 0;
    for (size_t i = 0; i < l1.size(); ++i) {
      EXPECT_EQ(l1[i].m, r.lengths[i]) << i;
      EXPECT_EQ(l1[i].n, 7);
      EXPECT_EQ(l1[i].a, A + done * r.lda * r.wa) << i;
      const std::int64_t bstep = (r.mode & mode_trans_b) ? 1 : r.ldb;
      EXPECT_EQ(l1[i].b, B + done * bstep * r.wb) << i;
      done += r.lengths[i];
    }
  }
}

int slot_piece(std::int64_t m, std::int64_t, std::int64_t, double, void*,
               std::int64_t, void*, std::int64_t, void* c, std::int64_t,
               void*) {
  static_cast<double*>(c)[0] = double(m);
  return 0;
}

TEST(LevelOneSplitter, ResultSlots) {
  pelk_set_num_threads(16);
  double alpha = 0;
  static double x[64];
  struct row {
    std::int64_t m;
    int threads;
    std::vector<double> firsts;  // first double of each slot 0 .. threads-1
  } rows[] = {
      {10, 4, {3, 3, 2, 2}},
      {2, 4, {1, 1, 0, 0}},  // slots of parts that do not exist read zero
  };
  for (const row& r : rows) {
    double slots[32];
    for (double& s : slots) s = -1;
    blas_level1_thread_with_return_value(mode_double, r.m, 0, 0, &alpha, x, 1,
                                         x, 1, slots, 0,
                                         reinterpret_cast<void*>(slot_piece),
                                         r.threads);
    for (int i = 0; i < r.threads; ++i) EXPECT_EQ(slots[2 * i], r.firsts[i]) << i;
    for (int i = 2 * r.threads; i < 32; ++i) EXPECT_EQ(slots[i], -1) << "untouched " << i;
  }
}

}  // namespace
