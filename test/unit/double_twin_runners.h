// The runners of the double twin tests: for each slot family, the same
// input through two tables' slots, compared bit for bit (results, writes,
// untouched memory). The runner calls z's slot with `kolvane` at *tz and
// h's with it at *th, so kernels that call other slots reach their own
// table's kernels. Included by the test sources that compare tables.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/counts.h"
#include "runtime/target_table.h"
#include "runtime/thread_server.h"
#include "support/table_runs.h"
#include "unit/kernel_vectors.h"

using namespace dl;
using tesmira::target_table;

namespace {

// The two tables compared: the runners below call z's slot with `kolvane`
// at z and h's with it at h.
const target_table* tz = &kolvane_ZEN;
// Both pointers are reseated by DOUBLE_TWIN before it calls a runner, so these initial values only
// hold until the first twin. The runners that wrap their calls in on() read them at call time.
const target_table* th = &kolvane_HASWELL;

// Points `kolvane` at a table for one call.
template <class Call>
auto on(const target_table& t, Call call) {
  // The result is held in r so that the old table is back in place before on() returns. The call
  // must therefore return a value, since r cannot be void. The cast is needed because `kolvane`
  // points to a non-const table while the runners hold theirs as const.
  target_table* saved = kolvane;
  kolvane = const_cast<target_table*>(&t);
  auto r = call();
  kolvane = saved;
  return r;
}

// Each call advances the caller's generator, so adding, dropping or reordering a draw changes the
// data of all later cases in that runner. A negative n gives an empty vector.
std::vector<double> randoms(i64 n, rng& r) {
  std::vector<double> v(std::max<i64>(n, 0));
  for (double& x : v) x = r.value();
  return v;
}

::testing::AssertionResult same_all(const std::vector<double>& a,
                                    const std::vector<double>& b) {
  // same_vec takes one length for both sides, so unequal sizes must be turned away before it reads
  // the data.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  return same_vec(a.data(), b.data(), i64(a.size()));
}

// Two vectors of the same logical contents, one per table, with canaries.
struct vec_pair {
  // One copy for each table's kernel to write. A kernel that writes a vector needs its own copy,
  // or the second call would start from the first one's output.
  strided z, h;
  vec_pair(i64 n, i64 inc, rng& r, int offset = 1) : z(n, inc, offset), h(n, inc, offset) {
    // One draw fills both sides, so z and h start equal and an element that neither kernel writes
    // still compares equal afterwards.
    for (i64 i = 0; i < n; ++i) z[i] = h[i] = r.value();
  }
  ::testing::AssertionResult agree() {
    // The canaries of both sides are checked before the values, so a stray write is reported as
    // such even when the logical contents match.
    if (!z.canaries_intact() || !h.canaries_intact())
      return ::testing::AssertionFailure() << "a canary was overwritten";
    return same_all(z.values(), h.values());
  }
};

// Each pair is (x's increment, y's increment): both contiguous, both strided, then a negative one
// on either side.
const i64 kIncPairs[][2] = {{1, 1}, {2, 3}, {-1, 2}, {3, -2}};
// Length 0 checks the empty call. Several lengths leave a remainder for unrolled loops: 37 is 2 *
// 16 + 5, and 20011 is 1250 * 16 + 11.
const i64 kLengths[] = {0, 1, 7, 16, 37, 300, 20011};

// ---- Level 1 -----------------------------------------------------------------

void twin(const char* name, tesmira::tf_reduce<double>* z, tesmira::tf_reduce<double>* h) {
  // Each runner makes its own generator from a fixed seed, so its data does not depend on which
  // twins ran before it and a failure can be repeated.
  rng r(1);
  for (i64 n : kLengths)
    for (i64 inc : {1, 2, -1}) {
      strided x(n, inc, 1);
      fill_random(x, r);
      // The floating results go through same() because EXPECT_EQ would fail on two NaNs, which
      // never compare equal. Both calls read the one x, which a reduction leaves alone.
      EXPECT_TRUE(same(z(n, x.ptr(), inc), h(n, x.ptr(), inc))) << name << " n " << n << " inc " << inc;
    }
}

// The results here are indices, so plain EXPECT_EQ is enough, unlike in the floating reductions.
void twin(const char* name, tesmira::tf_ireduce<double>* z, tesmira::tf_ireduce<double>* h) {
  rng r(2);
  for (i64 n : kLengths)
    for (i64 inc : {1, 2, -1}) {
      strided x(n, inc, 1);
      fill_random(x, r);
      // For n = 7 this copies x[2] into x[3]. Below n = 4 the two indices coincide (both are 1 for
      // n = 3), and for n = 0 the write would fall outside the vector, hence the guard. The tie
      // can only affect the answer when the copied value is the one searched for.
      if (n > 3) x[n / 2] = x[n / 3];  // a tie
      EXPECT_EQ(z(n, x.ptr(), inc), h(n, x.ptr(), inc)) << name << " n " << n << " inc " << inc;
    }
}

void twin(const char* name, tesmira::tf_copy<double>* z, tesmira::tf_copy<double>* h) {
  rng r(3);
  for (i64 n : kLengths)
    for (auto& inc : kIncPairs) {
      strided x(n, inc[0], 1);
      fill_random(x, r);
      // y starts with random contents that are the same for both tables, so an element that only
      // one copy writes shows up as a difference.
      vec_pair y(n, inc[1], r);
      EXPECT_EQ(z(n, x.ptr(), inc[0], y.z.ptr(), inc[1]), h(n, x.ptr(), inc[0], y.h.ptr(), inc[1]));
      EXPECT_TRUE(y.agree()) << name << " n " << n;
    }
}

void twin(const char* name, tesmira::tf_dot<double>* z, tesmira::tf_dot<double>* h) {
  rng r(4);
  for (i64 n : kLengths)
    for (auto& inc : kIncPairs) {
      // Neither vector is written, so both tables read the same pair. The offsets 1 and 2 differ
      // so that x and y do not start at the same place in their storage.
      strided x(n, inc[0], 1), y(n, inc[1], 2);
      fill_random(x, r);
      fill_random(y, r);
      EXPECT_TRUE(same(z(n, x.ptr(), inc[0], y.ptr(), inc[1]), h(n, x.ptr(), inc[0], y.ptr(), inc[1])))
          << name << " n " << n;
    }
}

void twin(const char* name, tesmira::tf_dsdot<float>* z, tesmira::tf_dsdot<float>* h) {
  rng r(5);
  for (i64 n : kLengths)
    for (auto& inc : kIncPairs) {
      // These are plain vectors passed from their first element, so only positive increments fit,
      // which leaves {1, 1} and {2, 3}. With n = 7 and increment 3 the last element read is at 18,
      // inside the 22 allocated. The extra element keeps the vector non-empty for n = 0.
      if (inc[0] < 0 || inc[1] < 0) continue;
      std::vector<float> x(n * inc[0] + 1), y(n * inc[1] + 1);
      for (float& v : x) v = float(r.value());
      for (float& v : y) v = float(r.value());
      EXPECT_TRUE(same(z(n, x.data(), inc[0], y.data(), inc[1]), h(n, x.data(), inc[0], y.data(), inc[1])))
          << name << " n " << n;
    }
}

void twin(const char* name, tesmira::tf_rot<double>* z, tesmira::tf_rot<double>* h) {
  rng r(6);
  for (i64 n : {0, 1, 9, 40, 100003})
    for (auto& inc : kIncPairs) {
      // A rotation writes both vectors, so each needs a copy per table and both are checked below.
      vec_pair x(n, inc[0], r), y(n, inc[1], r);
      // c and s are two independent draws, so c * c + s * s need not be 1. The comparison only
      // needs both tables to receive the same factors.
      const double c = r.value(), s = r.value();
      EXPECT_EQ(z(n, x.z.ptr(), inc[0], y.z.ptr(), inc[1], c, s),
                h(n, x.h.ptr(), inc[0], y.h.ptr(), inc[1], c, s));
      EXPECT_TRUE(x.agree()) << name << " n " << n;
      EXPECT_TRUE(y.agree()) << name << " n " << n;
    }
}

// axpy, scal (x alone, honouring the flag) and swap.
void twin(const char* name, tesmira::tf_l1<double>* z, tesmira::tf_l1<double>* h) {
  rng r(7);
  for (i64 n : kLengths)
    for (auto& inc : kIncPairs)
      for (double alpha : {0.0, -0.0, 1.0, 1.75, kNaN})
        for (i64 flag : {0, 1}) {
          // One signature serves slots that write x, y or both, so both vectors are paired and
          // checked whichever slot is under test. An operand that should stay unread or unwritten
          // is thereby checked too.
          vec_pair x(n, inc[0], r), y(n, inc[1], r);
          // An infinity separates two ways of handling alpha = 0: multiplying gives a NaN, while
          // storing zeros gives 0. The guard keeps index 1 inside the vector.
          if (n > 2) x.z[1] = x.h[1] = kInf;
          EXPECT_EQ(z(n, 0, 0, alpha, x.z.ptr(), inc[0], y.z.ptr(), inc[1], nullptr, flag, nullptr),
                    h(n, 0, 0, alpha, x.h.ptr(), inc[0], y.h.ptr(), inc[1], nullptr, flag, nullptr));
          EXPECT_TRUE(x.agree()) << name << " n " << n << " alpha " << alpha;
          EXPECT_TRUE(y.agree()) << name << " n " << n << " alpha " << alpha;
        }
}

void twin(const char* name, tesmira::tf_axpby<double>* z, tesmira::tf_axpby<double>* h) {
  rng r(8);
  for (i64 n : kLengths)
    for (auto& inc : kIncPairs)
      for (double alpha : {0.0, 1.5})
        for (double beta : {0.0, -2.0, 1.0}) {
          // x is only read, so one copy serves both tables, while y is paired. The zero and one
          // factors in the loops reach any shortcut a kernel takes for them.
          strided x(n, inc[0], 1);
          fill_random(x, r);
          vec_pair y(n, inc[1], r);
          EXPECT_EQ(z(n, alpha, x.ptr(), inc[0], beta, y.z.ptr(), inc[1]),
                    h(n, alpha, x.ptr(), inc[0], beta, y.h.ptr(), inc[1]));
          EXPECT_TRUE(y.agree()) << name << " n " << n;
        }
}

// ---- Level 2 -----------------------------------------------------------------

const i64 kMatShapes[][2] = {{0, 3}, {3, 0}, {1, 1}, {5, 7}, {33, 17}, {2100, 9}, {6, 2101}};

void gemv_twin(const char* name, tesmira::tf_gemv<double>* z, tesmira::tf_gemv<double>* h) {
  rng r(9);
  for (auto& s : kMatShapes)
    for (auto& inc : kIncPairs) {
      // The leading dimension stays positive even for m = 0, and the three rows of padding below
      // each column make it differ from m.
      const i64 m = s[0], n = s[1], lda = m + 3;
      const std::vector<double> a = randoms(lda * n, r);
      // The same runner serves the plain and the transposed slots, where x and y trade lengths m
      // and n. Both get the larger one: for 5 x 7 each has 7 elements, and the ones a kernel does
      // not need must come back unchanged.
      const i64 len = std::max(m, n);
      strided x(len, inc[0], 1);
      fill_random(x, r);
      vec_pair y(len, inc[1], r);
      // Each table gets its own work buffer of 4160 doubles, both zeroed so that they start alike.
      // Their contents afterwards are scratch and are not compared.
      std::vector<double> bz(2 * 2048 + 64, 0.0), bh = bz;
      EXPECT_EQ(z(m, n, 0, 0.625, a.data(), lda, x.ptr(), inc[0], y.z.ptr(), inc[1], bz.data()),
                h(m, n, 0, 0.625, a.data(), lda, x.ptr(), inc[0], y.h.ptr(), inc[1], bh.data()));
      EXPECT_TRUE(y.agree()) << name << " " << m << "x" << n << " incs " << inc[0] << "," << inc[1];
    }
}

void ger_twin(const char* name, tesmira::tf_ger<double>* z, tesmira::tf_ger<double>* h) {
  rng r(10);
  for (auto& s : kMatShapes)
    for (auto& inc : kIncPairs) {
      const i64 m = s[0], n = s[1], lda = m + 2;
      // Here the lengths are fixed by the shape, m for x and n for y, since no transposed form
      // shares this runner.
      strided x(m, inc[0], 1), y(n, inc[1], 2);
      fill_random(x, r);
      fill_random(y, r);
      // The matrix is the output, so each table updates its own copy. All of it is compared
      // afterwards, including the two padding rows under each column, which an update must leave
      // alone.
      std::vector<double> az = randoms(lda * n, r), ah = az;
      std::vector<double> bz(m + 64), bh(m + 64);
      // The call runs under on() so that a slot that reaches other kernels through `kolvane` finds
      // those of its own table. Without it both sides could end up in the same kernels and the
      // comparison would prove little.
      EXPECT_EQ(on(*tz, [&] {
                  return z(m, n, 0, -1.25, x.ptr(), inc[0], y.ptr(), inc[1], az.data(), lda, bz.data());
                }),
                on(*th, [&] {
                  return h(m, n, 0, -1.25, x.ptr(), inc[0], y.ptr(), inc[1], ah.data(), lda, bh.data());
                }));
      EXPECT_TRUE(same_all(az, ah)) << name << " " << m << "x" << n;
    }
}

// The gemv and ger families share one argument list.
void twin(const char* name, tesmira::tf_gemv<double>* z, tesmira::tf_gemv<double>* h) {
  // Overloading cannot tell the two families apart because their function types are the same, so
  // the slot's name decides. DOUBLE_TWIN passes the slot's spelling as the name, so a new slot of
  // the ger kind must have "ger" in it.
  if (std::strstr(name, "ger"))
    ger_twin(name, z, h);
  else
    gemv_twin(name, z, h);
}

void twin(const char* name, tesmira::tf_symv<double>* z, tesmira::tf_symv<double>* h) {
  rng r(11);
  for (i64 m : {0, 1, 6, 13, 64, 130})
    for (i64 offset : {m, m / 2, i64(1)})
      for (auto& inc : kIncPairs) {
        // The offset may not exceed the order. For m = 0 the candidates are 0, 0 and 1, and the
        // last is dropped.
        if (offset > m) continue;
        const i64 lda = m + 1;
        const std::vector<double> a = randoms(lda * m, r);
        strided x(m, inc[0], 1);
        fill_random(x, r);
        vec_pair y(m, inc[1], r);
        // The work buffer is null for both tables, so this runner suits only slots that do not
        // touch it.
        EXPECT_EQ(z(m, offset, 1.5, a.data(), lda, x.ptr(), inc[0], y.z.ptr(), inc[1], nullptr),
                  h(m, offset, 1.5, a.data(), lda, x.ptr(), inc[0], y.h.ptr(), inc[1], nullptr));
        EXPECT_TRUE(y.agree()) << name << " m " << m << " offset " << offset;
      }
}

// ---- GEMM ----------------------------------------------------------------------

const i64 kBlockShapes[][3] = {{4, 8, 16}, {13, 27, 9}, {3, 5, 1}, {0, 8, 4}, {4, 0, 4},
                               {12, 24, 0}, {37, 50, 256}, {1, 1, 3}};

// The panels are plain random numbers, not packed from a matrix: both kernels read the same
// panels, so no packing routine has to be right for this test to work.
void twin(const char* name, tesmira::tf_gemm_kernel<double>* z,
          tesmira::tf_gemm_kernel<double>* h) {
  rng r(12);
  for (auto& s : kBlockShapes)
    for (double alpha : {1.0, -0.75}) {
      const i64 m = s[0], n = s[1], k = s[2], ldc = m + 5;
      const std::vector<double> pa = randoms(m * k, r), pb = randoms(n * k, r);
      // The extra element keeps c non-empty when n is 0, and together with the five padding rows
      // it must come back unchanged.
      std::vector<double> cz = randoms(ldc * n + 1, r), ch = cz;
      EXPECT_EQ(z(m, n, k, alpha, pa.data(), pb.data(), cz.data(), ldc),
                h(m, n, k, alpha, pa.data(), pb.data(), ch.data(), ldc));
      EXPECT_TRUE(same_all(cz, ch)) << name << " " << m << "x" << n << "x" << k;
    }
}

// Packing copies and neg_tcopy: the whole buffer, canaries included.
void twin(const char* name, tesmira::tf_gcopy<double>* z, tesmira::tf_gcopy<double>* h) {
  rng r(13);
  for (auto& s : kBlockShapes) {
    // Adding m % 3 varies the widths away from round numbers: {4, 8, 16} gives width 9 and {4, 0,
    // 4} gives width 1, while {12, 24, 0} keeps an empty depth.
    const i64 k = s[2], width = s[1] + s[0] % 3, lda = std::max(k, width) + 2;
    // The source is square in the larger extent, so a copy may read it as k x width or as width x
    // k and stay inside.
    const std::vector<double> a = randoms(lda * std::max(k, width) + 1, r);
    std::vector<double> bz(k * width + 16, kCanary), bh = bz;
    EXPECT_EQ(z(k, width, a.data(), lda, bz.data()), h(k, width, a.data(), lda, bh.data()));
    EXPECT_TRUE(same_all(bz, bh)) << name << " k " << k << " width " << width;
  }
}

void twin(const char* name, tesmira::tf_beta<double>* z, tesmira::tf_beta<double>* h) {
  rng r(23);
  for (auto& s : kBlockShapes)
    for (double beta : {0.0, -0.0, 1.0, -2.5, kNaN}) {
      const i64 m = s[0], n = s[1], ldc = m + 3;
      std::vector<double> cz = randoms(ldc * n + 1, r);
      // The special values show whether a kernel multiplies or stores zeros for beta = 0. They
      // must go in before ch is copied from cz, or the tables would start from different data. The
      // size check is for n = 0, where c has a single element.
      if (cz.size() > 2) cz[1] = kInf, cz[2] = kNaN;
      std::vector<double> ch = cz;
      EXPECT_EQ(z(m, n, 0, beta, nullptr, 0, nullptr, 0, cz.data(), ldc),
                h(m, n, 0, beta, nullptr, 0, nullptr, 0, ch.data(), ldc));
      EXPECT_TRUE(same_all(cz, ch)) << name << " " << m << "x" << n << " beta " << beta;
    }
}

// This slot only answers whether the small-matrix path should be taken, so no matrices are needed.
// The sizes run from 1 to 1000 so that a differing cutoff between the two tables can show.
void twin(const char* name, tesmira::tf_permit<double>* z, tesmira::tf_permit<double>* h) {
  for (int ta : {0, 1})
    for (i64 size : {1, 8, 64, 1000})
      EXPECT_EQ(z(ta, 1 - ta, size, size, size, 1.0, 0.0), h(ta, 1 - ta, size, size, size, 1.0, 0.0))
          << name;
}

void twin(const char* name, tesmira::tf_small<double>* z, tesmira::tf_small<double>* h) {
  rng r(14);
  for (auto& s : kBlockShapes) {
    // One leading dimension above all three extents lets a and b be read in plain or transposed
    // form. For {37, 50, 256} it is 257, and each operand is a full 257 x 257 square.
    const i64 m = s[0], n = s[1], k = s[2], ld = std::max({m, n, k}) + 1;
    const std::vector<double> a = randoms(ld * ld, r), b = randoms(ld * ld, r);
    std::vector<double> cz = randoms(ld * n + 1, r), ch = cz;
    EXPECT_EQ(z(m, n, k, a.data(), ld, 1.5, b.data(), ld, -0.5, cz.data(), ld),
              h(m, n, k, a.data(), ld, 1.5, b.data(), ld, -0.5, ch.data(), ld));
    EXPECT_TRUE(same_all(cz, ch)) << name << " " << m << "x" << n << "x" << k;
  }
}

void twin(const char* name, tesmira::tf_small_b0<double>* z, tesmira::tf_small_b0<double>* h) {
  rng r(15);
  for (auto& s : kBlockShapes) {
    const i64 m = s[0], n = s[1], k = s[2], ld = std::max({m, n, k}) + 1;
    const std::vector<double> a = randoms(ld * ld, r), b = randoms(ld * ld, r);
    // This form takes no beta, so c starts as canaries instead of random values: an element that
    // only one kernel fills stands out, and the padding must stay as it was.
    std::vector<double> cz(ld * n + 1, kCanary), ch = cz;
    EXPECT_EQ(z(m, n, k, a.data(), ld, 1.5, b.data(), ld, cz.data(), ld),
              h(m, n, k, a.data(), ld, 1.5, b.data(), ld, ch.data(), ld));
    EXPECT_TRUE(same_all(cz, ch)) << name << " " << m << "x" << n << "x" << k;
  }
}

// ---- triangular ----------------------------------------------------------------

// TRSM and TRMM kernels on packed panels, with the diagonal where the
// drivers put it: left kernels (L) place row i's diagonal at depth
// i + offset, right kernels (R) column j's at depth j - offset. The TRSM
// kernels also write into the panels, so both panels are compared too.
void twin(const char* name, tesmira::tf_tri_kernel<double>* z,
          tesmira::tf_tri_kernel<double>* h) {
  rng r(16);
  // The side and the operation are not arguments of the slot, so they are read from its name. They
  // decide the sign of the offset, the depth and alpha below.
  const bool left = std::strstr(name, "kernel_L") != nullptr;
  const bool trsm = std::strstr(name, "trsm") != nullptr;
  for (auto [m, n] : {std::pair<i64, i64>{13, 19}, {4, 8}, {8, 16}, {1, 3}, {16, 5}})
    for (i64 shift : {0, 8}) {
      // The sign differs so that the shift moves the diagonal deeper on either side. For a right
      // kernel with shift 8 the offset is -8 and column j's diagonal lies at depth j + 8. With n =
      // 19, k is 27 and the last diagonal is at depth 26, just inside the panel.
      const i64 offset = left ? shift : -shift;
      const i64 k = (left ? m : n) + shift;
      const i64 ldc = m + 3;
      // The panel sizes are rounded up to whole panels, rows to a multiple of 4 and columns to a
      // multiple of 8, so that a kernel may read a full last panel: 13 rows become 16 and 19
      // columns become 24.
      std::vector<double> az = randoms(((m + 3) & ~3) * k, r), ah = az;
      std::vector<double> bz = randoms(((n + 7) & ~7) * k, r), bh = bz;
      // The whole panel is rescaled, not just the diagonal, which also keeps the off-diagonal
      // terms small. A value of 2 becomes 1.0 and a value of -2 becomes 0.5.
      if (trsm)  // keep the solves tame: reciprocal diagonals near 1
        for (std::vector<double>* p : {&az, &bz})
          for (double& v : *p) v = 0.75 + v / 8;
      // ah and bh were copied before the rescaling, so they have to be taken again or the two
      // tables would solve different systems.
      ah = az, bh = bz;
      std::vector<double> cz = randoms(ldc * n + 1, r), ch = cz;
      const double alpha = trsm ? -1.0 : 1.0;
      EXPECT_EQ(on(*tz, [&] {
                  return z(m, n, k, alpha, az.data(), bz.data(), cz.data(), ldc, offset);
                }),
                on(*th, [&] {
                  return h(m, n, k, alpha, ah.data(), bh.data(), ch.data(), ldc, offset);
                }));
      const std::string where = std::string(name) + " " + std::to_string(m) + "x" +
                                std::to_string(n) + " offset " + std::to_string(offset);
      EXPECT_TRUE(same_all(cz, ch)) << where;
      EXPECT_TRUE(same_all(az, ah)) << where;
      EXPECT_TRUE(same_all(bz, bh)) << where;
    }
}

void twin(const char* name, tesmira::tf_trsm_copy<double>* z, tesmira::tf_trsm_copy<double>* h) {
  rng r(17);
  for (i64 width : {1, 3, 4, 8, 13, 16})
    for (i64 offset : {0, 4, 8, 16}) {
      // The depth reaches five past offset + width, so the copy also meets rows beyond the
      // triangle: width 13 at offset 8 gives k = 26.
      const i64 k = width + offset + 5, lda = k + 2;
      const std::vector<double> a = randoms(lda * std::max(k, width) + 1, r);
      // A triangular copy may leave some places of its buffer unwritten. The canary fill gives
      // those places a known, equal value, so the whole buffer can be compared.
      std::vector<double> bz(k * width + 16, kCanary), bh = bz;
      EXPECT_EQ(z(k, width, a.data(), lda, offset, bz.data()),
                h(k, width, a.data(), lda, offset, bh.data()));
      EXPECT_TRUE(same_all(bz, bh)) << name << " width " << width << " offset " << offset;
    }
}

// TRMM and SYMM copies of blocks of a 64 x 64 matrix at several positions
// above, across and below the diagonal.
void twin(const char* name, tesmira::tf_pcopy<double>* z, tesmira::tf_pcopy<double>* h) {
  rng r(18);
  const i64 lda = 67;
  // One matrix serves all the cases since the copies only read it. No block leaves its 64 rows and
  // columns, whichever way it is read: the furthest reach is 40 + 20 = 60.
  const std::vector<double> a = randoms(lda * 64, r);
  for (auto [k, width] : {std::pair<i64, i64>{8, 8}, {20, 13}, {5, 16}, {17, 3}, {1, 1}, {0, 4}})
    for (auto [p1, p2] : {std::pair<i64, i64>{0, 0}, {8, 0}, {0, 8}, {30, 27}, {4, 40}, {40, 4}}) {
      std::vector<double> bz(k * width + 16, kCanary), bh = bz;
      EXPECT_EQ(z(k, width, a.data(), lda, p1, p2, bz.data()),
                h(k, width, a.data(), lda, p1, p2, bh.data()));
      EXPECT_TRUE(same_all(bz, bh)) << name << " " << k << "x" << width << " at " << p1 << "," << p2;
    }
}

void twin(const char* name, tesmira::tf_laswp<double>* z, tesmira::tf_laswp<double>* h) {
  rng r(19);
  const i64 rows = 40, lda = 42;
  for (i64 n : {1, 3, 8, 13, 16})
    for (auto [k1, k2] : {std::pair<i64, i64>{1, 20}, {5, 5}, {3, 40}}) {
      std::vector<int> ipiv(rows);
      // Pivots are 1-based and name the row itself or a later one, as a factorization with row
      // exchanges produces them. The last entry draws from below(1), as only row 40 is left for
      // it.
      for (i64 i = 0; i < rows; ++i) ipiv[i] = int(i + 1 + r.below(int(rows - i)));
      std::vector<double> az = randoms(lda * n, r), ah = az;
      // k1 and k2 are inclusive, so {5, 5} moves one row. For rows 3 to 40 and n = 13 the buffer
      // holds 38 * 13 = 494 doubles plus 16 canaries.
      std::vector<double> bz((k2 - k1 + 1) * n + 16, kCanary), bh = bz;
      EXPECT_EQ(z(n, k1, k2, az.data(), lda, ipiv.data(), bz.data()),
                h(n, k1, k2, ah.data(), lda, ipiv.data(), bh.data()));
      EXPECT_TRUE(same_all(az, ah)) << name << " n " << n << " rows " << k1 << ".." << k2;
      EXPECT_TRUE(same_all(bz, bh)) << name << " n " << n << " rows " << k1 << ".." << k2;
    }
}

// ---- matrix copies and add -------------------------------------------------------

const double kAlphas[] = {0.0, 1.0, -2.5, kNaN};

void twin(const char* name, tesmira::tf_omatcopy<double>* z, tesmira::tf_omatcopy<double>* h) {
  rng r(20);
  for (auto [rows, cols] : {std::pair<i64, i64>{1, 1}, {7, 3}, {3, 7}, {16, 16}, {0, 5}, {33, 9}})
    for (double alpha : kAlphas) {
      // The bound covers both shapes because a transposing slot writes cols x rows: 7 x 3 comes
      // out as 3 x 7, and a leading dimension of 9 holds either.
      const i64 ld = std::max(rows, cols) + 2;
      std::vector<double> a = randoms(ld * ld, r);
      // With alpha = 0 this infinity turns into a NaN if the kernel multiplies and into 0 if it
      // stores zeros, so a difference in that case is visible.
      a[0] = kInf;
      std::vector<double> bz(ld * ld + 4, kCanary), bh = bz;
      EXPECT_EQ(z(rows, cols, alpha, a.data(), ld, bz.data(), ld),
                h(rows, cols, alpha, a.data(), ld, bh.data(), ld));
      EXPECT_TRUE(same_all(bz, bh)) << name << " " << rows << "x" << cols << " alpha " << alpha;
    }
}

// In place: square blocks (the transposing forms need them) and one that
// is not.
void twin(const char* name, tesmira::tf_imatcopy<double>* z, tesmira::tf_imatcopy<double>* h) {
  rng r(21);
  for (auto [rows, cols] : {std::pair<i64, i64>{1, 1}, {7, 7}, {16, 16}, {0, 0}, {5, 9}})
    for (double alpha : kAlphas) {
      // The buffer is a full square of the larger extent plus three, so the 5 x 9 case fits as 9 x
      // 5 too.
      const i64 lda = std::max(rows, cols) + 3;
      std::vector<double> az = randoms(lda * lda, r), ah = az;
      EXPECT_EQ(z(rows, cols, alpha, az.data(), lda), h(rows, cols, alpha, ah.data(), lda));
      EXPECT_TRUE(same_all(az, ah)) << name << " " << rows << "x" << cols << " alpha " << alpha;
    }
}

void twin(const char* name, tesmira::tf_geadd<double>* z, tesmira::tf_geadd<double>* h) {
  rng r(22);
  for (auto [m, n] : {std::pair<i64, i64>{1, 1}, {9, 4}, {33, 17}, {0, 3}})
    for (double alpha : {0.0, 1.5})
      for (double beta : {0.0, 1.0, -0.5}) {
        // The two leading dimensions differ, so a kernel that steps one matrix by the other's
        // stride gives a different result.
        const i64 lda = m + 1, ldc = m + 2;
        const std::vector<double> a = randoms(lda * n, r);
        std::vector<double> cz = randoms(ldc * n + 1, r), ch = cz;
        // Run under on() for the same reason as the ger kernels: a slot that calls others through
        // `kolvane` must find its own table's.
        EXPECT_EQ(on(*tz, [&] { return z(m, n, alpha, a.data(), lda, beta, cz.data(), ldc); }),
                  on(*th, [&] { return h(m, n, alpha, a.data(), lda, beta, ch.data(), ldc); }));
        EXPECT_TRUE(same_all(cz, ch)) << name << " " << m << "x" << n;
      }
}

// A family without a runner above fails the test when a double slot has it.
template <class F>
void twin(const char* name, F*, F*) {
  // The non-template overloads above win whenever one matches exactly, so this is chosen only for
  // a family without a runner. The test then still compiles and fails when it runs, naming the
  // slot.
  ADD_FAILURE() << "no twin runner for the family of " << name;
}

// The double block (damax_k ... dlaswp_ncopy) and the double extension
// slots are exactly the slots whose names start with "d" or "id".
bool double_slot(const char* name) {
  // The second character is read only after an 'i', so an empty name is simply refused. "idamax_k"
  // passes and "isamax_k" does not.
  return name[0] == 'd' || (name[0] == 'i' && name[1] == 'd');
}

// The twin of slot `slot` of table kolvane_A and slot `oslot` of table
// kolvane_B, each run with `kolvane` at its own table.
#define DOUBLE_TWIN(A, slot, B, oslot)                                       \
  {                                                                           \
    SCOPED_TRACE(#slot " against " #B "." #oslot);                            \
    tz = &kolvane_##A;                                                        \
    th = &kolvane_##B;                                                        \
    ASSERT_NE(kolvane_##A.slot, nullptr);                                     \
    twin(#slot, kolvane_##A.slot, kolvane_##B.oslot);                         \
  }

// DOUBLE_TWIN where the two tables' code runs here together, the pair
// counted in `pairs` (a table_runs::twin_pairs); left out elsewhere.
#define DOUBLE_TWIN_IF_RUN(pairs, A, slot, B, oslot)                         \
  if ((pairs).runs(tesmira::target_##A, tesmira::target_##B))                \
  DOUBLE_TWIN(A, slot, B, oslot)

// The slots that several sets bind as HASWELL's code: the small-matrix
// permit and kernels, the matrix copies and the matrix add, each as X(slot).
#define DOUBLE_TWIN_SMALL_AND_MATCOPY(X)                                      \
  X(dgemm_small_matrix_permit) X(dgemm_small_kernel_nn)                       \
  X(dgemm_small_kernel_nt) X(dgemm_small_kernel_tn) X(dgemm_small_kernel_tt)  \
  X(dgemm_small_kernel_b0_nn) X(dgemm_small_kernel_b0_nt)                     \
  X(dgemm_small_kernel_b0_tn) X(dgemm_small_kernel_b0_tt)                     \
  X(domatcopy_k_cn) X(domatcopy_k_ct) X(domatcopy_k_rn) X(domatcopy_k_rt)     \
  X(dimatcopy_k_cn) X(dimatcopy_k_ct) X(dimatcopy_k_rn) X(dimatcopy_k_rt)     \
  X(dgeadd_k)

// The TRSM and TRMM copies of the eight triangle forms and the two SYMM
// copies, each as X(op, form): slots d<op>_i<form>copy and d<op>_o<form>copy.
#define DOUBLE_TWIN_TRI_COPIES(X)                                             \
  X(trsm, unu) X(trsm, unn) X(trsm, utu) X(trsm, utn)                         \
  X(trsm, lnu) X(trsm, lnn) X(trsm, ltu) X(trsm, ltn)                         \
  X(trmm, unu) X(trmm, unn) X(trmm, utu) X(trmm, utn)                         \
  X(trmm, lnu) X(trmm, lnn) X(trmm, ltu) X(trmm, ltn)                         \
  X(symm, ut) X(symm, lt)

}  // namespace
