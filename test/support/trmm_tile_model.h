// Scalar models of the TRMM micro-kernels' orders (kernel/shared/
// trmm_kernel.h, and the GEMM engine's TRMM tiles in kernel/shared/
// gemm_engine.h): C := alpha * the sum of A(i, l) B(l, j) over a depth
// window, from +0 in increasing depth, one multiply-add a step (fused, or a
// rounded product then the sum); C is not read. Panels are packed at inner
// width mr and outer width nr (support/packed_panel_model.h). The real
// 4 x 8 double kernels fuse in their full tiles only (fused_full_tiles).
//
// The window of element (i, j), d the diagonal offset, in a tile of h rows
// from i0 and w columns from j0, clamped to [0, k):
//   left,  from the diagonal (LN): [d + r0, k)    to it (LT): [0, d + r1)
//   right, to the diagonal (RN):  [0, c1 - d)     from it (RT): [c0 - d, k)
// where r0 = i, r1 = i + 1, c0 = j, c1 = j + 1 for the windows of each row
// or column (the real kernels), or r0 = i0, r1 = i0 + h, c0 = j0, c1 = j0 + w
// for the tile's window (the complex kernels and the engine's tiles, which
// multiply in what the copies store opposite the diagonal inside it).
//
// Complex (interleaved pairs): P = sum a * re(b), Q = sum a * im(b), each
// step one multiply-add a part, P negated (negative steps) when A is
// conjugated, Q when B is; x = (P.re - Q.im, P.im + Q.re), or with A
// conjugated (Q.im - P.re, Q.re + P.im); C = (x.re ar - x.im ai, x.im ar +
// x.re ai), rounded products. BARCELONA's complex kernels: ctrmm_own_order.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/target_table.h"

#include "support/cgemm_engine_model.h"
#include "support/model_operands.h"
#include "support/packed_panel_model.h"

namespace tesmira_test {

struct trmm_shape {
  bool left;       // the triangle in A (rows) or in B (columns)
  bool from_diag;  // LN and RT: the window runs from the diagonal to k
  bool tile;       // one window a tile instead of one a row or column
  int mr, nr;
  // The steps fused in the full mr x nr tiles, whatever the model's
  // `fused` says for the others (the 4 x 8 double kernels).
  bool fused_full_tiles = false;
};

// The window [lo, hi) of element (i, j).
inline void trmm_window(const trmm_shape& s, std::int64_t i, std::int64_t j, std::int64_t m,
                        std::int64_t n, std::int64_t k, std::int64_t d, std::int64_t& lo,
                        std::int64_t& hi) {
  const panel_place rt = panel_of(i, m, s.mr), cp = panel_of(j, n, s.nr);
  const std::int64_t first = s.left ? d + (s.tile ? rt.start : i) : (s.tile ? cp.start : j) - d;
  const std::int64_t len = s.tile ? (s.left ? rt.width : cp.width) : 1;
  lo = s.from_diag ? first : 0;
  hi = s.from_diag ? k : first + len;
  lo = std::clamp<std::int64_t>(lo, 0, k);
  hi = std::clamp<std::int64_t>(hi, 0, k);
  if (hi < lo) hi = lo;
}

template <class T>
void trmm_model(const trmm_shape& s, bool fused, std::int64_t m, std::int64_t n, std::int64_t k,
                T alpha, const T* pa, const T* pb, T* c, std::int64_t ldc, std::int64_t d) {
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < m; ++i) {
      std::int64_t lo, hi;
      trmm_window(s, i, j, m, n, k, d, lo, hi);
      const bool fuse = fused || (s.fused_full_tiles && panel_of(i, m, s.mr).width == s.mr &&
                                  panel_of(j, n, s.nr).width == s.nr);
      T acc = T(0);
      for (std::int64_t l = lo; l < hi; ++l)
        acc = model_madd(fuse, pa[packed_offset(i, l, m, k, s.mr)],
                         pb[packed_offset(j, l, n, k, s.nr)], acc);
      c[i + j * ldc] = alpha * acc;
    }
}

