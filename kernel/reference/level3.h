// The reference set of generic GEMM-family kernels: the four GEMM packing
// copies, beta, the micro-kernels, the SYMM and HEMM copies and a permit that
// always declines, for any precision. The packed layouts are those every
// target shares (full panels of the unroll width, then tails of half, a
// quarter ... for the set bits of the rest), with the widths read from the
// current table at each call, so one set serves any power-of-two unroll
// widths and any block sizes.
//
// It fills, in tests only, the slots a base table leaves open: a copy of a
// built table with the reference kernels in another precision (use_reference)
// installed through `kolvane` with scoped_table lets the drivers and entry
// points run in precisions whose own kernels are not built, and at block
// sizes chosen to reach every block edge with small matrices. No production
// table holds these kernels and no library object may include this header
// (the library's code is compiled with TESMIRA_LIBRARY_CODE), so no exported
// name can reach them.
//
// Every call can be logged (ref_log), to check the blocking a driver chose.
#pragma once
#ifdef TESMIRA_LIBRARY_CODE
#error "the reference kernels are for tests only: no library object may include them"
#endif
#include <cstdint>
#include <vector>

#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::ref3 {

using i64 = std::int64_t;

// One logged kernel call.
enum class ref_op { beta, pack_a, pack_b, kernel };
struct ref_call {
  ref_op op;
  i64 m, n, k;          // pack: (width, 0, depth); kernel: rows, cols, depth
  const void* target;   // destination buffer (pack) or packed B (kernel)
  const void* packed_a; // kernel: packed A
};

struct ref_log_state {
  bool on = false;
  std::vector<ref_call> calls;
};
inline ref_log_state& ref_log() {
  static ref_log_state s;
  return s;
}
inline void ref_record(ref_call c) {
  if (ref_log().on) ref_log().calls.push_back(c);
}

// Offset of element (j, kk) in a packed block of `width` x `depth` with
// unroll u (a power of two): full panels of u first, then the tails.
inline i64 packed_offset(i64 j, i64 kk, i64 width, i64 depth, i64 u) {
  const i64 full = width / u * u;
  if (j < full) {
    const i64 s = j / u * u;
    return s * depth + kk * u + (j - s);
  }
  const i64 rest = width - full;
  i64 s = full;
  for (i64 h = u / 2; h >= 1; h /= 2) {
    if (!(rest & h)) continue;
    if (j < s + h) return s * depth + kk * h + (j - s);
    s += h;
  }
  return -1;  // j outside the block
}

