// The TRSM or TRMM triangle packed once for all the slices of a call
// (tri_share): the drivers on a share give the bits they give packing every
// piece themselves, whatever slices run in whatever order, also when a
// piece's packer never finishes (the pieces are packed again where they are
// needed) and when the share belongs to another call, variant or family (it
// is ignored); and the threaded entry, which cuts B into more chunks than
// threads on one share, gives the partitioners' bits and the exact result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "driver/level3/trsm_loop.h"
#include "interface/trsm_entry.h"
#include "l1_entry_support.h"
#include "l3_tri_support.h"
#include "runtime/setparam.h"
#include "support/table_runs.h"

extern "C" void dtrsm_(const char*, const char*, const char*, const char*, const int*,
                       const int*, const double*, const double*, const int*, double*,
                       const int*);
extern "C" void dtrmm_(const char*, const char*, const char*, const char*, const int*,
                       const int*, const double*, const double*, const int*, double*,
                       const int*);

using namespace l3test;

namespace {

// Memory for a share, 64-byte aligned.
struct share_memory {
  explicit share_memory(i64 bytes)
      : bytes(bytes), p(std::aligned_alloc(64, std::size_t((bytes + 63) / 64 * 64))) {}
  ~share_memory() { std::free(p); }
  i64 bytes;
  void* p;
};

template <class E> std::vector<E> random_values(i64 count, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<E> v(static_cast<std::size_t>(count));
  for (E& x : v) {
    if constexpr (naive::is_complex_v<E>)
      x = E(u(g), u(g));
    else
      x = E(u(g));
  }
  return v;
}

// A well-conditioned triangle of order k on random data (both triangles
// filled; the drivers read only theirs).
template <class E> std::vector<E> random_triangle(i64 k, i64 lda, unsigned seed) {
  std::vector<E> a = random_values<E>(lda * k, seed);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) a[std::size_t(i + j * lda)] *= 1.0 / double(k);
  for (i64 i = 0; i < k; ++i) a[std::size_t(i + i * lda)] += E(2);
  return a;
}

enum class share_use {
  none,       // every piece packed by the driver itself
  fresh,      // a share of this call
  stuck,      // every piece claimed by a packer that never finishes
  foreign,    // a share made for another matrix
  rebound,    // a share another variant of the same side and triangle used first
  family,     // a share laid out for the other family
};

struct tri_case {
  tri_variant_code v;
  i64 m, n;
};

// A copy of the HASWELL table with the double block sizes its set-up gives
// (for a 1280 KiB second-level cache). The tests run on it after the
// selected table, where HASWELL's code runs here; elsewhere the selected
// table's run is the test.
target_table haswell_table() {
  target_table h = kolvane_HASWELL;
  const block_sizes s =
      target_block_sizes(target_HASWELL, 1280, h.pack_a_offset, h.pack_align_mask, nullptr);
  h.dgemm_block_m = s.b[block_d].p;
  h.dgemm_block_k = s.b[block_d].q;
  h.dgemm_block_n = s.b[block_d].r;
  return h;
}

bool op_upper(const tri_variant_code& v) { return ((v.trans & 1) == 0) == (v.uplo == 0); }