// The order of complex kernels that sum in their own way (BARCELONA's):
// rounded products; in the tiles of one column and at most split_rows rows
// the odd positions of each whole block of `block` depths into second sums,
// added to the first after the window; with entries (its single-complex
// kernels) B's parts taken as (re, re) and (-im, im), A conjugated through
// (re, -re) and (im, im), and x = P - swap(Q), or P + swap(Q) in the
// conjugating kernels (the same values, other zero signs).
struct ctrmm_own_order {
  int split_rows, block;
  bool entries;
};

// conj: the triangle's operand (A on the left, B on the right) conjugated;
// own: the kernel's own order above instead.
template <class T>
void ctrmm_model(const trmm_shape& s, bool conj, bool fused, std::int64_t m, std::int64_t n,
                 std::int64_t k, T ar, T ai, const T* pa, const T* pb, T* c, std::int64_t ldc,
                 std::int64_t d, const ctrmm_own_order* own = nullptr) {
  const bool conj_a = conj && s.left, conj_b = conj && !s.left;
  const bool entries = own && own->entries;
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < m; ++i) {
      std::int64_t lo, hi;
      trmm_window(s, i, j, m, n, k, d, lo, hi);
      const bool split = own && panel_of(j, n, s.nr).width == 1 &&
                         panel_of(i, m, s.mr).width <= own->split_rows;
      const std::int64_t full = split ? (hi - lo) / own->block * own->block : 0;
      T p[2][2] = {{T(0), T(0)}, {T(0), T(0)}}, q[2][2] = {{T(0), T(0)}, {T(0), T(0)}};
      for (std::int64_t l = lo; l < hi; ++l) {
        const T* a = pa + 2 * packed_offset(i, l, m, k, s.mr);
        const T* b = pb + 2 * packed_offset(j, l, n, k, s.nr);
        const int set = l - lo < full && (l - lo) % 2 == 1;
        for (int e = 0; e < 2; ++e) {
          if (entries) {
            const T re = conj_a && e == 1 ? -b[0] : b[0];
            const T im = !conj_a && e == 0 ? -b[1] : b[1];
            p[set][e] = p[set][e] + a[e] * re;
            q[set][e] = q[set][e] + a[e] * im;
          } else {
            p[set][e] = conj_a ? model_madd(fused, -a[e], b[0], p[set][e])
                               : model_madd(fused, a[e], b[0], p[set][e]);
            q[set][e] = conj_b ? model_madd(fused, -a[e], b[1], q[set][e])
                               : model_madd(fused, a[e], b[1], q[set][e]);
          }
        }
      }
      if (split)
        for (int e = 0; e < 2; ++e) p[0][e] = p[0][e] + p[1][e], q[0][e] = q[0][e] + q[1][e];
      T xr, xi;
      if (entries) {
        xr = conj ? p[0][0] + q[0][1] : p[0][0] - q[0][1];
        xi = conj ? p[0][1] + q[0][0] : p[0][1] - q[0][0];
      } else {
        xr = conj_a ? q[0][1] - p[0][0] : p[0][0] - q[0][1];
        xi = conj_a ? q[0][0] + p[0][1] : p[0][1] + q[0][0];
      }
      T* cc = c + 2 * (i + j * ldc);
      cc[0] = xr * ar - xi * ai;
      cc[1] = xi * ar + xr * ai;
    }
}

// ---- Rows of kernels held to the model ------------------------------------

template <class T>
using trmm_fn = int (*)(std::int64_t, std::int64_t, std::int64_t, T, T*, T*, T*, std::int64_t, std::int64_t);
template <class T>
using ctrmm_fn = int (*)(std::int64_t, std::int64_t, std::int64_t, T, T, T*, T*, T*, std::int64_t, std::int64_t);

// A real (kernel) or complex (ckernel) TRMM kernel, its windows, whether
// it conjugates the triangle and whether it fuses.
template <class T> struct trmm_row {
  std::string name;
  trmm_fn<T> kernel;
  ctrmm_fn<T> ckernel;
  trmm_shape shape;
  bool conj, fused;
};

