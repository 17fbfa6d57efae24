// HASWELL double-precision TRMM kernels: bit for bit against a scalar model
// of their depth ranges and rounding (fused multiply-adds in full 4 x 8
// tiles only), with C and every unread panel place holding poison; and, with
// the TRMM copies, the triangular product of every copy/kernel pair, in
// which an infinity of B meets only the elements the triangle really holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tri_kernel_support.h"

using namespace dtri;

namespace {

struct tile_span {
  i64 start, size;
};
// Panels of an extent: full ones of u, then the tails u/2 ... 1.
std::vector<tile_span> spans(i64 extent, int u) {
  std::vector<tile_span> v;
  i64 s = 0;
  for (; s + u <= extent; s += u) v.push_back({s, u});
  for (i64 h = u / 2; h >= 1; h /= 2)
    if (extent & h) v.push_back({s, h}), s += h;
  return v;
}

struct trmm_kernel_case {
  const char* name;
  tesmira::tf_tri_kernel<double>* fn;
  bool left, from_start;  // depths from 0 up to the diagonal step's end
};

// Every tile in kernel order, with the depth range [lo, hi) of its element
// (r, q): each row (left) or column (right) of the triangle starts (LN, RT)
// or ends (LT, RN) at its own diagonal depth.
struct elem_range {
  const trmm_kernel_case& kc;
  i64 d, k;
  void get(i64 r, i64 q, i64* lo, i64* hi) const {
    const i64 t = kc.left ? r : q;
    *lo = kc.from_start ? 0 : std::max<i64>(0, d + t);
    *hi = kc.from_start ? std::min<i64>(k, d + t + 1) : k;
  }
};
template <class F>
void for_tiles(const trmm_kernel_case& kc, i64 m, i64 n, i64 k, i64 doff, F f) {
  for (const auto& cp : spans(n, 8))
    for (const auto& rp : spans(m, 4)) {
      const i64 d = kc.left ? doff + rp.start : cp.start - doff;
      f(rp, cp, elem_range{kc, d, k});
    }
}

}  // namespace

TEST(HaswellDtriTrmm, KernelsMatchOrderModel) {
  const trmm_kernel_case kernels[] = {
      {"LN", kolvane_HASWELL.dtrmm_kernel_LN, true, false},
      {"LT", kolvane_HASWELL.dtrmm_kernel_LT, true, true},
      {"RN", kolvane_HASWELL.dtrmm_kernel_RN, false, true},
      {"RT", kolvane_HASWELL.dtrmm_kernel_RT, false, false},
  };
  rng g(5);
  int failures = 0;
  for (const auto& kc : kernels)
    for (i64 m : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12})
      for (i64 n : {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 24})
        for (i64 extra : {0, 1, 4, 5})
          for (bool shifted : {false, true}) {
            const i64 k = (kc.left ? m : n) + extra;
            const i64 doff = shifted ? (kc.left ? extra : -extra) : 0;
            if (shifted && extra == 0) continue;
            const double alpha = shifted ? 1.5 : 1.0;
            // Values where tiles read, poison everywhere else.
            std::vector<double> pa(std::size_t(m * k), kPoison), pb(std::size_t(n * k), kPoison);
            for_tiles(kc, m, n, k, doff, [&](tile_span rp, tile_span cp, elem_range er) {
              for (i64 r = 0; r < rp.size; ++r)
                for (i64 q = 0; q < cp.size; ++q) {
                  i64 lo, hi;
                  er.get(r, q, &lo, &hi);
                  for (i64 kk = lo; kk < hi; ++kk) {
                    pa[std::size_t(rp.start * k + kk * rp.size + r)] = 1.0;
                    pb[std::size_t(cp.start * k + kk * cp.size + q)] = 1.0;
                  }
                }
            });
            for (auto* v : {&pa, &pb})
              for (double& x : *v)
                if (!same(x, kPoison)) x = g.frac();
            const i64 ldc = m + 3;
            std::vector<double> c(std::size_t(ldc * (n + 1)));
            for (std::size_t i = 0; i < c.size(); ++i) c[i] = 1000.0 + double(i);
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < m; ++i) c[std::size_t(i + j * ldc)] = kPoison;
            std::vector<double> want(c);
            for_tiles(kc, m, n, k, doff, [&](tile_span rp, tile_span cp, elem_range er) {
              const bool full = rp.size == 4 && cp.size == 8;
              for (i64 r = 0; r < rp.size; ++r)
                for (i64 q = 0; q < cp.size; ++q) {
                  i64 lo, hi;
                  er.get(r, q, &lo, &hi);
                  double s = 0.0;
                  for (i64 kk = lo; kk < hi; ++kk) {
                    const double a = pa[std::size_t(rp.start * k + kk * rp.size + r)];
                    const double b = pb[std::size_t(cp.start * k + kk * cp.size + q)];
                    s = full ? std::fma(a, b, s) : s + a * b;
                  }
                  want[std::size_t(rp.start + r + (cp.start + q) * ldc)] = alpha * s;
                }
            });
            kc.fn(m, n, k, alpha, pa.data(), pb.data(), c.data(), ldc, doff);
            for (std::size_t i = 0; i < c.size(); ++i)
              if (!same(c[i], want[i]) && ++failures <= 10)
                ADD_FAILURE() << kc.name << " m=" << m << " n=" << n << " k=" << k
                              << " doff=" << doff << " at " << i << ": " << c[i]
                              << " want " << want[i];
          }
  EXPECT_EQ(failures, 0);
}

