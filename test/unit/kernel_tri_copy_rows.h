// The checks of the double-precision TRMM, TRSM and SYMM packing copies
// (kernel/shared/tri_copy.h, symm_copy.h) that every table binding them
// runs at its panel widths (kernel_tri_copy_test.cpp, and
// emulated/kernel_tri_avx512_test.cpp for the AVX-512 tables): an
// element-wise model of the packed content, places that must stay
// unwritten prefilled with a marker NaN, and every source element that a
// copy may not read (the other triangle, a unit diagonal, anything outside
// the block) holding a poison NaN, so a stray write or read shows as a
// wrong bit pattern.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/tri_kernel_support.h"

namespace tri_copy_rows {

using namespace dtri;

struct tri_copy_case {
  const char* name;
  void* fn;      // the slot of the set's table
  bool inner;    // inner or outer copy
  int u;         // its panel width
  bool upper;
  bool trans;
  bool unit;
  bool leading() const { return upper != trans; }  // un, lt
};

template <class F> inline void* fn_of(F* f) { return reinterpret_cast<void*>(f); }

#define TRI_CASES(t, um, un, op)                                             \
  {#op "_iunucopy", fn_of(t.d##op##_iunucopy), true, um, true, false, true},   \
  {#op "_iunncopy", fn_of(t.d##op##_iunncopy), true, um, true, false, false},  \
  {#op "_iutucopy", fn_of(t.d##op##_iutucopy), true, um, true, true, true},    \
  {#op "_iutncopy", fn_of(t.d##op##_iutncopy), true, um, true, true, false},   \
  {#op "_ilnucopy", fn_of(t.d##op##_ilnucopy), true, um, false, false, true},  \
  {#op "_ilnncopy", fn_of(t.d##op##_ilnncopy), true, um, false, false, false}, \
  {#op "_iltucopy", fn_of(t.d##op##_iltucopy), true, um, false, true, true},   \
  {#op "_iltncopy", fn_of(t.d##op##_iltncopy), true, um, false, true, false},  \
  {#op "_ounucopy", fn_of(t.d##op##_ounucopy), false, un, true, false, true},  \
  {#op "_ounncopy", fn_of(t.d##op##_ounncopy), false, un, true, false, false}, \
  {#op "_outucopy", fn_of(t.d##op##_outucopy), false, un, true, true, true},   \
  {#op "_outncopy", fn_of(t.d##op##_outncopy), false, un, true, true, false},  \
  {#op "_olnucopy", fn_of(t.d##op##_olnucopy), false, un, false, false, true}, \
  {#op "_olnncopy", fn_of(t.d##op##_olnncopy), false, un, false, false, false},\
  {#op "_oltucopy", fn_of(t.d##op##_oltucopy), false, un, false, true, true},  \
  {#op "_oltncopy", fn_of(t.d##op##_oltncopy), false, un, false, true, false}

// A table whose copies are rows: its inner and outer panel widths.
struct copy_table {
  const char* name;
  const tesmira::target_table* t;
  int um, un;
};
inline void PrintTo(const copy_table& r, std::ostream* os) { *os << r.name; }

inline std::vector<tri_copy_case> trmm_copies(const copy_table& r) {
  const auto& t = *r.t;
  return {TRI_CASES(t, r.um, r.un, trmm)};
}
inline std::vector<tri_copy_case> trsm_copies(const copy_table& r) {
  const auto& t = *r.t;
  return {TRI_CASES(t, r.um, r.un, trsm)};
}

template <class Fn> inline Fn* slot_of(void* fn) { return reinterpret_cast<Fn*>(fn); }

// Mostly fractions, with signed zeros, infinities and NaN payloads mixed in.
inline double value(rng& g) {
  switch (g.next() % 24) {
    case 0: return -0.0;
    case 1: return 0.0;
    case 2: return INFINITY;
    case 3: return -INFINITY;
    case 4: return from_bits(0x7ff8000000001234ULL);
    case 5: return from_bits(0xfff0000000000777ULL);
    default: return g.frac();
  }
}

inline std::string where(const char* name, i64 k, i64 w, i64 d, i64 place) {
  return std::string(name) + " k_extent=" + std::to_string(k) + " width=" +
         std::to_string(w) + " d=" + std::to_string(d) + " place=" +
         std::to_string(place);
}

// Compares a buffer (with 3 places of slack after the block) bit for bit.
inline void expect_buffer(const std::vector<double>& got, const std::vector<double>& want,
                   const char* name, i64 k, i64 w, i64 d, int* failures) {
  for (std::size_t p = 0; p < want.size(); ++p) {
    if (same(got[p], want[p])) continue;
    if (++*failures <= 10)
      ADD_FAILURE() << where(name, k, w, d, i64(p)) << " got bits " << std::hex
                    << bits(got[p]) << " want " << bits(want[p]);
  }
}

// One TRMM or TRSM copy case. For TRMM the block lies at (pos_k, pos_w) of a
// matrix whose origin is passed; for TRSM the block itself is passed with
// diag_offset d.
inline void run_tri_copy(const tri_copy_case& cs, bool trsm, i64 k_extent, i64 width,
                  i64 d, i64 pos_k, rng& g, int* failures, i64 min_lda = 0) {
  const int u = cs.u;
  // A diagonal before the block (d < 0) moves the block down the matrix.
  const i64 pk = trsm ? 0 : pos_k + (d < 0 ? -d : 0);
  const i64 pos_w = trsm ? 0 : pk + d;
  // Rows and columns of the array reach past every index the block uses.
  const i64 ext = pk + pos_w + k_extent + width + 2;
  const i64 lda = ext + 3 > min_lda ? ext + 3 : min_lda;
  std::vector<double> a(std::size_t(lda * ext), kPoison);
  std::vector<double> want(std::size_t(width * k_extent + 3), kUnwritten);
  auto index = [&](i64 j, i64 kk) {
    const i64 r = cs.trans ? pos_w + j : pk + kk;
    const i64 c = cs.trans ? pk + kk : pos_w + j;
    return r + c * lda;
  };
  for (i64 j = 0; j < width; ++j)
    for (i64 kk = 0; kk < k_extent; ++kk) {
      const i64 off = kk - j - d;
      const i64 place = panel_place(width, k_extent, u, j, kk);
      double& w = want[std::size_t(place)];
      if (off == 0) {
        if (cs.unit) {
          w = 1.0;
        } else {
          const double v = value(g);
          a[std::size_t(index(j, kk))] = v;
          w = trsm ? 1.0 / v : v;
        }
      } else if ((off < 0) == cs.leading()) {
        const double v = value(g);
        a[std::size_t(index(j, kk))] = v;
        w = v;
      } else if (!trsm) {
        i64 s, pw;
        panel_of(width, u, j, &s, &pw);
        if (kk >= s + d && kk < s + d + pw) w = 0.0;
      }
    }
  std::vector<double> buf(want.size(), kUnwritten);
  if (trsm) {
    auto* f = slot_of<tesmira::tf_trsm_copy<double>>(cs.fn);
    f(k_extent, width, a.data(), lda, d, buf.data());
  } else {
    auto* f = slot_of<tesmira::tf_pcopy<double>>(cs.fn);
    f(k_extent, width, a.data(), lda, pk, pos_w, buf.data());
  }
  expect_buffer(buf, want, cs.name, k_extent, width, d, failures);
}

// Depths, widths and diagonal placements: every width that fits, diagonals
// on multiples of the panel width (as the drivers place them) and, beyond
// that, anywhere in or just outside the block.
inline void sweep(const tri_copy_case& cs, bool trsm) {
  const std::vector<i64> depths =
      cs.u == 16 ? std::vector<i64>{0, 1, 5, 16, 17, 20, 31, 33}
      : cs.inner ? std::vector<i64>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 20}
                 : std::vector<i64>{0, 1, 5, 8, 9, 10, 13, 16, 17, 23};
  std::uint64_t seed = trsm;
  for (const char* c = cs.name; *c; ++c) seed = seed * 131 + std::uint64_t(*c);
  rng g(seed);
  int failures = 0;
  for (i64 k : depths)
    for (i64 width = 0; width <= k; ++width)
      for (i64 d = -2; d + width <= k + 1; ++d)
        for (i64 pos_k : {0, 3}) {
          if (trsm && pos_k) continue;
          run_tri_copy(cs, trsm, k, width, d, pos_k, g, &failures);
        }
  // Blocks wide enough for several panels to go in one pass over the depth,
  // at a leading dimension of 4 KiB (the passes without prefetching) and at
  // one just past it.
  for (i64 lda : {512, 515})
    for (i64 width : {16, 31, 32, 37})
      for (i64 d = -2; d + width <= 41; ++d)
        for (i64 pos_k : {0, 3}) {
          if (trsm && pos_k) continue;
          run_tri_copy(cs, trsm, 40, width, d, pos_k, g, &failures, lda);
        }
  EXPECT_EQ(failures, 0) << cs.name;
}

// SYMM copies: element (j, kk) is M(pos_w + j, pos_k + kk) of the full
// symmetric matrix, from upper or lower storage alike; the unstored triangle
// is poison and every place of the block is written.
// The four SYMM copies of a table at inner width um and outer width un.
inline void symm_sweep_at(const tesmira::target_table& t, int um, int un, i64 lda) {
  const i64 N = 40;
  rng g(99);
  std::vector<double> sym(std::size_t(N * N));
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r <= c; ++r)
      sym[std::size_t(r + c * N)] = sym[std::size_t(c + r * N)] = value(g);
  std::vector<double> up(std::size_t(lda * N), kPoison), lo(up);
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r < N; ++r) {
      const double v = sym[std::size_t(r + c * N)];
      if (r <= c) up[std::size_t(r + c * lda)] = v;
      if (r >= c) lo[std::size_t(r + c * lda)] = v;
    }

  struct symm_case {
    const char* name;
    tesmira::tf_pcopy<double>* fn;
    int u;
    const std::vector<double>* src;
  } cases[] = {
      {"dsymm_iutcopy", t.dsymm_iutcopy, um, &up},
      {"dsymm_iltcopy", t.dsymm_iltcopy, um, &lo},
      {"dsymm_outcopy", t.dsymm_outcopy, un, &up},
      {"dsymm_oltcopy", t.dsymm_oltcopy, un, &lo},
  };
  int failures = 0;
  for (const auto& cs : cases)
    for (i64 pos_w : {0, 3, 8, 13, 16})
      for (i64 pos_k : {0, 2, 8, 17})
        for (i64 width = 0; pos_w + width <= N && width <= 2 * cs.u + 3; ++width)
          for (i64 k : {0, 1, 5, 8, 13, 17}) {
            if (pos_k + k > N) continue;
            std::vector<double> want(std::size_t(width * k + 3), kUnwritten), buf(want);
            for (i64 j = 0; j < width; ++j)
              for (i64 kk = 0; kk < k; ++kk)
                want[std::size_t(panel_place(width, k, cs.u, j, kk))] =
                    sym[std::size_t((pos_w + j) + (pos_k + kk) * N)];
            cs.fn(k, width, cs.src->data(), lda, pos_w, pos_k, buf.data());
            expect_buffer(buf, want, cs.name, k, width, pos_w - pos_k, &failures);
          }
  EXPECT_EQ(failures, 0) << "lda " << lda;
}
// Two leading dimensions: one of 4 KiB (the copies may walk it otherwise).
inline void symm_sweep(const tesmira::target_table& t, int um, int un) {
  for (const i64 lda : {43, 512}) symm_sweep_at(t, um, un, lda);
}

}  // namespace tri_copy_rows
