// Double-precision TRSM kernels of the HASWELL set (4 x 8 tiles), the
// SKYLAKEX set (16 x 2 tiles, fused updates in the tile solve) and the
// SANDYBRIDGE set (8 x 4 tiles), the NEHALEM set (2 x 8 tiles) and the
// PRESCOTT set (4 x 4 tiles), and the
// single-precision ones of the
// SANDYBRIDGE set (16 x 4 tiles), the NEHALEM set (4 x 8 tiles) and the
// PRESCOTT set (8 x 4 tiles). They
// subtract the solved part through the table's dgemm_kernel slot, so the
// tests point `kolvane` at a copy of the set's table whose slot holds a
// scalar model of the GEMM contract, and again at the set's table itself
// when its own kernel can run here (the single-precision kernels only on the
// set's own table). The order model below makes the same
// GEMM calls and solves each tile in scalar code (the fused 4 x 8 tile of
// HASWELL's RN with its fused multiply-adds); kernel and model must agree
// bit for bit in C and in both panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "haswell_dtri_support.h"

using namespace dtri;

namespace {

struct tile_span {
  i64 start, size;
};
std::vector<tile_span> spans(i64 extent, int u, bool backward) {
  std::vector<tile_span> v;
  i64 s = 0;
  for (; s + u <= extent; s += u) v.push_back({s, u});
  for (i64 h = u / 2; h >= 1; h /= 2)
    if (extent & h) v.push_back({s, h}), s += h;
  if (backward) std::reverse(v.begin(), v.end());
  return v;
}

enum class kind { LN, LT, RN, RT };

// A kernel set under test: its table, tile widths and solve order.
struct set_desc {
  const char* name;
  const tesmira::target_table* t;
  int um, un;
  bool fused_solve;    // the tile solve's updates are fused multiply-adds
  bool rn_fused_tile;  // RN's full tiles are HASWELL's fused 4 x 8 tile
  bool (*own_gemm_runs)();
};

bool skylakex_gemm_runs() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

bool always() { return true; }

const set_desc kHaswell{"HASWELL", &kolvane_HASWELL, 4, 8, false, true, &haswell_dgemm_built};
const set_desc kSkylakex{"SKYLAKEX", &kolvane_SKYLAKEX, 16, 2, true, false, &skylakex_gemm_runs};
const set_desc kSandybridge{"SANDYBRIDGE", &kolvane_SANDYBRIDGE, 8, 4, false, false, &always};
const set_desc kNehalem{"NEHALEM", &kolvane_NEHALEM, 2, 8, false, false, &always};
const set_desc kPrescott{"PRESCOTT", &kolvane_PRESCOTT, 4, 4, false, false, &always};
const set_desc kSandybridgeSingle{"SANDYBRIDGE", &kolvane_SANDYBRIDGE, 16, 4, false, false,
                                  &always};
const set_desc kNehalemSingle{"NEHALEM", &kolvane_NEHALEM, 4, 8, false, false, &always};
const set_desc kPrescottSingle{"PRESCOTT", &kolvane_PRESCOTT, 8, 4, false, false, &always};
bool is_left(kind k) { return k == kind::LN || k == kind::LT; }
bool is_forward(kind k) { return k == kind::LT || k == kind::RN; }

template <class T = double>
tesmira::tf_tri_kernel<T>* kernel_of(kind k, const set_desc& sd) {
  const auto& t = *sd.t;
  if constexpr (std::is_same_v<T, float>) {
    switch (k) {
      case kind::LN: return t.strsm_kernel_LN;
      case kind::LT: return t.strsm_kernel_LT;
      case kind::RN: return t.strsm_kernel_RN;
      default: return t.strsm_kernel_RT;
    }
  } else {
    switch (k) {
      case kind::LN: return t.dtrsm_kernel_LN;
      case kind::LT: return t.dtrsm_kernel_LT;
      case kind::RN: return t.dtrsm_kernel_RN;
      default: return t.dtrsm_kernel_RT;
    }
  }
}
const char* name_of(kind k) {
  const char* n[] = {"LN", "LT", "RN", "RT"};
  return n[int(k)];
}

void gemm_sub(i64 h, i64 w, i64 depth, const double* a, const double* b, double* c, i64 ldc) {
  kolvane->dgemm_kernel(h, w, depth, -1.0, a, b, c, ldc);
}
void gemm_sub(i64 h, i64 w, i64 depth, const float* a, const float* b, float* c, i64 ldc) {
  kolvane->sgemm_kernel(h, w, depth, -1.0f, a, b, c, ldc);
}

// Marker NaNs of either precision (poison: never read; unwritten: never
// written), and equality of bits.
template <class T> T poison();
template <> double poison<double>() { return kPoison; }
template <> float poison<float>() { return tesmira_test::from_fbits(0x7fc0f00du); }
template <class T> bool same_bits(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// The order of operations of the four kernels, tile by tile.
template <class T>
void model(kind kd, i64 m, i64 n, i64 k, T* pa, T* pb, T* c, i64 ldc,
           i64 doff, const set_desc& sd) {
  auto sub = [&](T cv, T x, T t) {
    return sd.fused_solve ? std::fma(-x, t, cv) : cv - x * t;
  };
  if (m <= 0 || n <= 0) return;
  const bool left = is_left(kd), fwd = is_forward(kd);
  i64 d = left ? 0 : (fwd ? -doff : n - doff);
  for (const auto& cg : spans(n, sd.un, !left && !fwd)) {
    if (left) d = fwd ? doff : m + doff;
    for (const auto& rt : spans(m, sd.um, left && !fwd)) {
      const i64 h = rt.size, w = cg.size;
      T* a = pa + rt.start * k;
      T* b = pb + cg.start * k;
      T* ct = c + rt.start + cg.start * ldc;
      auto C = [&](i64 i, i64 j) -> T& { return ct[i + j * ldc]; };
      if (sd.rn_fused_tile && kd == kind::RN && h == 4 && w == 8) {
        // Fused tile: product of the solved depths by fused multiply-adds,
        // subtracted once, then the solve with fused updates.
        T t[4][8];
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 8; ++j) {
            T p = T(0);
            for (i64 kk = 0; kk < d; ++kk) p = std::fma(a[kk * 4 + i], b[kk * 8 + j], p);
            t[i][j] = C(i, j) - p;
          }
        const T* tri = b + d * 8;
        for (int i = 0; i < 8; ++i)
          for (int j = 0; j < 4; ++j) {
            const T x = t[j][i] * tri[i * 8 + i];
            a[(d + i) * 4 + j] = x;
            C(j, i) = x;
            for (int l = i + 1; l < 8; ++l) t[j][l] = std::fma(-x, tri[i * 8 + l], t[j][l]);
          }
      } else if (left) {
        const i64 base = fwd ? d : d - h;  // first depth of the diagonal block
        if (fwd && d > 0) gemm_sub(h, w, d, a, b, ct, ldc);
        if (!fwd && k - d > 0) gemm_sub(h, w, k - d, a + d * h, b + d * w, ct, ldc);
        for (i64 s = 0; s < h; ++s) {
          const i64 i = fwd ? s : h - 1 - s;
          for (i64 j = 0; j < w; ++j) {
            const T x = C(i, j) * a[(base + i) * h + i];
            b[(base + i) * w + j] = x;
            C(i, j) = x;
            for (i64 l = fwd ? i + 1 : 0; l < (fwd ? h : i); ++l)
              C(l, j) = sub(C(l, j), x, a[(base + i) * h + l]);
          }
        }
        d += fwd ? h : -h;
      } else {
        const i64 base = fwd ? d : d - w;
        if (fwd && d > 0) gemm_sub(h, w, d, a, b, ct, ldc);
        if (!fwd && k - d > 0) gemm_sub(h, w, k - d, a + d * h, b + d * w, ct, ldc);
        for (i64 s = 0; s < w; ++s) {
          const i64 i = fwd ? s : w - 1 - s;
          for (i64 j = 0; j < h; ++j) {
            const T x = C(j, i) * b[(base + i) * w + i];
            a[(base + i) * h + j] = x;
            C(j, i) = x;
            for (i64 l = fwd ? i + 1 : 0; l < (fwd ? w : i); ++l)
              C(j, l) = sub(C(j, l), x, b[(base + i) * w + l]);
          }
        }
      }
    }
    if (!left) d += fwd ? cg.size : -cg.size;
  }
}

// One problem: the triangle's panel with reciprocal-sized diagonal values,
// its other side poison; right-hand-side panel and C with values.
template <class T = double>
struct problem {
  kind kd;
  i64 m, n, k, doff, ldc;
  std::vector<T> pa, pb, c;