namespace {

struct trmm_pair {
  const char* name;
  bool left, upper, trans, unit;
  tesmira::tf_pcopy<double>* copy;
  tesmira::tf_tri_kernel<double>* kernel;
};

// The triangle of A as op(A) sees it (unit diagonal as 1).
double op_a(const trmm_pair& p, const std::vector<double>& a, i64 lda, i64 r, i64 c) {
  const i64 sr = p.trans ? c : r, sc = p.trans ? r : c;
  if (sr == sc) return p.unit ? 1.0 : a[std::size_t(sr + sc * lda)];
  if ((sr < sc) != p.upper) return 0.0;
  return a[std::size_t(sr + sc * lda)];
}

}  // namespace

// Every copy with the kernel its side, triangle and transposition call for,
// packed as the drivers pack a diagonal block: left side in row blocks of 8
// (diag_offset = first row), right side in column slices of 8 (diag_offset =
// -first column) and in one call over the whole block. Integer data, so the
// product is exact; the unstored triangle (and a unit diagonal) is poison.
TEST(HaswellDtriTrmm, CopiesAndKernelsFormTheTriangularProduct) {
  const auto& t = kolvane_HASWELL;
  const trmm_pair pairs[] = {
      {"LNUU", true, true, false, true, t.dtrmm_iutucopy, t.dtrmm_kernel_LN},
      {"LNUN", true, true, false, false, t.dtrmm_iutncopy, t.dtrmm_kernel_LN},
      {"LTUU", true, true, true, true, t.dtrmm_iunucopy, t.dtrmm_kernel_LT},
      {"LTUN", true, true, true, false, t.dtrmm_iunncopy, t.dtrmm_kernel_LT},
      {"LNLU", true, false, false, true, t.dtrmm_iltucopy, t.dtrmm_kernel_LT},
      {"LNLN", true, false, false, false, t.dtrmm_iltncopy, t.dtrmm_kernel_LT},
      {"LTLU", true, false, true, true, t.dtrmm_ilnucopy, t.dtrmm_kernel_LN},
      {"LTLN", true, false, true, false, t.dtrmm_ilnncopy, t.dtrmm_kernel_LN},
      {"RNUU", false, true, false, true, t.dtrmm_ounucopy, t.dtrmm_kernel_RN},
      {"RNUN", false, true, false, false, t.dtrmm_ounncopy, t.dtrmm_kernel_RN},
      {"RTUU", false, true, true, true, t.dtrmm_outucopy, t.dtrmm_kernel_RT},
      {"RTUN", false, true, true, false, t.dtrmm_outncopy, t.dtrmm_kernel_RT},
      {"RNLU", false, false, false, true, t.dtrmm_olnucopy, t.dtrmm_kernel_RT},
      {"RNLN", false, false, false, false, t.dtrmm_olnncopy, t.dtrmm_kernel_RT},
      {"RTLU", false, false, true, true, t.dtrmm_oltucopy, t.dtrmm_kernel_RN},
      {"RTLN", false, false, true, false, t.dtrmm_oltncopy, t.dtrmm_kernel_RN},
  };
  rng g(17);
  for (const auto& p : pairs)
    for (bool sliced : {true, false}) {
      const i64 N = p.left ? 13 : 19, other = p.left ? 11 : 7, lda = N + 2;
      std::vector<double> a(std::size_t(lda * N), kPoison);
      for (i64 c = 0; c < N; ++c)
        for (i64 r = 0; r < N; ++r)
          if ((r == c && !p.unit) || (r != c && (r < c) == p.upper))
            a[std::size_t(r + c * lda)] = g.small_int(-4, 4);
      // B: N x other (left) or other x N (right), packed as the GEMM copies do.
      const i64 bm = p.left ? N : other, bn = p.left ? other : N;
      std::vector<double> b(std::size_t(bm * bn));
      for (auto& v : b) v = g.small_int(-5, 5);
      b[std::size_t(g.next() % b.size())] = INFINITY;
      b[std::size_t(g.next() % b.size())] = -INFINITY;
      const i64 ldc = (p.left ? N : other) + 2;
      std::vector<double> c(std::size_t(ldc * bn), kPoison);
      if (p.left) {
        auto pb = pack_panel(bn, N, 8, [&](i64 j, i64 kk, int) { return b[std::size_t(kk + j * bm)]; });
        for (i64 is = 0; is < N; is += sliced ? 8 : N) {
          const i64 min_i = std::min<i64>(sliced ? 8 : N, N - is);
          std::vector<double> pa(std::size_t(min_i * N), kUnwritten);
          p.copy(N, min_i, a.data(), lda, 0, is, pa.data());
          p.kernel(min_i, bn, N, 1.0, pa.data(), pb.data(), c.data() + is, ldc, is);
        }
      } else {
        auto pa = pack_panel(bm, N, 4, [&](i64 i, i64 kk, int) { return b[std::size_t(i + kk * bm)]; });
        std::vector<double> pb(std::size_t(N * N), kUnwritten);
        const i64 step = sliced ? 8 : N;
        for (i64 jjs = 0; jjs < N; jjs += step)
          p.copy(N, std::min(step, N - jjs), a.data(), lda, 0, jjs, pb.data() + N * jjs);
        for (i64 jjs = 0; jjs < N; jjs += step)
          p.kernel(bm, std::min(step, N - jjs), N, 1.0, pa.data(), pb.data() + N * jjs,
                   c.data() + jjs * ldc, ldc, -jjs);
      }
      for (i64 j = 0; j < bn; ++j)
        for (i64 i = 0; i < bm; ++i) {
          // Over the triangle's own elements only.
          double want = 0;
          for (i64 l = 0; l < N; ++l) {
            const i64 r = p.left ? i : l, q = p.left ? l : j;
            if (r != q && ((p.trans ? q < r : r < q) != p.upper)) continue;
            want += p.left ? op_a(p, a, lda, i, l) * b[std::size_t(l + j * bm)]
                           : b[std::size_t(i + l * bm)] * op_a(p, a, lda, l, j);
          }
          const double got = c[std::size_t(i + j * ldc)];
          ASSERT_TRUE(got == want || (std::isnan(got) && std::isnan(want)))
              << p.name << (sliced ? " sliced" : " whole") << " at (" << i << ", " << j
              << "): " << got << " want " << want;
        }
    }
}

// The zeros that the copy stores opposite the diagonal are not multiplied
// in: an infinity of B at depth 0 reaches row 0 only, the row whose triangle
// holds a value there.
TEST(HaswellDtriTrmm, StoredZerosDoNotMeetInfinities) {
  std::vector<double> a(16, kPoison);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r <= c; ++r) a[std::size_t(r + 4 * c)] = 1.0;
  std::vector<double> pa(16, kUnwritten), pb(32, 1.0), c(32, kPoison);
  kolvane_HASWELL.dtrmm_iutncopy(4, 4, a.data(), 4, 0, 0, pa.data());
  pb[0] = INFINITY;
  kolvane_HASWELL.dtrmm_kernel_LN(4, 8, 4, 1.0, pa.data(), pb.data(), c.data(), 4, 0);
  EXPECT_EQ(c[0], INFINITY);
  for (int j = 0; j < 8; ++j)
    for (int r = j == 0 ? 1 : 0; r < 4; ++r)
      EXPECT_EQ(c[std::size_t(r + 4 * j)], 4.0 - r) << r << "," << j;
}
