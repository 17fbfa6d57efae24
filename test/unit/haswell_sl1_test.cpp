// The single-precision Level-1 kernels of the HASWELL and ZEN tables bit for
// bit against scalar models of their fixed orders: every tail length, each
// 4-byte offset from a 32-byte boundary, increments 1, 2, 3, -1 and 0, with
// NaNs, signed zeros and infinities mixed in; ZEN's own asum against its
// order; the orders that show in worked examples.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "driver/level1/level1.h"
#include "runtime/counts.h"
#include "runtime/thread_server.h"
#include "support/l1_models.h"
#include "unit/kernel_vectors.h"

namespace {

using i64 = std::int64_t;
using tesmira::target_table;

const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const float kInff = std::numeric_limits<float>::infinity();

// Works on the bits so that -0.0 and +0.0, equal under ==, can be told apart.
std::uint32_t fbits(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return u;
}
// Two NaNs match whatever their sign or payload; everything else has to agree to the last bit.
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || fbits(a) == fbits(b); }

// A strided float vector of n logical elements whose storage starts
// `offset` floats past a 32-byte boundary; ptr() is logical element 0 (the
// far end for a negative increment, as callers pass it).
struct fvec {
  // first_ points into store_, so a copied fvec would still address the source's storage; the
  // tests build these in place and pass them by reference.
  fvec(i64 n, i64 inc, int offset) : n_(n), inc_(inc) {
    // Counts storage slots: n 3 with inc -2 needs 2 * 2 + 1 = 5. Increment 0 gives 1, so the
    // logical elements all share one float.
    span_ = n > 0 ? (n - 1) * (inc < 0 ? -inc : inc) + 1 : 0;
    // The spare 64 floats cover the shift of first_: 8 skipped, up to 7 to reach the boundary and
    // an offset of up to 7 in these tests. The 8 in front also keep ptr() inside the vector for n
    // 0 with a negative inc, where it is first_ - 1.
    store_.assign(span_ + 64, 0.0f);
    auto base = reinterpret_cast<std::uintptr_t>(store_.data() + 8);
    first_ = reinterpret_cast<float*>((base + 31) & ~std::uintptr_t(31)) + offset;
  }
  // With n 3 and inc -1, element 0 is first_[2] and element 2 is first_[0].
  float* ptr() { return inc_ < 0 ? first_ + span_ - 1 : first_; }
  float& operator[](i64 i) { return ptr()[i * inc_]; }
  i64 n_, inc_, span_;
  std::vector<float> store_;
  float* first_;
};

// Full-significand values of mixed scale; with `specials`, about one in
// eight is a NaN, an infinity or a signed zero.
void fill(fvec& v, dl::rng& r, bool specials) {
  for (i64 i = 0; i < v.n_; ++i) {
    float f = std::ldexp(float(std::int32_t(r.next() >> 40) - (1 << 23)) / float(1 << 23),
                         r.below(7) - 3);
    if (specials && r.below(8) == 0) {
      const float s[] = {kNaNf, -kNaNf, kInff, -kInff, 0.0f, -0.0f};
      f = s[r.below(6)];
    }
    v[i] = f;
  }
}

bool off(const void* p, unsigned b) { return (reinterpret_cast<std::uintptr_t>(p) & (b - 1)) != 0; }