// B after the driver of c.v ran on it in slices of `cut` columns (side L)
// or rows (side R), last slice first, with the share as `use` says.
template <class Pr>
std::vector<elem<Pr>> solve_in_slices(const tri_case& c, share_use use, i64 cut) {
  using E = elem<Pr>;
  const target_table* t = current_table();
  const bool left = c.v.side == side_l;
  const i64 k = left ? c.m : c.n, lda = k + 3, ldb = c.m + 1;
  const std::vector<E> a = random_triangle<E>(k, lda, 7);
  const std::vector<E> other = random_triangle<E>(k, lda, 8);
  std::vector<E> b = random_values<E>(ldb * c.n, 9);
  const E alpha = scalar<Pr>(0.75, Pr::is_complex ? 0.25 : 0);
  driver_args args{};
  args.a = const_cast<E*>(a.data());
  args.b = b.data();
  args.beta = const_cast<E*>(&alpha);
  args.m = c.m, args.n = c.n, args.lda = lda, args.ldb = ldb;
  const bool upper = op_upper(c.v);
  const int family = use == share_use::family ? 1 - c.v.family : c.v.family;
  const i64 bytes = level3::tri_share_bytes<Pr>(t, left, upper, k, family);
  share_memory mem(bytes);
  level3::tri_share share;
  const void* owner = use == share_use::foreign ? other.data() : a.data();
  EXPECT_TRUE(
      level3::tri_share_init<Pr>(share, t, left, upper, k, owner, lda, mem.p, bytes, family));
  if (use == share_use::stuck)
    for (i64 i = 0; i < share.pieces * level3::tri_share_groups; ++i) share.state[i].store(1);
  if (use == share_use::rebound) {
    // The variant with the other transposition and stored triangle has the
    // same side and op(A) triangle: it binds the share on a copy of B.
    tri_variant_code w = c.v;
    w.trans ^= 1;
    w.uplo ^= 1;
    std::vector<E> scratch = b;
    driver_args first = args;
    first.b = scratch.data();
    first.shared_job = &share;
    run_driver<Pr>(tri_table<Pr>(c.v.family)[w.index()], &first);
  }
  if (use != share_use::none) args.shared_job = &share;
  const i64 extent = left ? c.n : c.m;
  for (i64 from = (extent - 1) / cut * cut; from >= 0; from -= cut) {
    index_range r{from, std::min(extent, from + cut)};
    run_driver<Pr>(tri_table<Pr>(c.v.family)[c.v.index()], &args, left ? nullptr : &r,
                   left ? &r : nullptr);
  }
  return b;
}

// Every TRSM and TRMM variant of the precision on shapes over several depth
// blocks and row pieces of the table, with odd edges.
template <class Pr> void share_keeps_bits(i64 order, i64 width, i64 cut) {
  for_all_variants<Pr>([&](const tri_variant_code& v) {
    const bool left = v.side == side_l;
    const tri_case c{v, left ? order : width, left ? width : order};
    const auto want = solve_in_slices<Pr>(c, share_use::none, cut);
    for (share_use use : {share_use::fresh, share_use::stuck, share_use::foreign,
                          share_use::rebound, share_use::family})
      EXPECT_TRUE(solve_in_slices<Pr>(c, use, cut) == want)
          << Pr::letter << " " << describe(v, {c.m, c.n}) << " share use " << int(use);
  });
}

TEST(L3TrsmShare, DriversOnAShareKeepTheBits) {
  current_table();
  const i64 q = kolvane->*prec_d::gemm_q;
  share_keeps_bits<prec_d>(2 * q + 45, 61, 24);
  if (!table_runs::rows_run_here(target_HASWELL)) return;  // checked on the selected table
  target_table haswell = haswell_table();
  ref3::scoped_table use(&haswell);
  share_keeps_bits<prec_d>(2 * haswell.*prec_d::gemm_q + 45, 61, 24);
}

TEST(L3TrsmShare, ComplexDriversOnAShareKeepTheBits) {
  current_table();
  share_keeps_bits<prec_z>(2 * kolvane->*prec_z::gemm_q + 17, 29, 8);
}

// Too little memory, or none, leaves the share unset, and a record that
// points at an unset share solves as without one.
TEST(L3TrsmShare, TooLittleMemoryLeavesTheShareUnset) {
  const target_table* t = current_table();
  const i64 k = 300, lda = k;
  const i64 bytes = level3::tri_share_bytes<prec_d>(t, true, false, k);
  EXPECT_GE(bytes, k * k / 2 * i64(sizeof(double)));
  share_memory mem(bytes);
  level3::tri_share share;
  std::vector<double> a = random_triangle<double>(k, lda, 3);
  EXPECT_FALSE(level3::tri_share_init<prec_d>(share, t, true, false, k, a.data(), lda, mem.p,
                                              bytes - 1));
  EXPECT_FALSE(level3::tri_share_init<prec_d>(share, t, true, false, k, a.data(), lda,
                                              nullptr, bytes));
  std::vector<double> b = random_values<double>(k * 40, 4), want = b;
  driver_args args{};
  args.a = a.data();
  args.m = k, args.n = 40, args.lda = lda, args.ldb = k;
  const tri_variant_code v{0, 0, 0, 1, 1};  // L, N, lower, non-unit
  args.b = want.data();
  run_driver<prec_d>(tri_table<prec_d>(0)[v.index()], &args);
  args.b = b.data();
  args.shared_job = &share;
  run_driver<prec_d>(tri_table<prec_d>(0)[v.index()], &args);
  EXPECT_TRUE(b == want);
}