  problem(kind kd_, i64 m_, i64 n_, i64 k_, i64 doff_, rng& g, const set_desc& sd)
      : kd(kd_), m(m_), n(n_), k(k_), doff(doff_), ldc(m_ + 2) {
    const bool left = is_left(kd);
    const i64 tw = left ? m : n;  // width of the triangle's panel
    const int u = left ? sd.um : sd.un;
    std::vector<T> tri(std::size_t(tw * k), poison<T>());
    for (i64 j = 0; j < tw; ++j) {
      const i64 dj = left ? j + doff : j - doff;  // diagonal depth of j
      for (i64 kk = 0; kk < k; ++kk) {
        const bool stored = kk == dj || ((kk < dj) == is_forward(kd));
        if (stored)
          tri[std::size_t(panel_place(tw, k, u, j, kk))] =
              T(kk == dj ? 0.75 + 0.5 * std::fabs(g.frac()) : 0.25 * g.frac());
      }
    }
    std::vector<T> rhs(std::size_t((left ? n : m) * k));
    for (auto& v : rhs) v = T(g.frac());
    pa = left ? tri : rhs;
    pb = left ? rhs : tri;
    c.assign(std::size_t(ldc * (n + 1)), T(0));
    for (auto& v : c) v = T(g.frac());
  }
};

template <class T>
void expect_same(const std::vector<T>& got, const std::vector<T>& want,
                 const std::string& what, int* failures) {
  for (std::size_t i = 0; i < want.size(); ++i)
    if (!same_bits(got[i], want[i]) && ++*failures <= 10)
      ADD_FAILURE() << what << " at " << i << ": " << got[i] << " want " << want[i];
}

template <class T>
std::string label(const problem<T>& p, const char* part) {
  return std::string(name_of(p.kd)) + " m=" + std::to_string(p.m) + " n=" +
         std::to_string(p.n) + " k=" + std::to_string(p.k) + " doff=" +
         std::to_string(p.doff) + " " + part;
}

// Kernel against the model over sizes with every tail, diagonal positions
// inside the depth, alpha 2 (which the kernels ignore); afterwards the
// solved values stand in the right-hand-side panel exactly as in C.
template <class T = double>
void sweep_against_model(const set_desc& sd) {
  rng g(23);
  int failures = 0;
  // Every tail of the tile height and of the panel width (with 2-column
  // panels, also more column groups than one update takes at a time; with
  // 16-row tiles, more row tiles than one pass of a right update takes).
  const std::vector<i64> ms =
      sd.um == 16  ? std::vector<i64>{0, 1, 2, 3, 5, 8, 15, 16, 17, 31, 40, 81, 112}
      : sd.um == 8 ? std::vector<i64>{0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17}
                   : std::vector<i64>{0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13};
  const std::vector<i64> ns = sd.un == 2   ? std::vector<i64>{0, 1, 2, 3, 5, 6, 11, 13, 22}
                              : sd.un == 4 ? std::vector<i64>{0, 1, 2, 3, 4, 5, 7, 8, 9}
                                           : std::vector<i64>{0, 1, 2, 3, 4, 7, 8, 9, 12, 16, 17, 25};
  for (kind kd : {kind::LN, kind::LT, kind::RN, kind::RT})
    for (i64 m : ms)
      for (i64 n : ns)
        for (i64 extra : {0, 4, 5}) {
          // Right side: the whole diagonal block, diag_offset 0 and n = k;
          // left side: m rows of a block of depth m + extra.
          if (!is_left(kd) && extra) continue;
          const i64 k = is_left(kd) ? m + extra : n;
          std::vector<i64> doffs = {0};
          if (extra) doffs.push_back(extra);
          for (i64 doff : doffs) {
            problem<T> want(kd, m, n, k, doff, g, sd);
            problem<T> got = want;
            kernel_of<T>(kd, sd)(m, n, k, T(2), got.pa.data(), got.pb.data(), got.c.data(), got.ldc,
                              doff);
            model(kd, m, n, k, want.pa.data(), want.pb.data(), want.c.data(), want.ldc, doff, sd);
            expect_same(got.c, want.c, label(got, "C"), &failures);
            expect_same(got.pa, want.pa, label(got, "pack_a"), &failures);
            expect_same(got.pb, want.pb, label(got, "pack_b"), &failures);
            // The packed right-hand sides hold the solution as stored in C.
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < m; ++i) {
                const T x = got.c[std::size_t(i + j * got.ldc)];
                const T packed =
                    is_left(kd) ? got.pb[std::size_t(panel_place(n, k, sd.un, j, i + doff))]
                                : got.pa[std::size_t(panel_place(m, k, sd.um, i, j - doff))];
                if (!same_bits(x, packed) && ++failures <= 10)
                  ADD_FAILURE() << label(got, "packed solution") << " (" << i << ", " << j << ")";
              }
          }
        }
  EXPECT_EQ(failures, 0);
}