// -------------------------------------------------------------- searches
struct search_model {
  // The lanes stay apart until reduce because the sign of a zero result depends on which lane held
  // it and on the order of the joins.
  bool max, absv;
  float lane[4][4];  // accumulator A..D, lane 0..3
  float v(float t) const { return absv ? std::fabs(t) : t; }
  // A tie yields t, the second operand: comb(+0.0, -0.0) is -0.0, so swapping arguments can change
  // the sign of a zero result.
  float comb(float r, float t) const { return max ? (r > t ? r : t) : (r < t ? r : t); }
  // An element read: a NaN is made the one value that never replaces a lane.
  float in(float t) const {
    const float inf = std::numeric_limits<float>::infinity();
    return std::isnan(t) ? (max ? -inf : inf) : t;
  }
  void seed(float s) {
    for (auto& a : lane)
      for (float& l : a) l = s;
  }
  void quart(int a, const float* p) {
    for (int l = 0; l < 4; ++l) lane[a][l] = comb(lane[a][l], in(v(p[l])));
  }
  // Taking an element twice cannot change a maximum or minimum, but it settles which lanes a
  // signed zero reaches.
  void dup(int a, const float* p) {
    const float e[4] = {p[0], p[0], p[1], p[1]};
    quart(a, e);
  }
  void one(int a, float t) { lane[a][0] = comb(lane[a][0], in(v(t))); }
  // Whole blocks go round accumulators A to D, twice per block when block is 32. The rest is
  // shorter than block, so the bits of r pick the tails: 39 elements with block 32 leave 7, four
  // into C, two doubled into D and one into lane 0 of A.
  void unit(const float* p, i64 r, int block) {
    for (; r >= block; r -= block)
      for (int q = 0; q < block / 4; ++q, p += 4) quart(q % 4, p);
    if (block == 32 && (r & 16))
      for (int q = 0; q < 4; ++q, p += 4) quart(q, p);
    if (r & 8) quart(0, p), quart(1, p + 4), p += 8;
    if (r & 4) quart(2, p), p += 4;
    if (r & 2) dup(3, p), p += 2;
    if (r & 1) one(0, p[0]);
  }
  // Uses lane 0 alone and leaves lanes 1 to 3 at the seed. Eleven elements go as eight, twice
  // round A to D, then two into A and B and one into C.
  void strided(const float* p, i64 inc, i64 r) {
    for (; r >= 8; r -= 8)
      for (int k = 0; k < 8; ++k, p += inc) one(k % 4, p[0]);
    if (r & 4)
      for (int k = 0; k < 4; ++k, p += inc) one(k, p[0]);
    if (r & 2) one(0, p[0]), one(1, p[inc]), p += 2 * inc;
    if (r & 1) one(2, p[0]);
  }
  // For smax over {+0.0, -0.0}, lane 0 of A becomes -0.0; joining it with B's +0.0 seed yields B's
  // zero, and the result is +0.0. Another join order could return -0.0.
  float reduce() const {
    float g[4];
    for (int l = 0; l < 4; ++l)
      g[l] = comb(comb(lane[0][l], lane[1][l]), comb(lane[2][l], lane[3][l]));
    return comb(comb(g[3], g[1]), comb(g[2], g[0]));
  }
};

float value_model(bool max, bool absv, i64 n, const float* x, i64 incx) {
  if (n <= 0) return 0.0f;
  search_model m{max, absv, {}};
  // Without this exit a NaN seed would be lost at the first comb with a number, since the false
  // comparison yields t.
  if (std::isnan(x[0])) return m.v(x[0]);
  m.seed(m.v(x[0]));
  i64 r = n - 1;
  if (incx == 1) {
    const float* p = x + 1;
    // The alignment steps take at most 1 + 2 elements, so r >= 4 leaves at least one for unit.
    if (r >= 4) {
      if (off(p, 8)) {
        // B is overwritten, not combined, and so is C below; x[0] is not lost because A and D
        // still hold the seed.
        for (float& l : m.lane[1]) l = m.in(m.v(p[0]));
        ++p, --r;
      }
      if (off(p, 16)) {
        const float e[4] = {m.in(m.v(p[0])), m.in(m.v(p[0])), m.in(m.v(p[1])), m.in(m.v(p[1]))};
        std::memcpy(m.lane[2], e, sizeof e);
        p += 2, r -= 2;
      }
    }
    m.unit(p, r, 32);
  } else {
    m.strided(x + incx, incx, r);
  }
  return m.reduce();
}

