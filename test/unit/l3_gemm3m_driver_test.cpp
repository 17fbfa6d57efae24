// The 3M drivers, serial and threaded, against the naive reference on
// integer data (the 3M method is exact there, whatever the blocking), on a
// table of reference 3M kernels with small blocks so that every block edge
// is reached: all sixteen letter pairs of GEMM3M and the eight SYMM3M/HEMM3M
// members in both precisions, the scalar special cases, ranges, the thread
// grid, multi-step jobs, overlapping calls from several application threads
// and the packing room of every target's blocking.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "driver/level3/gemm3m_thread.h"
#include "l3_gemm3m_support.h"
#include "l3_thread_support.h"
#include "runtime/setparam.h"

using namespace l3test;
using namespace tesmira::level3;

namespace {

class Serial3m : public ::testing::Test {
 protected:
  target_table table = table3m();
  ref3::scoped_table use{&table};
};

// Shapes across the 3M blocks of both precisions (rows in (P, 2P) and
// above 2P, depth in (Q, 2Q) and above, columns above the 3M block_n and
// not a multiple of 3 x unroll_n) and one element.
const shape3m serial_shapes[] = {{17, 31, 7}, {30, 9, 13}, {1, 1, 1}, {5, 23, 11}};

template <class Pr> void all_gemm3m_pairs() {
  using E = elem<Pr>;
  for (int idx = 0; idx < 16; ++idx)
    for (const shape3m& s : serial_shapes) {
      case3m<Pr> x(idx & 3, idx >> 2, s, E(2, -3), E(1, 2));
      EXPECT_TRUE(x.run(drivers3m<Pr>::gemm[0][idx]))
          << Pr::letter << "gemm3m letters " << trans_letter[idx & 3]
          << trans_letter[idx >> 2] << " m " << s.m << " n " << s.n << " k " << s.k;
    }
  // Scalars with a zero part: a real alpha (the conjugated-B members negate
  // its zero imaginary part), an imaginary alpha and beta (alpha is never
  // conjugated by a letter: nr adds i A conj(B)).
  const E scalars[][2] = {{E(3, 0), E(0, 0)}, {E(0, 2), E(0, -1)}, {E(0, 1), E(1, 0)}};
  for (int idx = 0; idx < 16; ++idx)
    for (const auto& sc : scalars) {
      case3m<Pr> x(idx & 3, idx >> 2, {9, 8, 7}, sc[0], sc[1]);
      EXPECT_TRUE(x.run(drivers3m<Pr>::gemm[0][idx]))
          << "alpha " << sc[0] << " beta " << sc[1] << ", index " << idx;
    }
}
TEST_F(Serial3m, EveryLetterPairMatchesNaive) {
  all_gemm3m_pairs<prec_c>();
  all_gemm3m_pairs<prec_z>();
}

template <class Pr> void all_symm3m(int threaded, i64 threads, const shape3m* shapes,
                                    int count) {
  using E = elem<Pr>;
  for (int herm = 0; herm < 2; ++herm)
    for (int idx = 0; idx < 4; ++idx)
      for (int i = 0; i < count; ++i) {
        case3m<Pr> x(herm != 0, idx >> 1, idx & 1, shapes[i], E(-1, 2), E(2, 1));
        x.s.k = -77;  // never read
        EXPECT_TRUE(x.run(drivers3m<Pr>::symm[herm][threaded][idx], threads))
            << Pr::letter << (herm ? "hemm3m" : "symm3m") << " index " << idx
            << " m " << shapes[i].m << " n " << shapes[i].n << " threads " << threads;
      }
}
TEST_F(Serial3m, SymmAndHemmFromTheStoredTriangle) {
  all_symm3m<prec_c>(0, 1, serial_shapes, 4);
  all_symm3m<prec_z>(0, 1, serial_shapes, 4);
}

// Ranges: only the ranged block changes; beta scales exactly it.
TEST_F(Serial3m, RangesLimitTheUpdate) {
  using E = elem<prec_z>;
  case3m<prec_z> x(3, 1, {29, 26, 9}, E(1, 1), E(-2, 1));
  index_range rm{5, 22}, rn{3, 25};
  // The reference is the whole product; the block is what must match.
  EXPECT_TRUE(x.run(drivers3m<prec_z>::gemm[0][3 + 4], 1, &rm, &rn));
  case3m<prec_c> y(false, 1, 0, {20, 27, 0}, elem<prec_c>(2, 1), elem<prec_c>(0, 1));
  index_range sm{7, 20}, sn{11, 19};
  EXPECT_TRUE(y.run(drivers3m<prec_c>::symm[0][0][2], 1, &sm, &sn));
}

// Scalars: which calls take place, on C that holds NaN where it must not be
// read.
TEST_F(Serial3m, AlphaAndBetaSpecialCases) {
  using Pr = prec_c;
  using E = elem<Pr>;
  using R = float;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  struct scalar_case {
    bool alpha_null;
    E alpha;
    bool beta_null;
    E beta;
    i64 k;
    bool nan_c;   // C starts as NaN (only a zero beta may clear it)
  };
  const scalar_case cases[] = {
      {false, E(2, 1), true, E(0, 0), 8, false},      // null beta: no scaling
      {false, E(2, 1), false, E(1, 0), 8, false},     // exactly one
      {false, E(2, 1), false, E(1, -0.0f), 8, false}, // -0 equals 0
      {false, E(2, 1), false, E(0, 0), 8, true},      // zero clears NaN
      {true, E(0, 0), false, E(3, -1), 8, false},     // null alpha: beta only
      {false, E(0, 0), false, E(3, -1), 8, false},    // zero alpha
      {false, E(-0.0f, 0), false, E(3, -1), 8, false},
      {false, E(2, 1), false, E(3, -1), 0, false},    // k = 0
      {false, E(0, 0), false, E(0, 0), 8, true},      // both zero: cleared
  };
  for (const scalar_case& sc : cases) {
    case3m<Pr> x(0, 0, {13, 11, sc.k}, sc.alpha, sc.beta);
    if (sc.nan_c)
      for (E& e : x.c0) e = E(nan, nan);
    x.want = x.c0;
    const E beta = sc.beta_null ? E(1, 0) : sc.beta;
    naive::gemm<E>('N', 'N', 13, 11, sc.k, sc.alpha_null ? E(0, 0) : sc.alpha,
                   x.a.data(), x.lda, x.b.data(), x.ldb, beta, x.want.data(), x.ldc);
    naive::guarded_matrix<E> c(13, 11, x.ldc);
    std::copy(x.c0.begin(), x.c0.end(), c.data());
    c.snapshot();
    driver_args args = x.args(c.data(), 1);
    if (sc.alpha_null) args.alpha = nullptr;
    if (sc.beta_null) args.beta = nullptr;
    run_driver<Pr>(&cgemm3m_nn, &args);
    EXPECT_TRUE(c.matches(x.want)) << "alpha " << sc.alpha << " beta " << sc.beta
                                   << " k " << sc.k;
  }
  // An alpha with a NaN part runs the whole product.
  case3m<Pr> x(0, 0, {6, 5, 4}, E(1, nan), E(0, 0));
  std::vector<E> c = x.c0;
  driver_args args = x.args(c.data(), 1);
  run_driver<Pr>(&cgemm3m_nn, &args);
  for (i64 j = 0; j < 5; ++j)
    for (i64 i = 0; i < 6; ++i)
      EXPECT_TRUE(std::isnan(c[i + j * x.ldc].real()) ||
                  std::isnan(c[i + j * x.ldc].imag()));
}

// Transposing the stored A and switching n <-> t packs the same panels: the
// same C, bit for bit, also on data that is not integer.
TEST_F(Serial3m, TransposedStorageGivesTheSameBits) {
  using E = elem<prec_z>;
  const i64 m = 19, n = 13, k = 14;
  std::vector<E> a(m * k), at(k * m), b(k * n), c1(m * n), c2(m * n);
  for (i64 i = 0; i < m; ++i)
    for (i64 l = 0; l < k; ++l)
      a[i + l * m] = at[l + i * k] = E(std::sin(1.0 + i * 0.7 + l), std::cos(0.3 * i - l));
  for (i64 e = 0; e < k * n; ++e) b[e] = E(std::cos(0.1 * e), std::sin(0.2 * e));
  const E alpha(0.75, -1.25), beta(0, 0);
  for (int conj = 0; conj < 2; ++conj) {
    driver_args x{};
    x.b = b.data(), x.alpha = const_cast<E*>(&alpha), x.beta = const_cast<E*>(&beta);
    x.m = m, x.n = n, x.k = k, x.ldb = k, x.ldc = m;
    x.a = a.data(), x.lda = m, x.c = c1.data();
    run_driver<prec_z>(drivers3m<prec_z>::gemm[0][2 * conj], &x);
    x.a = at.data(), x.lda = k, x.c = c2.data();
    run_driver<prec_z>(drivers3m<prec_z>::gemm[0][2 * conj + 1], &x);
    for (i64 e = 0; e < m * n; ++e)
      ASSERT_TRUE(naive::detail::same_bits(c1[e], c2[e])) << "element " << e;
  }
}

// ---------------------------------------------------------------- threads

// The worked cases of the grid decision.
TEST(Decide3m, GridOfTheWorkedCases) {
  struct row {
    i64 N, W, P, r_lo, r_hi;
    spread3m how;
    i64 T, G;
  };
  const row rows[] = {
      {16, 8, 320, 128, 159, spread3m::grid, 2, 8},
      {16, 8, 320, 160, 319, spread3m::grid, 4, 4},
      {16, 8, 320, 320, 639, spread3m::grid, 8, 2},
      {16, 8, 320, 640, 5000, spread3m::one_job, 16, 1},
      {16, 16, 320, 256, 319, spread3m::grid, 8, 2},
      {16, 16, 320, 320, 999, spread3m::one_job, 16, 1},
      {12, 8, 320, 96, 119, spread3m::grid, 2, 6},
      {12, 8, 320, 120, 159, spread3m::grid, 3, 4},
      {12, 8, 320, 160, 239, spread3m::grid, 4, 3},
      {12, 8, 320, 240, 479, spread3m::grid, 6, 2},
      {12, 8, 320, 480, 600, spread3m::one_job, 12, 1},
      {7, 8, 320, 56, 279, spread3m::grid, 1, 7},
      {6, 4, 504, 24, 251, spread3m::grid, 1, 6},
      {6, 4, 504, 252, 377, spread3m::grid, 2, 3},
      {6, 4, 504, 378, 755, spread3m::grid, 3, 2},
      {6, 4, 504, 756, 900, spread3m::one_job, 6, 1},
  };
  for (const row& w : rows)
    for (i64 r : {w.r_lo, w.r_hi}) {
      const decision3m d = decide3m(w.N, w.W, w.P, r, 5000, r);
      EXPECT_EQ(int(d.how), int(w.how)) << "N " << w.N << " W " << w.W << " r " << r;
      EXPECT_EQ(d.row_threads, w.T) << "N " << w.N << " W " << w.W << " r " << r;
      EXPECT_EQ(d.groups, w.G) << "N " << w.N << " W " << w.W << " r " << r;
    }
  // The serial fall-back looks at the whole extents.
  EXPECT_EQ(int(decide3m(16, 8, 320, 127, 5000, 127).how), int(spread3m::serial));
  EXPECT_EQ(int(decide3m(16, 8, 320, 5000, 127, 5000).how), int(spread3m::serial));
  EXPECT_EQ(int(decide3m(16, 8, 320, 128, 128, 128).how), int(spread3m::grid));
  // A short row range inside a large product is not sent to the serial
  // driver: 100 rows of 1000 x 1000 give T 2, G 8.
  const decision3m d = decide3m(16, 8, 320, 1000, 1000, 100);
  EXPECT_EQ(d.row_threads, 2);
  EXPECT_EQ(d.groups, 8);
  EXPECT_EQ(int(decide3m(1, 8, 320, 100, 100, 100).how), int(spread3m::one_job));
}

// What every step of every threaded job did, seen after the step: the
// mailbox is clear, every part packed into a buffer of its own, each part's
// half-panels end inside that pool buffer (a worker places its pack_b by
// the entry's mode behind the complex GEMM area, and writes it back into
// the entry; the first part's buffer is the caller's).
struct step_record {
  std::atomic<int> steps{0}, unclear{0}, outside{0}, shared{0};
  std::atomic<i64> last_threads{0};
  void reset() { steps = unclear = outside = shared = 0, last_threads = 0; }
};
step_record& steps_seen() {
  static step_record r;
  return r;
}
void record_step(const gemm3m_job& job) {
  step_record& r = steps_seen();
  const target_table& t = *job.table;
  const int mode = job.queue[0].mode;
  const bool dbl = (mode & mode_prec_mask) == mode_double;
  const i64 qk = dbl ? t.zgemm3m_block_k : t.cgemm3m_block_k;
  const i64 un = dbl ? t.zgemm3m_unroll_n : t.cgemm3m_unroll_n;
  const i64 size = dbl ? 8 : 4;
  const i64 b_offset = dbl ? level3_pack_layout<prec_z>(t).b_offset
                           : level3_pack_layout<prec_c>(t).b_offset;
  if (!job.mailbox.is_clear(job.threads)) r.unclear.fetch_add(1);
  for (i64 i = 0; i < job.threads; ++i) {
    const queue_entry& e = job.queue[i];
    const char* pb = static_cast<const char*>(e.pack_b);
    const char* start = i == 0 ? static_cast<const char*>(e.pack_a) - t.pack_a_offset
                               : pb - b_offset;
    const i64 w = job.col_bounds[i + 1] - job.col_bounds[i];
    if (pb == nullptr || e.mode != mode || (mode & mode_complex) == 0 ||
        pb + half_panels_reals(w, qk, un) * size > start + level3_buffer_bytes)
      r.outside.fetch_add(1);
    for (i64 o = 0; o < i; ++o)
      if (job.queue[o].pack_b == e.pack_b) r.shared.fetch_add(1);
  }
  r.last_threads.store(job.threads);
  r.steps.fetch_add(1);
}

class Threaded3m : public ThreadedL3 {
 protected:
  void SetUp() override {
    ThreadedL3::SetUp();
    steps_seen().reset();
    gemm3m_step_observer.store(&record_step);
  }
  void TearDown() override {
    gemm3m_step_observer.store(nullptr);
    EXPECT_EQ(steps_seen().unclear.load(), 0) << "a step left its mailbox set";
    EXPECT_EQ(steps_seen().outside.load(), 0) << "half-panels past a buffer's end";
    EXPECT_EQ(steps_seen().shared.load(), 0) << "two parts packed into one buffer";
    ThreadedL3::TearDown();
  }
  target_table table = table3m();
  ref3::scoped_table use{&table};
};

// Shapes for N = 16, W = 2: one job (rows >= 16 P / W), a grid (T 4 x G 4
// in single, 2 x 8... by the rows), and the serial fall-back.
const shape3m thread_shapes[] = {{100, 70, 13}, {40, 90, 11}, {45, 37, 6}, {20, 50, 7}};

template <class Pr> void threaded_gemm3m() {
  using E = elem<Pr>;
  for (i64 threads : {16, 5, 2})
    for (int idx = 0; idx < 16; ++idx)
      for (const shape3m& s : thread_shapes) {
        case3m<Pr> x(idx & 3, idx >> 2, s, E(2, -1), E(-1, 3));
        steps_seen().reset();
        EXPECT_TRUE(x.run(drivers3m<Pr>::gemm[1][idx], threads))
            << Pr::letter << "gemm3m_thread index " << idx << " threads " << threads
            << " m " << s.m << " n " << s.n;
        const decision3m d = decide3m(threads, 2, kolvane->*p3m<Pr>::block_m, s.m, s.n, s.m);
        const i64 t = d.how == spread3m::serial ? 0 : d.row_threads;
        EXPECT_EQ(steps_seen().steps.load() > 0, t > 1) << "m " << s.m << " threads " << threads;
        if (t > 1) EXPECT_EQ(steps_seen().last_threads.load(), t);
      }
}
TEST_F(Threaded3m, EveryLetterPairOnEveryPath) {
  threaded_gemm3m<prec_c>();
  threaded_gemm3m<prec_z>();
}
TEST_F(Threaded3m, SymmAndHemm) {
  for (i64 threads : {16, 3}) {
    all_symm3m<prec_c>(1, threads, thread_shapes, 4);
    all_symm3m<prec_z>(1, threads, thread_shapes, 4);
  }
}

// Wide C: several column steps of T x block_n (the complex GEMM's), the
// last with fewer columns than threads; every element scaled once.
TEST_F(Threaded3m, ColumnStepsAndRanges) {
  using E = elem<prec_c>;
  for (i64 n : {83, 80, 41}) {
    case3m<prec_c> x(1, 3, {100, n, 12}, E(1, -2), E(2, 0));
    steps_seen().reset();
    EXPECT_TRUE(x.run(&cgemm3m_thread_tc, 4)) << "n " << n;
    EXPECT_EQ(steps_seen().steps.load(), (n + 39) / 40) << "n " << n;
  }
  // Ranges inside a larger C, the grid path taken from the short range.
  case3m<prec_z> z(0, 0, {90, 120, 9}, elem<prec_z>(1, 1), elem<prec_z>(3, 0));
  index_range rm{7, 47}, rn{10, 111};
  EXPECT_TRUE(z.run(&zgemm3m_thread_nn, 16, &rm, &rn));
  // Beta only (k = 0, zero alpha), the threads scaling their own rows.
  case3m<prec_z> k0(0, 0, {64, 64, 0}, elem<prec_z>(1, 1), elem<prec_z>(3, -2));
  EXPECT_TRUE(k0.run(&zgemm3m_thread_nn, 16));
  case3m<prec_z> a0(0, 0, {64, 64, 5}, elem<prec_z>(0, 0), elem<prec_z>(3, -2));
  EXPECT_TRUE(a0.run(&zgemm3m_thread_nn, 16));
}

// Application threads running threaded 3M products at once: the same
// variant on the grid path and on the one-job path, and other variants,
// finish (the fixture's watchdog ends a hang) with exact results; the
// multi-step jobs of different variants run side by side, so the workers
// of a job differ from step to step.
TEST_F(Threaded3m, OverlappingCallsFinishWithExactResults) {
  using C = elem<prec_c>;
  using Z = elem<prec_z>;
  std::atomic<int> failures{0};
  auto worker = [&](auto make, driver_fn fn, i64 threads) {
    for (int rep = 0; rep < 12; ++rep) {
      auto x = make();
      if (!x.run(fn, threads)) failures.fetch_add(1);
    }
  };
  std::thread t1(worker, [] { return case3m<prec_c>(0, 0, {40, 200, 9}, C(1, 2), C(1, -1)); },
                 &cgemm3m_thread_nn, 16);  // grid T 4 x G 4
  std::thread t2(worker, [] { return case3m<prec_c>(0, 0, {120, 90, 9}, C(2, 1), C(0, 1)); },
                 &cgemm3m_thread_nn, 16);  // one job of 16
  std::thread t3(worker, [] { return case3m<prec_z>(3, 1, {60, 170, 7}, Z(1, -1), Z(2, 2)); },
                 &zgemm3m_thread_ct, 8);   // several column steps
  std::thread t4(worker, [] { return case3m<prec_c>(2, 2, {70, 150, 8}, C(-1, 1), C(1, 0)); },
                 &cgemm3m_thread_rr, 6);   // several column steps
  t1.join(), t2.join(), t3.join(), t4.join();
  EXPECT_EQ(failures.load(), 0);
}

// ------------------------------------------------------------ packing room

// For every target's blocking (over the L2 sizes that shape3m it), in both
// precisions: the 3M A panel fits the complex GEMM area before pack_b, the
// serial driver's B block fits behind pack_b, and the column parts of a
// threaded step (capped to the room behind pack_b) fit as well and keep
// most of the complex block_n.
TEST(Room3m, PackingAreasFitEveryTable) {
  for (int target = 0; target < filled_target_count; ++target) {
    for (int l2 : {128, 512, 2048, 16384, 300000}) {
      target_table t = *target_instance(target);
      const block_sizes s =
          target_block_sizes(target, l2, t.pack_a_offset, t.pack_align_mask);
      t.cgemm_block_m = s.b[block_c].p, t.cgemm_block_k = s.b[block_c].q;
      t.cgemm_block_n = s.b[block_c].r;
      t.zgemm_block_m = s.b[block_z].p, t.zgemm_block_k = s.b[block_z].q;
      t.zgemm_block_n = s.b[block_z].r;
      t.cgemm3m_block_m = s.b[block_c3m].p, t.cgemm3m_block_k = s.b[block_c3m].q;
      t.cgemm3m_block_n = s.b[block_c3m].r;
      t.zgemm3m_block_m = s.b[block_z3m].p, t.zgemm3m_block_k = s.b[block_z3m].q;
      t.zgemm3m_block_n = s.b[block_z3m].r;
      auto check = [&](auto p3, i64 size) {
        using P3 = decltype(p3);
        const pack_layout l = level3_pack_layout<P3>(t);
        const i64 room = level3_buffer_bytes - l.b_offset;
        const i64 q = t.*P3::block_k, un = t.*P3::unroll_n;
        const i64 a_bytes = round_up(t.*P3::block_m, t.*P3::unroll_m) * q * size;
        EXPECT_LE(l.a_offset + a_bytes, l.b_offset) << target_name(target) << " " << l2;
        EXPECT_LE(q * (t.*P3::block_n) * size, room) << target_name(target) << " " << l2;
        const i64 r = t.*P3::gemm_r;
        const i64 w = part_width_cap<P3>(r, room, q, un);
        EXPECT_LE(half_panels_reals(w, q, un) * size, room) << target_name(target);
        EXPECT_GE(2 * w, r) << target_name(target) << " " << l2;
      };
      check(p3m<prec_c>{}, 4);
      check(p3m<prec_z>{}, 8);
    }
  }
}

}  // namespace