// The sweep with the set's table under a model GEMM slot, or (own) under
// its own GEMM kernel.
template <class T = double>
void against_model(const set_desc& sd, bool own) {
  table_guard guard(own, *sd.t, sd.um, sd.un);
  sweep_against_model<T>(sd);
}

}  // namespace

TEST(HaswellDtriTrsm, KernelsMatchOrderModelWithModelGemm) { against_model(kHaswell, false); }

TEST(HaswellDtriTrsm, KernelsMatchOrderModelWithHaswellGemm) {
  if (!haswell_dgemm_built()) GTEST_SKIP() << "dgemm_kernel_HASWELL is not built";
  against_model(kHaswell, true);
}

TEST(SkylakexDtriTrsm, KernelsMatchOrderModelWithModelGemm) { against_model(kSkylakex, false); }

TEST(SkylakexDtriTrsm, KernelsMatchOrderModelWithSkylakexGemm) {
  if (!skylakex_gemm_runs()) GTEST_SKIP() << "this CPU lacks AVX-512 F/DQ/VL";
  against_model(kSkylakex, true);
}

TEST(SandybridgeDtriTrsm, KernelsMatchOrderModelWithModelGemm) {
  against_model(kSandybridge, false);
}
TEST(SandybridgeDtriTrsm, KernelsMatchOrderModelWithSandybridgeGemm) {
  against_model(kSandybridge, true);
}
// The single kernels call the sgemm_kernel slot, which the set's table
// holds (the model table replaces only the double and double-complex GEMM
// slots): the model makes the same calls.
TEST(SandybridgeStriTrsm, KernelsMatchOrderModelWithSandybridgeGemm) {
  against_model<float>(kSandybridgeSingle, true);
}
TEST(NehalemStriTrsm, KernelsMatchOrderModelWithNehalemGemm) {
  against_model<float>(kNehalemSingle, true);
}
TEST(PrescottStriTrsm, KernelsMatchOrderModelWithPrescottGemm) {
  against_model<float>(kPrescottSingle, true);
}