i64 index_model(bool max, bool absv, i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0;
  if (std::isnan(x[0])) return 1;
  search_model m{max, absv, {}};
  m.seed(m.v(x[0]));
  i64 r = n - 1;
  // Both passes use this flag, from n 10 upwards: the first then aligns x + 1, the second x
  // itself.
  const bool aligned = incx == 1 && r >= 9;
  float e;
  if (incx == 1) {
    const float* p = x + 1;
    if (aligned) {
      if (off(p, 8)) m.one(0, p[0]), ++p, --r;
      if (off(p, 16)) m.dup(1, p), p += 2, r -= 2;
    }
    m.unit(p, r, 16);
    e = m.reduce();
  } else {
    m.strided(x + incx, incx, r);
    // Lane 0 of each accumulator is enough, as strided leaves the other lanes at the seed, from
    // which lane 0 started too.
    e = m.comb(m.comb(m.lane[0][0], m.lane[1][0]), m.comb(m.lane[2][0], m.lane[3][0]));
  }
  // The second pass looks for the first element equal to the extreme. NaN fails == and is passed
  // over, and a tie goes to the lowest index.
  auto single = [&](i64 i) { return m.v(x[i * incx]) == e; };
  i64 pos = 0;
  if (aligned) {
    if (off(x, 8)) {
      if (single(0)) return 1;
      pos = 1;
    }
    if (off(x + pos, 16))
      for (int k = 0; k < 2; ++k, ++pos)
        if (single(pos)) return pos + 1;
  }
  // pos counts from x[0] and results are one-based, hence the + 1. Testing eight at once and
  // rescanning on a hit finds the same index as a plain scan.
  for (; n - pos >= 8; pos += 8) {
    bool hit = false;
    for (int k = 0; k < 8; ++k) hit = hit || m.v(x[(pos + k) * incx]) == e;
    if (!hit) continue;
    for (int k = 0; k < 8; ++k)
      if (single(pos + k)) return pos + k + 1;
  }
  for (; pos < n; ++pos)
    if (single(pos)) return pos + 1;
  // Not reached after seeding: the extreme is x[0] or beats it, and the infinity that replaces a
  // NaN can be the result only when x[0] equals it.
  return n;
}

using value_fn = float (*)(i64, const float*, i64);
using index_fn = i64 (*)(i64, const float*, i64);
struct search_case {
  const char* name;
  bool max, absv;
  // Pointers to table members let one list of cases serve both tables: t->*c.value picks the
  // kernel out of table t.
  value_fn target_table::*value;
  index_fn target_table::*index;
};
const search_case kSearches[] = {
    {"amax", true, true, &target_table::samax_k, &target_table::isamax_k},
    {"amin", false, true, &target_table::samin_k, &target_table::isamin_k},
    {"max", true, false, &target_table::smax_k, &target_table::ismax_k},
    {"min", false, false, &target_table::smin_k, &target_table::ismin_k},
};

const target_table* const kTables[] = {&kolvane_HASWELL, &kolvane_ZEN};

std::vector<i64> lengths() {
  std::vector<i64> v;
  // 0 to 70 crosses two blocks of 32 with their tails. The lengths near 256 straddle asum_model's
  // long path: a head of 7 leaves 249 of 256 elements, below the threshold, but exactly 256 of
  // 263.
  for (i64 n = 0; n <= 70; ++n) v.push_back(n);
  for (i64 n : {255, 256, 257, 263, 300, 1000, 4099}) v.push_back(n);
  return v;
}

TEST(HaswellSl1, SearchesMatchModel) {
  dl::rng r(5);
  for (const target_table* t : kTables)
    for (const auto& c : kSearches)
      for (i64 inc : {1, 2, 3, -1, 0})
        for (int offset : {0, 1, 2, 3, 5})
          for (i64 n : lengths())
            for (bool specials : {false, true}) {
              fvec v(n, inc, offset);
              fill(v, r, specials);
              SCOPED_TRACE(testing::Message() << c.name << " n " << n << " inc " << inc
                                              << " offset " << offset << " specials " << specials);
              // Kernel and model get the same pointer because the model's lanes depend on the
              // address; a copy with another alignment could give a zero of the other sign.
              ASSERT_TRUE(same((t->*c.value)(n, v.ptr(), inc),
                               value_model(c.max, c.absv, n, v.ptr(), inc)));
              ASSERT_EQ((t->*c.index)(n, v.ptr(), inc),
                        index_model(c.max, c.absv, n, v.ptr(), inc));
            }
}

