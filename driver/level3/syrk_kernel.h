// Triangle kernels of the symmetric and Hermitian rank-k and rank-2k
// updates: add alpha * (packed rows) * (packed columns) to an m x n block of
// C, but only to the elements that lie in the stored triangle of the whole
// matrix. `d` is the row of C of the block's first row minus the column of
// its first column: element (i, j) of the block lies on the diagonal when
// i + d == j, in the upper triangle when i + d <= j, in the lower when
// i + d >= j.
//
// Parts of the block wholly inside the triangle go straight to the table's
// GEMM kernel; the remaining square block on the diagonal is covered by
// band blocks of u = unroll_mn rows and columns, each computed in full into
// a zeroed scratch block, of which only the stored triangle is added to C.
// The scratch block is on the stack while it fits band_stack_bytes, else on
// the heap for the length of the call, so that the call's own stack stays
// small beside the GEMM kernel's. The Hermitian kernels store 0 as the imaginary part of every
// diagonal element they reach.
//
// Rank-2k: with `band_flag` set, a band block S of the first product is
// added together with its transpose (Hermitian: conjugate transpose), which
// is the band's share of the second product; with it clear the band is
// left alone. The drivers make two passes, the second with the operands
// exchanged and the flag clear.
//
// Every cut position (band starts, -d, d, m + d, n) must start a packed
// panel; the drivers only cut at multiples of u, which is a multiple of
// both unroll widths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/level3/gemm_loop.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::level3 {

// Which GEMM kernel a triangle kernel calls, and its diagonal rule.
// sym: no conjugation (real kernel, or complex kernel n); herm_n: B side
// conjugated (kernel r), herm_c: A side conjugated (kernel l); both
// Hermitian forms clear the diagonal's imaginary parts. The triangle-only
// general product (gemmt) takes the plain kinds by the conjugations of its
// operands: conj_a (kernel l), conj_b (kernel r), conj_ab (kernel b), with
// no diagonal rule.
enum tri_kind : int {
  tri_sym = 0,
  tri_herm_n = 1,
  tri_herm_c = 2,
  tri_conj_a = 3,
  tri_conj_b = 4,
  tri_conj_ab = 5
};

// The kind of a driver's kernels: form N conjugates the B side (rows of A
// times conjugated rows), forms C the A side.
template <bool Trans, bool Herm>
inline constexpr int rank_kind = !Herm ? tri_sym : Trans ? tri_herm_c : tri_herm_n;

inline constexpr i64 max_unroll_mn = 32;
inline constexpr std::size_t band_stack_bytes = 2048;

// The heap block for a band scratch larger than band_stack_bytes, or the end
// of the process after a message when the system has no memory for it.
void* band_scratch(std::size_t bytes);

template <class Pr, int Kind>
inline void tri_gemm(const target_table* t, i64 m, i64 n, i64 k,
                     const typename Pr::real* alpha,
                     const typename Pr::real* pa, const typename Pr::real* pb,
                     typename Pr::real* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  constexpr int letter = Kind == tri_herm_n || Kind == tri_conj_b   ? kernel_r
                         : Kind == tri_herm_c || Kind == tri_conj_a ? kernel_l
                         : Kind == tri_conj_ab                      ? kernel_b
                                                                    : kernel_n;
  call_kernel<Pr, letter>(t, m, n, k, alpha, pa, pb, c, ldc);
}