// A left solve cut into row slices of one packed triangle (as the
// factorizations call it: pack_a advanced to the slice, diag_offset = its
// first row), in the kernel's direction, equals one call over all rows.
TEST(HaswellDtriTrsm, LeftSolveInRowSlicesEqualsOneCall) {
  table_guard guard;
  rng g(31);
  for (kind kd : {kind::LT, kind::LN})
    for (i64 n : {3, 8, 13}) {
      const i64 m = 11, k = 11, cut = 8;
      problem whole(kd, m, n, k, 0, g, kHaswell);
      problem parts = whole;
      kernel_of(kd, kHaswell)(m, n, k, -1.0, whole.pa.data(), whole.pb.data(), whole.c.data(), whole.ldc, 0);
      auto slice = [&](i64 r0, i64 rows) {
        kernel_of(kd, kHaswell)(rows, n, k, -1.0, parts.pa.data() + r0 * k, parts.pb.data(),
                      parts.c.data() + r0, parts.ldc, r0);
      };
      if (kd == kind::LT) {
        slice(0, cut);
        slice(cut, m - cut);
      } else {
        slice(cut, m - cut);
        slice(0, cut);
      }
      int failures = 0;
      expect_same(parts.c, whole.c, label(whole, "C"), &failures);
      expect_same(parts.pb, whole.pb, label(whole, "pack_b"), &failures);
      EXPECT_EQ(failures, 0);
    }
}