TEST(HaswellSl1, SearchWorkedCases) {
  const target_table& t = kolvane_HASWELL;
  alignas(16) float x[16];
  // Later elements keep their values from earlier cases; the lengths passed keep them out of
  // reach.
  auto put = [&](std::initializer_list<float> v) { std::copy(v.begin(), v.end(), x); };
  put({-3.0f, 2.0f});
  EXPECT_EQ(t.samax_k(2, x, 1), 3.0f);
  EXPECT_EQ(t.samin_k(2, x, 1), 2.0f);
  EXPECT_EQ(t.smax_k(2, x, 1), 2.0f);
  EXPECT_EQ(t.smin_k(2, x, 1), -3.0f);
  // The zeros compare equal, so the sign shows which one survived: x[0], here and with the order
  // reversed below.
  put({+0.0f, -0.0f});
  EXPECT_FALSE(std::signbit(t.smax_k(2, x, 1)));
  EXPECT_FALSE(std::signbit(t.smin_k(2, x, 1)));
  put({-0.0f, +0.0f});
  EXPECT_TRUE(std::signbit(t.smax_k(2, x, 1)));
  EXPECT_TRUE(std::signbit(t.smin_k(2, x, 1)));
  put({2.0f, kNaNf, 5.0f});
  EXPECT_EQ(t.smax_k(3, x, 1), 5.0f);
  EXPECT_EQ(t.ismax_k(3, x, 1), 3);
  put({kNaNf, 2.0f, 5.0f});
  EXPECT_TRUE(std::isnan(t.smax_k(3, x, 1)));
  EXPECT_EQ(t.ismax_k(3, x, 1), 1);
  put({1.0f, 2.0f, kNaNf});
  EXPECT_EQ(t.smax_k(2, x, 2), 1.0f);
  EXPECT_EQ(t.ismax_k(2, x, 2), 1);
  put({2.0f, -2.0f, 2.0f, 1.0f, -1.0f, 1.0f});
  EXPECT_EQ(t.isamax_k(6, x, 1), 1);
  EXPECT_EQ(t.isamin_k(6, x, 1), 4);
  EXPECT_EQ(t.ismax_k(6, x, 1), 1);
  EXPECT_EQ(t.ismin_k(6, x, 1), 2);
  put({1.0f, 1.0f, kNaNf, 5.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(t.isamax_k(9, x, 1), 4);
  EXPECT_EQ(t.ismin_k(9, x, 1), 1);
  // All NaN: the first stays, on every alignment and stride.
  alignas(16) float nan[20];
  for (float& f : nan) f = kNaNf;
  EXPECT_EQ(t.isamax_k(16, nan, 1), 1);
  EXPECT_EQ(t.isamax_k(16, nan + 1, 1), 1);
  EXPECT_EQ(t.isamax_k(8, nan, 2), 1);
  EXPECT_EQ(t.isamax_k(10, nan, 2), 1);
  // The pointer is null, so length 0 has to be settled before x is read.
  EXPECT_EQ(t.isamax_k(0, nullptr, 1), 0);
  EXPECT_EQ(t.samax_k(0, nullptr, 1), 0.0f);
}

// ----------------------------------------------------------------- sums
float nrm2_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx == 0) return 0.0f;
  double p[8] = {};
  // The square of a float needs at most 48 significant bits, so it is exact in double, and a fused
  // or a separate add rounds alike. Even the largest, about 1.2e77, is far from overflow.
  auto add = [&](int k, float e) { p[k] = p[k] + double(e) * double(e); };
  if (incx == 1) {
    i64 r = n;
    if (off(x, 8)) add(6, x[0]), ++x, --r;
    for (; r >= 8; r -= 8, x += 8)
      for (int k = 0; k < 8; ++k) add(k, x[k]);
    if (r & 4) add(0, x[0]), add(1, x[1]), add(2, x[2]), add(3, x[3]), x += 4;
    if (r & 2) add(4, x[0]), add(5, x[1]), x += 2;
    if (r & 1) add(6, x[0]);
  } else {
    i64 g = n / 8;
    // Strided elements land in the even slots, so hi stays 0. For n 7, four go to slots 0, 2, 4
    // and 6, two to 2 and 4, and one to 6.
    for (; g > 0; --g)
      for (int k = 0; k < 8; ++k, x += incx) add(2 * (k % 4), x[0]);
    if (n & 4)
      for (int k = 0; k < 4; ++k, x += incx) add(2 * k, x[0]);
    if (n & 2) add(2, x[0]), add(4, x[incx]), x += 2 * incx;
    if (n & 1) add(6, x[0]);
  }
  const double lo = (p[0] + p[2]) + (p[4] + p[6]), hi = (p[1] + p[3]) + (p[5] + p[7]);
  // Overflow can arise here and not in the sums: two elements of the largest float have a root
  // about 1.41 times too big, which narrows to infinity.
  return float(std::sqrt(lo + hi));
}

// +0.0 fails v > 0 and comes back as -0.0. This does not show, as the sums start from +0.0 and
// +0.0 + -0.0 is +0.0.
float sabs(float v) { return v > 0 ? v : -v; }

