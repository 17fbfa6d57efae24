// The 3M drivers, serial and threaded, against the naive reference on
// integer data (the 3M method is exact there, whatever the blocking), on a
// table of reference 3M kernels with small blocks so that every block edge
// is reached: all sixteen letter pairs of GEMM3M and the eight SYMM3M/HEMM3M
// members in both precisions, the scalar special cases, ranges, the
// threaded slices (also through a threads callback), overlapping calls from
// several application threads and the packing room of every target's
// blocking.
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
class Threaded3m : public ThreadedL3 {
 protected:
  target_table table = table3m();
  ref3::scoped_table use{&table};
};

// Shapes for N = 16, W = 2: row slices (taller than wide), column slices,
// and C too small for every thread (the serial driver, or fewer parts).
const shape3m thread_shapes[] = {{100, 70, 13}, {40, 90, 11}, {45, 37, 6}, {20, 50, 7}};

template <class Pr> void threaded_gemm3m() {
  using E = elem<Pr>;
  for (i64 threads : {16, 5, 2})
    for (int idx = 0; idx < 16; ++idx)
      for (const shape3m& s : thread_shapes) {
        case3m<Pr> x(idx & 3, idx >> 2, s, E(2, -1), E(-1, 3));
        EXPECT_TRUE(x.run(drivers3m<Pr>::gemm[1][idx], threads))
            << Pr::letter << "gemm3m_thread index " << idx << " threads " << threads
            << " m " << s.m << " n " << s.n;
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

// Wide C in column slices on four threads, some narrower than the rest;
// every element scaled once.
TEST_F(Threaded3m, ColumnStepsAndRanges) {
  using E = elem<prec_c>;
  for (i64 n : {283, 180, 41}) {
    case3m<prec_c> x(1, 3, {30, n, 12}, E(1, -2), E(2, 0));
    EXPECT_TRUE(x.run(&cgemm3m_thread_tc, 4)) << "n " << n;
  }
  // Ranges inside a larger C, the slices cut from the ranges.
  case3m<prec_z> z(0, 0, {90, 120, 9}, elem<prec_z>(1, 1), elem<prec_z>(3, 0));
  index_range rm{7, 47}, rn{10, 111};
  EXPECT_TRUE(z.run(&zgemm3m_thread_nn, 16, &rm, &rn));
  // Beta only (k = 0, zero alpha), the threads scaling their own rows.
  case3m<prec_z> k0(0, 0, {64, 64, 0}, elem<prec_z>(1, 1), elem<prec_z>(3, -2));
  EXPECT_TRUE(k0.run(&zgemm3m_thread_nn, 16));
  case3m<prec_z> a0(0, 0, {64, 64, 5}, elem<prec_z>(0, 0), elem<prec_z>(3, -2));
  EXPECT_TRUE(a0.run(&zgemm3m_thread_nn, 16));
}

// Application threads running threaded 3M products at once, row and
// column slices of the same and of other variants, finish (the fixture's
// watchdog ends a hang) with exact results.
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
                 &cgemm3m_thread_nn, 16);  // column slices
  std::thread t2(worker, [] { return case3m<prec_c>(0, 0, {120, 90, 9}, C(2, 1), C(0, 1)); },
                 &cgemm3m_thread_nn, 16);  // row slices
  std::thread t3(worker, [] { return case3m<prec_z>(3, 1, {60, 170, 7}, Z(1, -1), Z(2, 2)); },
                 &zgemm3m_thread_ct, 8);
  std::thread t4(worker, [] { return case3m<prec_c>(2, 2, {70, 150, 8}, C(-1, 1), C(1, 0)); },
                 &cgemm3m_thread_rr, 6);
  t1.join(), t2.join(), t3.join(), t4.join();
  EXPECT_EQ(failures.load(), 0);
}

// An application's threads callback runs the slices, also one after
// another, and the products stay exact; no worker is claimed for them.
std::atomic<int> dispatched{0};
void one_by_one(int, tesmira_dispatch_fn dispatch, int n, int size, void* entries, int) {
  for (int i = 0; i < n; ++i) {
    dispatched.fetch_add(1);
    dispatch(i, static_cast<char*>(entries) + i * size);
  }
}

TEST_F(Threaded3m, SlicesGoThroughTheThreadsCallback) {
  using C = elem<prec_c>;
  using Z = elem<prec_z>;
  dispatched = 0;
  tesmira_set_threads_callback_function(&one_by_one);
  case3m<prec_c> wide(0, 2, {40, 300, 9}, C(1, 2), C(1, -1));
  case3m<prec_z> tall(3, 1, {260, 50, 7}, Z(1, -1), Z(2, 2));
  const bool right_wide = wide.run(&cgemm3m_thread_nr, 16);
  const bool right_tall = tall.run(&zgemm3m_thread_ct, 5);
  tesmira_set_threads_callback_function(nullptr);
  EXPECT_TRUE(right_wide);
  EXPECT_TRUE(right_tall);
  EXPECT_GE(dispatched.load(), 2 * 4) << "the slices did not go through the callback";
}

// ------------------------------------------------------------ packing room

// For every target's blocking (over the L2 sizes that shape3m it), in both
// precisions: the 3M A panel fits the complex GEMM area before pack_b, the
// serial driver's B block fits behind pack_b (a threaded slice runs the
// serial driver in the areas its thread's buffer gives the complex GEMM).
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
        const i64 q = t.*P3::block_k;
        const i64 a_bytes = round_up(t.*P3::block_m, t.*P3::unroll_m) * q * size;
        EXPECT_LE(l.a_offset + a_bytes, l.b_offset) << target_name(target) << " " << l2;
        EXPECT_LE(q * (t.*P3::block_n) * size, room) << target_name(target) << " " << l2;
      };
      check(p3m<prec_c>{}, 4);
      check(p3m<prec_z>{}, 8);
    }
  }
}

}  // namespace