namespace {

struct trsm_pair {
  const char* name;
  bool left, upper, trans, unit;
  tesmira::tf_trsm_copy<double>* copy;
  kind kd;
};

// Every copy with the kernel its side, triangle and transposition call for,
// packed as the drivers pack a diagonal block (left side in row blocks of 8,
// or 16 for 16-row tiles, with diag_offset = first row, in the order of the
// solve; right side whole),
// solves op(A) X = B or X op(A) = B exactly: X and the triangle are small
// integers, the diagonal powers of two. The unstored triangle and a unit
// diagonal are poison.
void solve_exactly(const set_desc& sd) {
  const auto& t = *sd.t;
  const bool wide = sd.um == 16;
  const i64 blk = wide ? 16 : 8;  // row block of the left solves
  const trsm_pair pairs[] = {
      {"LNUU", true, true, false, true, t.dtrsm_iutucopy, kind::LN},
      {"LNUN", true, true, false, false, t.dtrsm_iutncopy, kind::LN},
      {"LTUU", true, true, true, true, t.dtrsm_iunucopy, kind::LT},
      {"LTUN", true, true, true, false, t.dtrsm_iunncopy, kind::LT},
      {"LNLU", true, false, false, true, t.dtrsm_iltucopy, kind::LT},
      {"LNLN", true, false, false, false, t.dtrsm_iltncopy, kind::LT},
      {"LTLU", true, false, true, true, t.dtrsm_ilnucopy, kind::LN},
      {"LTLN", true, false, true, false, t.dtrsm_ilnncopy, kind::LN},
      {"RNUU", false, true, false, true, t.dtrsm_ounucopy, kind::RN},
      {"RNUN", false, true, false, false, t.dtrsm_ounncopy, kind::RN},
      {"RTUU", false, true, true, true, t.dtrsm_outucopy, kind::RT},
      {"RTUN", false, true, true, false, t.dtrsm_outncopy, kind::RT},
      {"RNLU", false, false, false, true, t.dtrsm_olnucopy, kind::RT},
      {"RNLN", false, false, false, false, t.dtrsm_olnncopy, kind::RT},
      {"RTLU", false, false, true, true, t.dtrsm_oltucopy, kind::RN},
      {"RTLN", false, false, true, false, t.dtrsm_oltncopy, kind::RN},
  };
  for (bool real_gemm : {false, true}) {
    if (real_gemm && !sd.own_gemm_runs()) continue;
    table_guard guard(real_gemm, t, sd.um, sd.un);
    rng g(41);
    for (const auto& p : pairs) {
      const i64 N = p.left ? (wide ? 37 : 13) : 17, other = p.left ? 10 : 9, lda = N + 1;
      std::vector<double> a(std::size_t(lda * N), kPoison);
      const double pow2[] = {1.0, 2.0, 0.5, -2.0, 4.0, -1.0};
      for (i64 c = 0; c < N; ++c)
        for (i64 r = 0; r < N; ++r)
          if (r == c && !p.unit)
            a[std::size_t(r + c * lda)] = pow2[g.next() % 6];
          else if (r != c && (r < c) == p.upper)
            a[std::size_t(r + c * lda)] = g.small_int(-2, 2);
      auto op = [&](i64 r, i64 c) {  // op(A) with its unit diagonal
        const i64 sr = p.trans ? c : r, sc = p.trans ? r : c;
        if (sr == sc) return p.unit ? 1.0 : a[std::size_t(sr + sc * lda)];
        return (sr < sc) == p.upper ? a[std::size_t(sr + sc * lda)] : 0.0;
      };
      const i64 xm = p.left ? N : other, xn = p.left ? other : N;
      std::vector<double> x(std::size_t(xm * xn));
      for (auto& v : x) v = g.small_int(-3, 3);
      const i64 ldc = xm + 1;
      std::vector<double> c(std::size_t(ldc * xn), 0.0);
      for (i64 j = 0; j < xn; ++j)
        for (i64 i = 0; i < xm; ++i) {
          double s = 0;
          for (i64 l = 0; l < N; ++l)
            s += p.left ? op(i, l) * x[std::size_t(l + j * xm)] : x[std::size_t(i + l * xm)] * op(l, j);
          c[std::size_t(i + j * ldc)] = s;
        }
      auto* kern = kernel_of(p.kd, sd);
      if (p.left) {
        // Right-hand sides as the outer GEMM copy packs rows of B.
        auto pb = pack_panel(xn, N, sd.un, [&](i64 j, i64 kk, int) { return c[std::size_t(kk + j * ldc)]; });
        std::vector<i64> starts;
        for (i64 is = 0; is < N; is += blk) starts.push_back(is);
        if (p.kd == kind::LN) std::reverse(starts.begin(), starts.end());
        for (i64 is : starts) {
          const i64 rows = std::min<i64>(blk, N - is);
          // Block rows is ... for a t copy, columns for an n copy.
          const double* src = a.data() + (p.trans ? is * lda : is);
          std::vector<double> pa(std::size_t(rows * N), kUnwritten);
          p.copy(N, rows, src, lda, is, pa.data());
          kern(rows, xn, N, -1.0, pa.data(), pb.data(), c.data() + is, ldc, is);
        }
      } else {
        auto pa = pack_panel(xm, N, sd.um, [&](i64 i, i64 kk, int) { return c[std::size_t(i + kk * ldc)]; });
        std::vector<double> pb(std::size_t(N * N), kUnwritten);
        p.copy(N, N, a.data(), lda, 0, pb.data());
        kern(xm, N, N, -1.0, pa.data(), pb.data(), c.data(), ldc, 0);
      }
      for (i64 j = 0; j < xn; ++j)
        for (i64 i = 0; i < xm; ++i)
          ASSERT_EQ(c[std::size_t(i + j * ldc)], x[std::size_t(i + j * xm)])
              << sd.name << " " << p.name << (real_gemm ? " (own gemm)" : " (model gemm)")
              << " at (" << i << ", " << j << ")";
    }
  }
}

}  // namespace

TEST(HaswellDtriTrsm, CopiesAndKernelsSolveExactly) { solve_exactly(kHaswell); }
TEST(SkylakexDtriTrsm, CopiesAndKernelsSolveExactly) { solve_exactly(kSkylakex); }
TEST(SandybridgeDtriTrsm, CopiesAndKernelsSolveExactly) { solve_exactly(kSandybridge); }
TEST(NehalemDtriTrsm, KernelsMatchOrderModelWithModelGemm) { against_model(kNehalem, false); }
TEST(NehalemDtriTrsm, KernelsMatchOrderModelWithNehalemGemm) { against_model(kNehalem, true); }
TEST(NehalemDtriTrsm, CopiesAndKernelsSolveExactly) { solve_exactly(kNehalem); }
TEST(PrescottDtriTrsm, KernelsMatchOrderModelWithPrescottGemm) { against_model(kPrescott, true); }
TEST(PrescottDtriTrsm, CopiesAndKernelsSolveExactly) { solve_exactly(kPrescott); }