float asum_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  float s = 0.0f;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + sabs(x[i * incx]);
    return s;
  }
  if (n >= 256) {
    // Elements up to the next 32-byte boundary: an address 4 past one gives 28 / 4 = 7, an aligned
    // one 8 % 8 = 0.
    const i64 h = ((32 - i64(reinterpret_cast<std::uintptr_t>(x) % 32)) / 4) % 8;
    for (i64 i = 0; i < h; ++i) s = s + sabs(x[i]);
    n -= h, x += h;
  }
  i64 i = 0;
  // Tested again because the head has shortened n; with fewer than 256 left, the eight-wide loop
  // takes over.
  if (n >= 256) {
    float a[4][8] = {};
    // Stops at a multiple of 256, not of 32: of 300 aligned elements 256 run here, 40 in the next
    // loop and 4 singly.
    for (; i < (n & ~i64(255)); i += 32)
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 8; ++l) a[k][l] = a[k][l] + std::fabs(x[i + 8 * k + l]);
    float u[4];
    for (int l = 0; l < 4; ++l) {
      auto b = [&](int j) { return ((a[0][j] + a[1][j]) + a[2][j]) + a[3][j]; };
      u[l] = b(l + 4) + b(l);
    }
    s = s + ((u[0] + u[1]) + (u[2] + u[3]));
  }
  if (i < (n & ~i64(7))) {
    float c[2][4] = {};
    for (; i < (n & ~i64(7)); i += 8)
      for (int k = 0; k < 2; ++k)
        for (int l = 0; l < 4; ++l) c[k][l] = c[k][l] + std::fabs(x[i + 4 * k + l]);
    float cc[4];
    for (int l = 0; l < 4; ++l) cc[l] = c[0][l] + c[1][l];
    s = ((cc[0] + cc[1]) + (cc[2] + cc[3])) + s;
  }
  for (; i < n; ++i) s = s + sabs(x[i]);
  return s;
}

float zen_asum_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  float a[4][4] = {};
  auto add = [&](int k, int l, float v) { a[k][l] = a[k][l] + std::fabs(v); };
  auto quart = [&](int k, const float* p) {
    for (int l = 0; l < 4; ++l) add(k, l, p[l]);
  };
  if (incx == 1) {
    // Short inputs skip the alignment steps, so their grouping does not depend on the address. For
    // three, t[0] is |x2| + |x0| and |x1| joins last.
    if (n <= 3) {
      if (n >= 2) add(3, 0, x[0]), add(3, 1, x[1]);
      if (n & 1) add(2, 0, x[n - 1]);
    } else {
      i64 r = n;
      // The second test sees the advanced x: an address 4 past a 16-byte boundary gives up one
      // element and then two, one 12 past just the first. n >= 4 covers the three this can take.
      if (reinterpret_cast<std::uintptr_t>(x) & 4) add(0, 0, x[0]), ++x, --r;
      if (reinterpret_cast<std::uintptr_t>(x) & 8) add(1, 0, x[0]), add(1, 1, x[1]), x += 2, r -= 2;
      for (i64 b = r / 32; b > 0; --b)
        for (int j = 0; j < 8; ++j, x += 4) quart(j % 4, x);
      if (r & 16) quart(0, x), quart(1, x + 4), quart(0, x + 8), quart(1, x + 12), x += 16;
      if (r & 8) quart(0, x), quart(1, x + 4), x += 8;
      if (r & 4) quart(2, x), x += 4;
      if (r & 2) add(3, 0, x[0]), add(3, 1, x[1]), x += 2;
      if (r & 1) add(2, 0, x[0]);
    }
  } else {
    for (i64 g = n / 8; g > 0; --g)
      for (int k = 0; k < 8; ++k, x += incx) add(k % 4, 0, x[0]);
    // Leftovers all go to lane 0 of A, unlike the rotation over A to D above.
    for (i64 i = 0; i < n % 8; ++i, x += incx) add(0, 0, x[0]);
  }
  float t[4];
  for (int l = 0; l < 4; ++l) t[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
  return (t[0] + t[1]) + (t[2] + t[3]);
}