template <class Pr> struct ref_kernels {
  using R = typename Pr::real;
  static constexpr i64 cs = Pr::comp;

  static i64 unroll_m() { return kolvane->*Pr::gemm_unroll_m; }
  static i64 unroll_n() { return kolvane->*Pr::gemm_unroll_n; }

  // Complex helpers on (re, im) pairs; real data uses only [0].
  static void mul_add(R* acc, const R* x, const R* y, bool conj_x,
                      bool conj_y) {
    if constexpr (Pr::is_complex) {
      const R xr = x[0], xi = conj_x ? -x[1] : x[1];
      const R yr = y[0], yi = conj_y ? -y[1] : y[1];
      acc[0] += xr * yr - xi * yi;
      acc[1] += xr * yi + xi * yr;
    } else {
      acc[0] += x[0] * y[0];
    }
  }

  template <class Get>
  static void pack(i64 depth, i64 width, i64 u, R* dst, Get get) {
    for (i64 j = 0; j < width; ++j)
      for (i64 kk = 0; kk < depth; ++kk)
        get(j, kk, dst + packed_offset(j, kk, width, depth, u) * cs);
  }
  static void copy_elem(R* d, const R* s) {
    for (i64 x = 0; x < cs; ++x) d[x] = s[x];
  }

  // n form: (j, kk) from a[kk + j lda]; t form: from a[j + kk lda].
  template <bool Inner, bool NForm>
  static int gemm_copy(i64 depth, i64 width, const R* a, i64 lda, R* dst) {
    ref_record({Inner ? ref_op::pack_a : ref_op::pack_b, width, 0, depth, dst,
                nullptr});
    pack(depth, width, Inner ? unroll_m() : unroll_n(), dst,
         [&](i64 j, i64 kk, R* d) {
           copy_elem(d, a + (NForm ? kk + j * lda : j + kk * lda) * cs);
         });
    return 0;
  }

  // Symmetric (Hermitian) block M(pos_w + j, pos_k + kk) from the stored
  // triangle; a Hermitian value read at its mirror is conjugated and the
  // diagonal's imaginary part taken as 0.
  template <bool Inner, bool Upper, bool Hermitian>
  static int symm_copy(i64 depth, i64 width, const R* a, i64 lda, i64 pos_w,
                       i64 pos_k, R* dst) {
    ref_record({Inner ? ref_op::pack_a : ref_op::pack_b, width, 0, depth, dst,
                nullptr});
    pack(depth, width, Inner ? unroll_m() : unroll_n(), dst,
         [&](i64 j, i64 kk, R* d) {
           const i64 p = pos_w + j, q = pos_k + kk;
           const bool own = Upper ? p <= q : p >= q;
           const R* s = own ? a + (p + q * lda) * cs : a + (q + p * lda) * cs;
           copy_elem(d, s);
           if constexpr (Pr::is_complex) {
             if (Hermitian && p == q) d[1] = R(0);
             else if (Hermitian && !own) d[1] = -d[1];
           }
         });
    return 0;
  }

  static void beta_block(i64 m, i64 n, const R* beta, R* c, i64 ldc) {
    ref_record({ref_op::beta, m, n, 0, c, nullptr});
    const bool zero = Pr::is_complex ? (beta[0] == 0 && beta[1] == 0)
                                     : beta[0] == 0;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        R* x = c + (i + j * ldc) * cs;
        if (zero) {
          for (i64 e = 0; e < cs; ++e) x[e] = R(0);
        } else if constexpr (Pr::is_complex) {
          const R xr = x[0], xi = x[1];
          x[0] = beta[0] * xr - beta[1] * xi;
          x[1] = beta[0] * xi + beta[1] * xr;
        } else {
          x[0] = beta[0] * x[0];
        }
      }
  }

  static void kernel_block(i64 m, i64 n, i64 k, const R* alpha, const R* pa,
                           const R* pb, R* c, i64 ldc, bool conj_a,
                           bool conj_b) {
    ref_record({ref_op::kernel, m, n, k, pb, pa});
    const i64 um = unroll_m(), un = unroll_n();
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        R sum[2] = {R(0), R(0)};
        for (i64 kk = 0; kk < k; ++kk)
          mul_add(sum, pa + packed_offset(i, kk, m, k, um) * cs,
                  pb + packed_offset(j, kk, n, k, un) * cs, conj_a, conj_b);
        R* x = c + (i + j * ldc) * cs;
        R t[2] = {R(0), R(0)};
        mul_add(t, alpha, sum, false, false);
        for (i64 e = 0; e < cs; ++e) x[e] += t[e];
      }
  }

  // Slot-shaped wrappers.
  static int beta_real(i64 m, i64 n, i64, R beta, R*, i64, R*, i64, R* c,
                       i64 ldc) {
    beta_block(m, n, &beta, c, ldc);
    return 0;
  }
  static int beta_cplx(i64 m, i64 n, i64, R br, R bi, R*, i64, R*, i64, R* c,
                       i64 ldc) {
    const R beta[2] = {br, bi};
    beta_block(m, n, beta, c, ldc);
    return 0;
  }
  static int kernel_real(i64 m, i64 n, i64 k, R alpha, const R* pa,
                         const R* pb, R* c, i64 ldc) {
    kernel_block(m, n, k, &alpha, pa, pb, c, ldc, false, false);
    return 0;
  }
  template <bool ConjA, bool ConjB>
  static int kernel_cplx(i64 m, i64 n, i64 k, R ar, R ai, const R* pa,
                         const R* pb, R* c, i64 ldc) {
    const R alpha[2] = {ar, ai};
    kernel_block(m, n, k, alpha, pa, pb, c, ldc, ConjA, ConjB);
    return 0;
  }
  static int permit_real(int, int, i64, i64, i64, R, R) { return 0; }
  static int permit_cplx(int, int, i64, i64, i64, R, R, R, R) { return 0; }

  // Fills this precision's GEMM-family slots of `t`.
  static void install(target_table& t) {
    t.*Pr::gemm_incopy = &gemm_copy<true, true>;
    t.*Pr::gemm_itcopy = &gemm_copy<true, false>;
    t.*Pr::gemm_oncopy = &gemm_copy<false, true>;
    t.*Pr::gemm_otcopy = &gemm_copy<false, false>;
    t.*Pr::symm_iutcopy = &symm_copy<true, true, false>;
    t.*Pr::symm_iltcopy = &symm_copy<true, false, false>;
    t.*Pr::symm_outcopy = &symm_copy<false, true, false>;
    t.*Pr::symm_oltcopy = &symm_copy<false, false, false>;
    if constexpr (Pr::is_complex) {
      t.*Pr::gemm_beta = &beta_cplx;
      t.*Pr::gemm_kernel_n = &kernel_cplx<false, false>;
      t.*Pr::gemm_kernel_l = &kernel_cplx<true, false>;
      t.*Pr::gemm_kernel_r = &kernel_cplx<false, true>;
      t.*Pr::gemm_kernel_b = &kernel_cplx<true, true>;
      t.*Pr::gemm_permit = &permit_cplx;
      t.*Pr::hemm_iutcopy = &symm_copy<true, true, true>;
      t.*Pr::hemm_iltcopy = &symm_copy<true, false, true>;
      t.*Pr::hemm_outcopy = &symm_copy<false, true, true>;
      t.*Pr::hemm_oltcopy = &symm_copy<false, false, true>;
    } else {
      t.*Pr::gemm_beta = &beta_real;
      t.*Pr::gemm_kernel = &kernel_real;
      t.*Pr::gemm_permit = &permit_real;
    }
  }
};

// Block sizes and unroll widths of one precision.
struct ref_dims {
  int p, q, r, um, un;
};

template <class Pr> inline void set_dims(target_table& t, ref_dims d) {
  t.*Pr::gemm_p = d.p;
  t.*Pr::gemm_q = d.q;
  t.*Pr::gemm_r = d.r;
  t.*Pr::gemm_unroll_m = d.um;
  t.*Pr::gemm_unroll_n = d.un;
  t.*Pr::gemm_unroll_mn = d.um > d.un ? d.um : d.un;
}

// A copy of `base` with reference kernels and the given dimensions in the
// precision Pr.
template <class Pr>
inline void use_reference(target_table& t, ref_dims d) {
  ref_kernels<Pr>::install(t);
  set_dims<Pr>(t, d);
}

// Points `kolvane` at a table for the life of the object.
class scoped_table {
 public:
  explicit scoped_table(target_table* t) : saved_(kolvane) { kolvane = t; }
  ~scoped_table() { kolvane = saved_; }
  scoped_table(const scoped_table&) = delete;
  scoped_table& operator=(const scoped_table&) = delete;

 private:
  target_table* saved_;
};

}  // namespace tesmira::ref3