// Every tail of both panels, the diagonal at the first depth and inside
// the depth; the triangle's operand NaN outside the windows it is read in,
// C NaN before the call (it is not read).
template <class T> void check_trmm_row(const trmm_row<T>& r) {
  SCOPED_TRACE(r.name);
  const trmm_shape& sh = r.shape;
  const int cs = r.ckernel ? 2 : 1;
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const std::int64_t ms[] = {1, 2, 3, sh.mr + 1, 2 * std::int64_t(sh.mr) + 3};
  const std::int64_t ns[] = {1, 2, 3, sh.nr + 1, 2 * std::int64_t(sh.nr) + 1,
                             2 * std::int64_t(sh.nr) + 3};
  for (std::int64_t m : ms)
    for (std::int64_t n : ns)
      for (std::int64_t shift : {std::int64_t(0), std::int64_t(1), std::int64_t(5)}) {
        const std::int64_t d = sh.left ? shift : -shift, k = (sh.left ? m : n) + shift;
        operands<T> in(cs * m * k, cs * n * k, 0, unsigned(m * 131 + n * 17 + shift));
        // The places of the triangle's operand no window of its row
        // (left) or column (right) reads.
        std::vector<T>& tri = sh.left ? in.a : in.b;
        const std::int64_t width = sh.left ? m : n;
        for (std::int64_t e = 0; e < width; ++e)
          for (std::int64_t l = 0; l < k; ++l) {
            bool read = false;
            for (std::int64_t o = 0; o < (sh.left ? n : m) && !read; ++o) {
              std::int64_t lo, hi;
              trmm_window(sh, sh.left ? e : o, sh.left ? o : e, m, n, k, d, lo, hi);
              read = l >= lo && l < hi;
            }
            if (!read)
              for (int p = 0; p < cs; ++p)
                tri[cs * packed_offset(e, l, width, k, sh.left ? sh.mr : sh.nr) + p] =
                    nan;
          }
        const std::int64_t ldc = m + 2;
        std::vector<T> want(cs * ldc * n, nan), got = want;
        if (r.ckernel) {
          ctrmm_model(sh, r.conj, r.fused, m, n, k, in.alpha, in.beta,
                                    in.a.data(), in.b.data(), want.data(), ldc, d);
          r.ckernel(m, n, k, in.alpha, in.beta, in.a.data(), in.b.data(), got.data(), ldc, d);
        } else {
          trmm_model(sh, r.fused, m, n, k, in.alpha, in.a.data(), in.b.data(),
                                   want.data(), ldc, d);
          r.kernel(m, n, k, in.alpha, in.a.data(), in.b.data(), got.data(), ldc, d);
        }
        ASSERT_TRUE(same_vec(got, want)) << "m " << m << " n " << n << " offset " << d;
      }
}


// The eight complex TRMM kernels of a table (LN LT LR LC RN RT RR RC; R and
// C conjugate the triangle) as rows, over each tile's window at inner and
// outer widths mr and nr, fused or not.
template <class T>
void ctrmm_table_rows(std::vector<trmm_row<T>>& rows, const std::string& name,
                      const tesmira::target_table& t, int mr, int nr, bool fused) {
  std::array<ctrmm_fn<T>, 8> k;
  if constexpr (sizeof(T) == 8)
    k = {t.ztrmm_kernel_LN, t.ztrmm_kernel_LT, t.ztrmm_kernel_LR, t.ztrmm_kernel_LC,
         t.ztrmm_kernel_RN, t.ztrmm_kernel_RT, t.ztrmm_kernel_RR, t.ztrmm_kernel_RC};
  else
    k = {t.ctrmm_kernel_LN, t.ctrmm_kernel_LT, t.ctrmm_kernel_LR, t.ctrmm_kernel_LC,
         t.ctrmm_kernel_RN, t.ctrmm_kernel_RT, t.ctrmm_kernel_RR, t.ctrmm_kernel_RC};
  const char* names[8] = {"LN", "LT", "LR", "LC", "RN", "RT", "RR", "RC"};
  for (int v = 0; v < 8; ++v) {
    const bool left = v < 4, lower = v % 2 == 1;
    rows.push_back({name + " trmm " + names[v], nullptr, k[v],
                    trmm_shape{left, left != lower, true, mr, nr}, (v / 2) % 2 == 1, fused});
  }
}

}  // namespace tesmira_test
