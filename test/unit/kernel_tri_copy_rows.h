// The checks of the real TRMM, TRSM and SYMM packing copies
// (kernel/shared/tri_copy.h, symm_copy.h) that every table binding them
// runs at its panel widths, over the element type T (double or float; the
// double checks by default) (kernel_tri_copy_test.cpp, and
// emulated/kernel_tri_avx512_test.cpp for the AVX-512 tables): an
// element-wise model of the packed content, places that must stay
// unwritten prefilled with a marker NaN, and every source element that a
// copy may not read (the other triangle, a unit diagonal, anything outside
// the block) holding a poison NaN, so a stray write or read shows as a
// wrong bit pattern.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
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

// The sixteen copies of slot prefix p (d or s), named op_... after tag (""
// for the double ones).
#define TRI_CASES(t, p, tag, um, un, op)                                                  \
  {tag #op "_iunucopy", fn_of(t.p##op##_iunucopy), true, um, true, false, true},      \
  {tag #op "_iunncopy", fn_of(t.p##op##_iunncopy), true, um, true, false, false},     \
  {tag #op "_iutucopy", fn_of(t.p##op##_iutucopy), true, um, true, true, true},       \
  {tag #op "_iutncopy", fn_of(t.p##op##_iutncopy), true, um, true, true, false},      \
  {tag #op "_ilnucopy", fn_of(t.p##op##_ilnucopy), true, um, false, false, true},     \
  {tag #op "_ilnncopy", fn_of(t.p##op##_ilnncopy), true, um, false, false, false},    \
  {tag #op "_iltucopy", fn_of(t.p##op##_iltucopy), true, um, false, true, true},      \
  {tag #op "_iltncopy", fn_of(t.p##op##_iltncopy), true, um, false, true, false},     \
  {tag #op "_ounucopy", fn_of(t.p##op##_ounucopy), false, un, true, false, true},     \
  {tag #op "_ounncopy", fn_of(t.p##op##_ounncopy), false, un, true, false, false},    \
  {tag #op "_outucopy", fn_of(t.p##op##_outucopy), false, un, true, true, true},      \
  {tag #op "_outncopy", fn_of(t.p##op##_outncopy), false, un, true, true, false},     \
  {tag #op "_olnucopy", fn_of(t.p##op##_olnucopy), false, un, false, false, true},    \
  {tag #op "_olnncopy", fn_of(t.p##op##_olnncopy), false, un, false, false, false},   \
  {tag #op "_oltucopy", fn_of(t.p##op##_oltucopy), false, un, false, true, true},     \
  {tag #op "_oltncopy", fn_of(t.p##op##_oltncopy), false, un, false, true, false}

// A table whose copies are rows: its inner and outer panel widths (of the
// precision the row checks).
struct copy_table {
  const char* name;
  const tesmira::target_table* t;
  int um, un;
};
inline void PrintTo(const copy_table& r, std::ostream* os) { *os << r.name; }

template <class T = double> std::vector<tri_copy_case> trmm_copies(const copy_table& r) {
  const auto& t = *r.t;
  if constexpr (std::is_same_v<T, float>)
    return {TRI_CASES(t, s, "s", r.um, r.un, trmm)};
  else
    return {TRI_CASES(t, d, "", r.um, r.un, trmm)};
}
template <class T = double> std::vector<tri_copy_case> trsm_copies(const copy_table& r) {
  const auto& t = *r.t;
  if constexpr (std::is_same_v<T, float>)
    return {TRI_CASES(t, s, "s", r.um, r.un, trsm)};
  else
    return {TRI_CASES(t, d, "", r.um, r.un, trsm)};
}

template <class Fn> inline Fn* slot_of(void* fn) { return reinterpret_cast<Fn*>(fn); }

// The marker NaNs of element type T: unwritten buffer places, unreadable
// source places.
template <class T> T unwritten() {
  if constexpr (std::is_same_v<T, float>)
    return marker<float>();
  else
    return kUnwritten;
}
template <class T> T poisoned() {
  if constexpr (std::is_same_v<T, float>)
    return poison<float>();
  else
    return kPoison;
}

// Mostly fractions, with signed zeros, infinities and NaN payloads (a quiet
// one and a negative signalling one) mixed in.
template <class T = double> T value(rng& g) {
  const bool single = std::is_same_v<T, float>;
  switch (g.next() % 24) {
    case 0: return T(-0.0);
    case 1: return T(0.0);
    case 2: return T(INFINITY);
    case 3: return T(-INFINITY);
    case 4:
      return single ? T(tesmira_test::from_fbits(0x7fc01234u))
                    : T(from_bits(0x7ff8000000001234ULL));
    case 5:
      return single ? T(tesmira_test::from_fbits(0xff800777u))
                    : T(from_bits(0xfff0000000000777ULL));
    default: return T(g.frac());
  }
}

template <class T> std::uint64_t bits_of(T v) {
  if constexpr (std::is_same_v<T, float>)
    return tesmira_test::fbits(v);
  else
    return bits(v);
}

inline std::string where(const char* name, i64 k, i64 w, i64 d, i64 place) {
  return std::string(name) + " k_extent=" + std::to_string(k) + " width=" +
         std::to_string(w) + " d=" + std::to_string(d) + " place=" +
         std::to_string(place);
}

// Compares a buffer (with 3 places of slack after the block) bit for bit.
template <class T>
void expect_buffer(const std::vector<T>& got, const std::vector<T>& want, const char* name,
                   i64 k, i64 w, i64 d, int* failures) {
  for (std::size_t p = 0; p < want.size(); ++p) {
    if (same_bits(got[p], want[p])) continue;
    if (++*failures <= 10)
      ADD_FAILURE() << where(name, k, w, d, i64(p)) << " got bits " << std::hex
                    << bits_of(got[p]) << " want " << bits_of(want[p]);
  }
}

// One TRMM or TRSM copy case. For TRMM the block lies at (pos_k, pos_w) of a
// matrix whose origin is passed; for TRSM the block itself is passed with
// diag_offset d.
template <class T>
void run_tri_copy(const tri_copy_case& cs, bool trsm, i64 k_extent, i64 width, i64 d,
                  i64 pos_k, rng& g, int* failures, i64 min_lda = 0) {
  const int u = cs.u;
  // A diagonal before the block (d < 0) moves the block down the matrix.
  const i64 pk = trsm ? 0 : pos_k + (d < 0 ? -d : 0);
  const i64 pos_w = trsm ? 0 : pk + d;
  // Rows and columns of the array reach past every index the block uses.
  const i64 ext = pk + pos_w + k_extent + width + 2;
  const i64 lda = ext + 3 > min_lda ? ext + 3 : min_lda;
  std::vector<T> a(std::size_t(lda * ext), poisoned<T>());
  std::vector<T> want(std::size_t(width * k_extent + 3), unwritten<T>());
  auto index = [&](i64 j, i64 kk) {
    const i64 r = cs.trans ? pos_w + j : pk + kk;
    const i64 c = cs.trans ? pk + kk : pos_w + j;
    return r + c * lda;
  };
  for (i64 j = 0; j < width; ++j)
    for (i64 kk = 0; kk < k_extent; ++kk) {
      const i64 off = kk - j - d;
      const i64 place = panel_place(width, k_extent, u, j, kk);
      T& w = want[std::size_t(place)];
      if (off == 0) {
        if (cs.unit) {
          w = T(1);
        } else {
          const T v = value<T>(g);
          a[std::size_t(index(j, kk))] = v;
          w = trsm ? T(1) / v : v;
        }
      } else if ((off < 0) == cs.leading()) {
        const T v = value<T>(g);
        a[std::size_t(index(j, kk))] = v;
        w = v;
      } else if (!trsm) {
        i64 s, pw;
        panel_of(width, u, j, &s, &pw);
        if (kk >= s + d && kk < s + d + pw) w = T(0);
      }
    }
  std::vector<T> buf(want.size(), unwritten<T>());
  if (trsm) {
    auto* f = slot_of<tesmira::tf_trsm_copy<T>>(cs.fn);
    f(k_extent, width, a.data(), lda, d, buf.data());
  } else {
    auto* f = slot_of<tesmira::tf_pcopy<T>>(cs.fn);
    f(k_extent, width, a.data(), lda, pk, pos_w, buf.data());
  }
  expect_buffer(buf, want, cs.name, k_extent, width, d, failures);
}

// Depths, widths and diagonal placements: every width that fits, diagonals
// on multiples of the panel width (as the drivers place them) and, beyond
// that, anywhere in or just outside the block.
template <class T = double> void sweep(const tri_copy_case& cs, bool trsm) {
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
          run_tri_copy<T>(cs, trsm, k, width, d, pos_k, g, &failures);
        }
  // Blocks wide enough for several panels to go in one pass over the depth,
  // at a leading dimension of 4 KiB (the passes without prefetching) and at
  // one just past it. A pass covers the same bytes at either precision, so
  // single blocks are twice as wide (and deep) in elements.
  constexpr i64 per8 = i64(8 / sizeof(T));
  const i64 deep = 40 * per8, ld4k = 4096 / i64(sizeof(T));
  for (i64 lda : {ld4k, ld4k + 3})
    for (i64 width : {16 * per8, 32 * per8 - 1, 32 * per8, 32 * per8 + 5})
      for (i64 d = -2; d + width <= deep + 1; ++d)
        for (i64 pos_k : {0, 3}) {
          if (trsm && pos_k) continue;
          run_tri_copy<T>(cs, trsm, deep, width, d, pos_k, g, &failures, lda);
        }
  EXPECT_EQ(failures, 0) << cs.name;
}

// SYMM copies: element (j, kk) is M(pos_w + j, pos_k + kk) of the full
// symmetric matrix, from upper or lower storage alike; the unstored triangle
// is poison and every place of the block is written.
// The four SYMM copies of a table at inner width um and outer width un.
template <class T>
void symm_sweep_at(const tesmira::target_table& t, int um, int un, i64 lda) {
  const i64 N = 40;
  rng g(99);
  std::vector<T> sym(std::size_t(N * N));
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r <= c; ++r)
      sym[std::size_t(r + c * N)] = sym[std::size_t(c + r * N)] = value<T>(g);
  std::vector<T> up(std::size_t(lda * N), poisoned<T>()), lo(up);
  for (i64 c = 0; c < N; ++c)
    for (i64 r = 0; r < N; ++r) {
      const T v = sym[std::size_t(r + c * N)];
      if (r <= c) up[std::size_t(r + c * lda)] = v;
      if (r >= c) lo[std::size_t(r + c * lda)] = v;
    }

  struct symm_case {
    const char* name;
    tesmira::tf_pcopy<T>* fn;
    int u;
    const std::vector<T>* src;
  };
#define SYMM_CASES(p)                                  \
  {#p "symm_iutcopy", t.p##symm_iutcopy, um, &up},     \
  {#p "symm_iltcopy", t.p##symm_iltcopy, um, &lo},     \
  {#p "symm_outcopy", t.p##symm_outcopy, un, &up},     \
  {#p "symm_oltcopy", t.p##symm_oltcopy, un, &lo}
  std::vector<symm_case> cases;
  if constexpr (std::is_same_v<T, float>)
    cases = {SYMM_CASES(s)};
  else
    cases = {SYMM_CASES(d)};
#undef SYMM_CASES
  int failures = 0;
  for (const auto& cs : cases)
    for (i64 pos_w : {0, 3, 8, 13, 16})
      for (i64 pos_k : {0, 2, 8, 17})
        for (i64 width = 0; pos_w + width <= N && width <= 2 * cs.u + 3; ++width)
          for (i64 k : {0, 1, 5, 8, 13, 17}) {
            if (pos_k + k > N) continue;
            std::vector<T> want(std::size_t(width * k + 3), unwritten<T>()), buf(want);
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
template <class T = double> void symm_sweep(const tesmira::target_table& t, int um, int un) {
  for (const i64 lda : {i64(43), 4096 / i64(sizeof(T))}) symm_sweep_at<T>(t, um, un, lda);
}

}  // namespace tri_copy_rows