float sum_model(i64 n, const float* x, i64 incx) {
  if (n <= 0 || incx <= 0) return 0.0f;
  float s = 0.0f;
  if (incx != 1) {
    for (i64 i = 0; i < n; ++i) s = s + x[i * incx];
    return s;
  }
  // There is no alignment head, so the result does not depend on the address. For n 45, n32 is 32
  // and n8 is 40: one block, one step of eight, five singles.
  const i64 n32 = n & ~i64(31), n8 = n & ~i64(7);
  float a[4][8] = {}, v[8];
  for (i64 i = 0; i < n32; i += 32)
    for (int k = 0; k < 4; ++k)
      for (int l = 0; l < 8; ++l) a[k][l] = a[k][l] + x[i + 8 * k + l];
  // The merged lanes carry on as the accumulator of the eight-wide steps, so those elements are
  // added onto the block totals and not summed apart.
  for (int l = 0; l < 8; ++l) v[l] = (a[3][l] + a[2][l]) + (a[1][l] + a[0][l]);
  for (i64 i = n32; i < n8; i += 8)
    for (int l = 0; l < 8; ++l) v[l] = v[l] + x[i + l];
  s = ((v[4] + v[5]) + (v[6] + v[7])) + ((v[0] + v[1]) + (v[2] + v[3]));
  for (i64 i = n8; i < n; ++i) s = s + x[i];
  return s;
}

TEST(HaswellSl1, ReductionsMatchModel) {
  dl::rng r(9);
  for (const target_table* t : kTables)
    for (i64 inc : {1, 2, 3, -1, 0})
      for (int offset : {0, 1, 2, 3, 5, 7})
        for (i64 n : lengths())
          for (bool specials : {false, true}) {
            // The storage of w starts three floats further round than that of v, so the two differ
            // in alignment. w keeps stride 1 when inc 0 makes v repeat one element.
            fvec v(n, inc, offset), w(n, inc == 0 ? 1 : inc, (offset + 3) % 8);
            fill(v, r, specials);
            fill(w, r, specials);
            SCOPED_TRACE(testing::Message() << "n " << n << " inc " << inc << " offset "
                                            << offset << " specials " << specials);
            ASSERT_TRUE(same(t->snrm2_k(n, v.ptr(), inc), nrm2_model(n, v.ptr(), inc)));
            // Only asum has a separate order for ZEN; the other three reductions are held to one
            // model on both tables.
            const float asum = t == &kolvane_ZEN ? zen_asum_model(n, v.ptr(), inc)
                                                 : asum_model(n, v.ptr(), inc);
            ASSERT_TRUE(same(t->sasum_k(n, v.ptr(), inc), asum));
            ASSERT_TRUE(same(t->ssum_k(n, v.ptr(), inc), sum_model(n, v.ptr(), inc)));
            ASSERT_TRUE(same(t->sdot_k(n, v.ptr(), inc, w.ptr(), w.inc_),
                             tesmira_test::sdot_model(true, 8, n, v.ptr(), inc, w.ptr(), w.inc_)));
          }
}

TEST(HaswellSl1, ReductionWorkedCases) {
  const target_table& t = kolvane_HASWELL;
  alignas(32) float x[8] = {3.0f, 4.0f};
  EXPECT_EQ(t.snrm2_k(2, x, 1), 5.0f);
  EXPECT_EQ(t.snrm2_k(2, x + 1, 0), 0.0f);
  const float big = std::numeric_limits<float>::max();
  float two_big[2] = {big, big}, big_one[2] = {big, 1.0f};
  EXPECT_EQ(t.snrm2_k(2, two_big, 1), kInff);
  // In double the 1 vanishes beside the square of big, and the root comes back as big.
  EXPECT_EQ(t.snrm2_k(2, big_one, 1), big);
  // ZEN's asum of four values at each address modulo 16: with u = 2^-24,
  // 1 + u rounds back to 1, so which pairs meet first shows in the bits.
  const float u = std::ldexp(1.0f, -24);
  alignas(16) float z[8];
  // o runs through addresses 0, 4, 8 and 12 modulo 16. At 0 the model forms (1 + u) + (u + u) = 1
  // + 2^-23; at 4 each u meets the 1 by itself and is lost, giving 1.
  for (int o = 0; o < 4; ++o) {
    const float vals[4] = {1.0f, u, u, u};
    std::copy(vals, vals + 4, z + o);
    EXPECT_TRUE(same(kolvane_ZEN.sasum_k(4, z + o, 1), zen_asum_model(4, z + o, 1)));
  }
  // (|x0| + |x2|) + |x1| for three elements.
  const float three[3] = {1.0f, u, u};
  EXPECT_EQ(kolvane_ZEN.sasum_k(3, three, 1), 1.0f);
  EXPECT_EQ(kolvane_ZEN.sasum_k(3, three, -1), 0.0f);
}