// The threaded entry on every variant, thread counts that give parts of
// several chunks (wider parts than a column block too), against the column
// and row partitioners' bits on random data, and exact on integer data
// (where the naive reference is quick).
template <class Pr> void entry_matches_partitioners() {
  using E = elem<Pr>;
  const target_table* t = current_table();
  const i64 r = t->*Pr::gemm_r;
  struct shape {
    int threads;
    i64 m, n;
  };
  const shape shapes[] = {{2, 203, 1000}, {7, 190, 1001}, {15, 97, 2003},
                          {3, 1100, 150}, {2, 1201, 61}, {2, 40, 2 * r + 77}};
  for (const shape& s : shapes) {
    l1test::scoped_threads threads(s.threads);
    for_all_variants<Pr>([&](const tri_variant_code& v) {
      const bool left = v.side == side_l;
      if (!left && s.n > 3000) return;
      const i64 k = left ? s.m : s.n, lda = k + 1, ldb = s.m + 2;
      const std::vector<E> a = random_triangle<E>(k, lda, 5);
      const std::vector<E> b0 = random_values<E>(ldb * s.n, 6);
      const E alpha = scalar<Pr>(-0.5);
      std::vector<E> want = b0, got = b0;
      driver_args args{};
      args.a = const_cast<E*>(a.data());
      args.b = want.data();
      args.beta = const_cast<E*>(&alpha);
      args.m = s.m, args.n = s.n, args.lda = lda, args.ldb = ldb;
      args.num_threads = s.threads;
      const int mode = Pr::mode | (v.trans << mode_trans_a_shift) | (v.side << mode_right_shift);
      {
        level3_workspace<Pr> work(t, "test");
        (left ? gemm_thread_n : gemm_thread_m)(mode, &args, nullptr, nullptr,
                                               tri_table<Pr>(v.family)[v.index()],
                                               work.pack_a(), work.pack_b(), s.threads);
      }
      auto* entry = v.family == 0 ? &dtrsm_ : &dtrmm_;
      const char sd = v.side_letter(), ul = v.uplo_letter(), tr = v.trans_letter(),
                 dg = v.diag_letter();
      const int m = int(s.m), n = int(s.n), ilda = int(lda), ildb = int(ldb);
      entry(&sd, &ul, &tr, &dg, &m, &n, &alpha, a.data(), &ilda, got.data(), &ildb);
      EXPECT_TRUE(got == want) << describe(v, {s.m, s.n}) << " threads " << s.threads;
      if (s.m * s.n * k > 50000000) return;  // the naive reference's time
      EXPECT_TRUE(check_tri_call<Pr>(v, {s.m, s.n}, 0, left ? s.n : s.m, 2, false, 3,
                                     [&](const E* ia, i64 la, E* ib, i64 lb, const E* al) {
                                       const int il = int(la), ilb = int(lb);
                                       entry(&sd, &ul, &tr, &dg, &m, &n, al, ia, &il, ib,
                                             &ilb);
                                     }))
          << describe(v, {s.m, s.n}) << " threads " << s.threads << " (exact)";
    });
  }
}

TEST(L3TrsmShare, ThreadedEntryGivesThePartitionersBits) {
  current_table();
  entry_matches_partitioners<prec_d>();
  if (!table_runs::rows_run_here(target_HASWELL)) return;  // checked on the selected table
  target_table haswell = haswell_table();
  ref3::scoped_table use(&haswell);
  entry_matches_partitioners<prec_d>();
}

}  // namespace