// alpha: one real (real precisions) or a (real, imaginary) pair; the
// Hermitian rank-k callers pass (alpha, 0).
template <class Pr, bool Upper, int Kind, bool Rank2>
int tri_kernel(i64 m, i64 n, i64 k, const typename Pr::real* alpha,
               const typename Pr::real* pa, const typename Pr::real* pb,
               typename Pr::real* c, i64 ldc, i64 d, int band_flag) {
  using R = typename Pr::real;
  constexpr i64 cs = Pr::comp;
  constexpr bool herm = Kind == tri_herm_n || Kind == tri_herm_c;
  const target_table* t = current_table();
  auto at = [&](i64 i, i64 j) { return c + (i + j * ldc) * cs; };

  // The case analysis: cut off what lies wholly on one side.
  if (m + d < 0) {
    if (Upper) tri_gemm<Pr, Kind>(t, m, n, k, alpha, pa, pb, c, ldc);
    return 0;
  }
  if (n < d) {
    if (!Upper) tri_gemm<Pr, Kind>(t, m, n, k, alpha, pa, pb, c, ldc);
    return 0;
  }
  if (d > 0) {
    if (!Upper) tri_gemm<Pr, Kind>(t, m, d, k, alpha, pa, pb, c, ldc);
    pb += d * k * cs;
    c = at(0, d);
    n -= d;
    d = 0;
    if (n <= 0) return 0;
  }
  if (n > m + d) {
    if (Upper)
      tri_gemm<Pr, Kind>(t, m, n - m - d, k, alpha, pa, pb + (m + d) * k * cs,
                         at(0, m + d), ldc);
    n = m + d;
    if (n <= 0) return 0;
  }
  if (d < 0) {
    if (Upper) tri_gemm<Pr, Kind>(t, -d, n, k, alpha, pa, pb, c, ldc);
    pa += -d * k * cs;
    c = at(-d, 0);
    m += d;
    d = 0;
    if (m <= 0) return 0;
  }
  if (m > n) {
    if (!Upper)
      tri_gemm<Pr, Kind>(t, m - n, n, k, alpha, pa + n * k * cs, pb, at(n, 0),
                         ldc);
    m = n;
    if (m <= 0) return 0;
  }

  // The band loop over the square block on the diagonal, in chunks of
  // several bands: the part of a chunk's columns beside the chunk (above it
  // in U, below it in L) in one GEMM call, and beside each band inside the
  // chunk one call each. Every element off the bands is still added by the
  // GEMM kernel and every band element through the scratch block, so the
  // results are those of one call beside each band; the wider calls keep
  // the kernel on its widest column groups instead of u-column strips.
  i64 u = t->*Pr::gemm_unroll_mn;
  if (u > max_unroll_mn) u = max_unroll_mn;
  alignas(16) R on_stack[band_stack_bytes / sizeof(R)];
  const std::size_t scratch_bytes = std::size_t(u * u * cs) * sizeof(R);
  void* on_heap = scratch_bytes > sizeof on_stack ? band_scratch(scratch_bytes) : nullptr;
  R* const scratch = on_heap ? static_cast<R*>(on_heap) : on_stack;
  const i64 chunk = round_up(u < 24 ? 24 : u, u);
  for (i64 c0 = 0; c0 < n; c0 += chunk) {
    const i64 c1 = n - c0 < chunk ? n : c0 + chunk;
    if (Upper) tri_gemm<Pr, Kind>(t, c0, c1 - c0, k, alpha, pa, pb + c0 * k * cs, at(0, c0), ldc);
    for (i64 p = c0; p < c1; p += u) {
      const i64 w = c1 - p < u ? c1 - p : u;
      if (Upper)
        tri_gemm<Pr, Kind>(t, p - c0, w, k, alpha, pa + c0 * k * cs, pb + p * k * cs,
                           at(c0, p), ldc);
      if (!Rank2 || band_flag != 0) {
        for (i64 x = 0; x < w * w * cs; ++x) scratch[x] = R(0);
        tri_gemm<Pr, Kind>(t, w, w, k, alpha, pa + p * k * cs, pb + p * k * cs,
                           scratch, w);
        for (i64 j = 0; j < w; ++j) {
          const i64 i_from = Upper ? 0 : j, i_to = Upper ? j + 1 : w;
          for (i64 i = i_from; i < i_to; ++i) {
            R* x = at(p + i, p + j);
            const R* s = scratch + (i + j * w) * cs;
            if constexpr (!Rank2) {
              x[0] = x[0] + s[0];
              if constexpr (cs == 2) x[1] = (herm && i == j) ? R(0) : x[1] + s[1];
            } else {
              const R* st = scratch + (j + i * w) * cs;  // S(j, i)
              x[0] = (s[0] + st[0]) + x[0];
              if constexpr (cs == 2) {
                if (herm)
                  x[1] = i == j ? R(0) : (s[1] - st[1]) + x[1];
                else
                  x[1] = (s[1] + st[1]) + x[1];
              }
            }
          }
        }
      }
      if (!Upper)
        tri_gemm<Pr, Kind>(t, c1 - p - w, w, k, alpha, pa + (p + w) * k * cs,
                           pb + p * k * cs, at(p + w, p), ldc);
    }
    if (!Upper)
      tri_gemm<Pr, Kind>(t, m - c1, c1 - c0, k, alpha, pa + c1 * k * cs, pb + c0 * k * cs,
                         at(c1, c0), ldc);
  }
  std::free(on_heap);
  return 0;
}

}  // namespace tesmira::level3