// -------------------------------------------------------------- updates
TEST(HaswellSl1, UpdatesFollowTheirRoundings) {
  dl::rng r(3);
  for (const target_table* t : kTables)
    for (i64 n : {1, 5, 31, 32, 33, 45, 48, 65, 100}) {
      // Different offsets mean x and y cannot both be aligned at the same index. y0 keeps the
      // input because the kernels write y in place.
      fvec x(n, 1, 1), y(n, 1, 2), y0(n, 1, 2);
      fill(x, r, false);
      fill(y, r, false);
      for (i64 i = 0; i < n; ++i) y0[i] = y[i];
      const float alpha = 0.7f;
      t->saxpy_k(n, 0, 0, alpha, x.ptr(), 1, y.ptr(), 1, nullptr, 0, nullptr);
      for (i64 i = 0; i < n; ++i) {
        // One rounding per element, tails included; a rounded product followed by an add could
        // differ in the last bit.
        const float want = std::fma(alpha, x[i], y0[i]);
        ASSERT_TRUE(same(y[i], want)) << "axpy n " << n << " i " << i;
      }
      // Rotation: every element by the one formula, y' = fma(c, y, -(s*x)).
      for (i64 i = 0; i < n; ++i) y[i] = y0[i];
      // Both rotated values need the old x and y, so x is copied before the call overwrites it.
      std::vector<float> x0(x.ptr(), x.ptr() + n);
      const float c = 0.6f, s = 0.8f;
      t->srot_k(n, x.ptr(), 1, y.ptr(), 1, c, s);
      for (i64 i = 0; i < n; ++i) {
        ASSERT_TRUE(same(x[i], std::fma(c, x0[i], s * y0[i]))) << "rot x n " << n << " i " << i;
        ASSERT_TRUE(same(y[i], std::fma(c, y0[i], -(s * x0[i])))) << "rot y n " << n << " i " << i;
      }
    }
}

TEST(HaswellSl1, StridedScalingGroupsOfFour) {
  // With incx 0 each group of four reads x[0] before writing it: eight
  // elements scale x[0] twice, the one after them once more.
  for (const target_table* t : kTables) {
    float x = 3.0f;
    t->sscal_k(9, 0, 0, 2.0f, &x, 0, nullptr, 0, nullptr, 1, nullptr);
    EXPECT_EQ(x, 24.0f);
    // With 1 as the tenth argument the zero is really multiplied in: NaN and infinity give NaN,
    // and -1 gives -0.0.
    float v[4] = {kNaNf, kInff, -1.0f, 2.0f};
    t->sscal_k(4, 0, 0, 0.0f, v, 1, nullptr, 0, nullptr, 1, nullptr);
    EXPECT_TRUE(std::isnan(v[0]) && std::isnan(v[1]));
    EXPECT_TRUE(std::signbit(v[2]) && !std::signbit(v[3]) && v[2] == 0.0f);
    // With 0 there, zero is stored instead: NaN, -infinity and an alpha of -0.0 all end as +0.0,
    // and the element the stride skips stays 5.
    float w[3] = {kNaNf, 5.0f, -kInff};
    t->sscal_k(2, 0, 0, -0.0f, w, 2, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(fbits(w[0]), 0u);
    EXPECT_EQ(w[1], 5.0f);
    EXPECT_EQ(fbits(w[2]), 0u);
  }
}

TEST(HaswellSl1, RankOneUpdateThroughAxpy) {
  // Column j += (alpha*y_j)*x: the first 32 rows fused, the rest a rounded
  // product and sum; a strided x is gathered into the buffer, also for n 0.
  dl::rng r(21);
  // lda is one more than m, so row 40 of each column is padding that must come back unchanged.
  const i64 m = 40, lda = 41;
  for (const target_table* t : kTables)
    for (i64 incx : {1, 2, -1})
      for (i64 incy : {1, 0}) {
        // y is stored with stride 1 even for incy 0; the call then uses its first element for all
        // three columns.
        fvec x(m, incx, 1), y(3, incy == 0 ? 1 : incy, 2);
        fill(x, r, false);
        fill(y, r, false);
        std::vector<float> a(lda * 3), a0, buf(m, -1.0f);
        for (float& v : a) v = float(r.value());
        a0 = a;
        const float alpha = 0.3f;
        t->sger_k(m, 3, 0, alpha, x.ptr(), incx, y.ptr(), incy, a.data(), lda, buf.data());
        for (i64 j = 0; j < 3; ++j)
          for (i64 i = 0; i < lda; ++i) {
            // alpha * y_j is rounded to float first; each row below m then takes one fused step
            // with it.
            const float ay = alpha * y.ptr()[j * incy];
            const float want = i >= m ? a0[i + j * lda] : std::fma(ay, x[i], a0[i + j * lda]);
            ASSERT_TRUE(same(a[i + j * lda], want)) << "incx " << incx << " incy " << incy
                                                     << " i " << i << " j " << j;
          }
        // Puts the marker back, so that a gather left by the first call cannot pass for one made
        // with n 0.
        std::fill(buf.begin(), buf.end(), -1.0f);
        t->sger_k(m, 0, 0, alpha, x.ptr(), incx, y.ptr(), incy, a.data(), lda, buf.data());
        for (i64 i = 0; i < m; ++i)
          ASSERT_EQ(buf[i], incx == 1 ? -1.0f : x[i]) << "buffer " << i;
      }
}

// The threaded asum adds the float part sums in part order, parts of near
// equal length (wider first), one per 100000 elements at most; ZEN's asum
// and every rotation give the serial result whatever the thread count.
class HaswellSl1Threaded : public ::testing::Test {
 protected:
  // Saves the thread count before the test alters it; the test's last setting is 16, which later
  // tests would inherit if TearDown did not restore it.
  void SetUp() override {
    blas_get_cpu_number();
    saved_ = blas_cpu_number;
    blas_thread_init();
  }
  void TearDown() override { pelk_set_num_threads(saved_); }
  int saved_ = 1;
};

TEST_F(HaswellSl1Threaded, AsumAddsPartsInOrderRotationStaysExact) {
  dl::rng r(31);
  const i64 n = 430001;
  fvec x(n, 1, 1), y(n, 1, 3);
  fill(x, r, false);
  fill(y, r, false);
  std::vector<float> x0(x.ptr(), x.ptr() + n), y0(y.ptr(), y.ptr() + n);
  for (int threads : {1, 2, 3, 4, 16}) {
    pelk_set_num_threads(threads);
    for (i64 len : {i64(100000), i64(199999), i64(200000), i64(300001), n}) {
      // 199999 elements make one part and 200000 can make two; 430001 with 16 threads are held to
      // 4 by the length.
      const int parts = int(std::min<i64>(threads, len / 100000));
      float want = 0.0f;
      if (parts <= 1) {
        want = asum_model(len, x.ptr(), 1);
      } else {
        i64 start = 0, rest = len;
        for (int p = parts; p > 0; --p) {
          // Rounds up, so earlier parts take the excess: 300001 in three parts gives 100001,
          // 100000 and 100000. Each part is modelled at its own address, since its head depends on
          // the alignment there.
          const i64 w = (rest + p - 1) / p;
          want = want + asum_model(w, x.ptr() + start, 1);
          start += w, rest -= w;
        }
      }
      SCOPED_TRACE(testing::Message() << "threads " << threads << " n " << len);
      EXPECT_TRUE(same(tesmira::level1::asum<tesmira::prec_s>(&kolvane_HASWELL, len, x.ptr(), 1), want));
      EXPECT_TRUE(same(tesmira::level1::asum<tesmira::prec_s>(&kolvane_ZEN, len, x.ptr(), 1),
                       zen_asum_model(len, x.ptr(), 1)));
    }
    const float c = 0.6f, s = 0.8f;
    tesmira::level1::rot<tesmira::prec_s>(&kolvane_HASWELL, n, x.ptr(), 1, y.ptr(), 1, c, s);
    for (i64 i = 0; i < n; ++i) {
      ASSERT_TRUE(same(x[i], std::fma(c, x0[i], s * y0[i]))) << "threads " << threads << " i " << i;
      ASSERT_TRUE(same(y[i], std::fma(c, y0[i], -(s * x0[i])))) << "threads " << threads << " i " << i;
    }
    // The rotation worked in place; without this the next thread count would start from rotated
    // data that x0 and y0 no longer describe.
    std::copy(x0.begin(), x0.end(), x.ptr());
    std::copy(y0.begin(), y0.end(), y.ptr());
  }
}

}  // namespace
