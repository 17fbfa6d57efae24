// Vector operations for kernels. A kernel is written once over a backend V,
// a struct of static functions for one element type and one register width;
// the backend decides the instructions, the kernel the order of operations.
// Every operation gives, lane by lane, the result of the instruction it
// names, so a kernel instantiated over two backends of the same width gives
// the same bits.
//
// Backends (elem = float or double; width in lanes):
//   sse2<T>         128-bit, mul and add only, SSE2 instructions only
//   sse3<T>         the same with SSE3's addsub, hadd and duplicating moves
//                   (sse<T> names it, for the SSE3-and-later classes)
//   narrow<B, W>    the lower W lanes of the 128-bit backend B (1 double, 1
//                   or 2 floats): the half of every 128-bit backend
//   fma3_128<T>     128-bit with FMA3
//   avx<T>          256-bit, mul and add only
//   avx2<T>         256-bit with FMA3 and the integer 256-bit forms
//   avx512<T>       512-bit with masks, gathers and scatters
//   fma4_128<T>     128-bit with FMA4
//   fma4_256<T>     256-bit with FMA4
// avx512 and fma4_* are the instructions themselves, or, in a build with
// TESMIRA_SIMD_EMULATE, their exact emulation (avx512_emu, fma4_emu_*), which
// runs on any AVX2 machine: each operation computes what the instruction
// computes in each lane (one rounding for a fused multiply-add, masked-off
// lanes kept or zeroed and never read or written), so a kernel's tests run
// on the emulation and its production objects are checked by disassembly.
//
// Every backend has:
//   elem, reg, width, fused (whether fma/fms/fnma/fmaddsub/fmsubadd exist),
//   half (the backend of half the width: 256 bits -> 128, 128 -> narrow,
//   one lane -> void), and lo(v) hi(v) fold(v) combine(l, h) where there is
//   a half
//   zero() set1(x) broadcast(p) broadcast_pair(p) [lanes 2i, 2i+1 from p[0],
//   p[1]] load(p) [aligned] loadu(p) store(p, v)
//   [aligned] storeu(p, v) load_first(p, n) store_first(p, v, n) [lanes
//   0..n-1 only; the others read as +0.0 and are neither read nor written in
//   memory] loads(p, inc) stores(p, inc, v) [lane l at p[l*inc]]
//   add sub mul div min max [min(a, b) = a < b ? a : b, max(a, b) =
//   a > b ? a : b: a NaN on either side gives b] abs [sign bit cleared]
//   neg [sign bit flipped] and_ or_ xor_ andnot
//   fma(a, b, c) = a*b + c, fms(a, b, c) = a*b - c, fnma(a, b, c) = c - a*b,
//   fmaddsub(a, b, c) = a*b - c in even lanes, a*b + c in odd lanes, each
//   with one rounding [fused backends only]; fmsubadd(a, b, c) = a*b + c in
//   even lanes, a*b - c in odd lanes [fma3_128 and avx2 only]; addsub(a, b) = a - b in even
//   lanes, a + b in odd lanes
//   eq_bits(a, b) [bit l set when lane l compares equal, ordered]
//   lane(v, l) first(v) [lane 0]
//   lo(v) hi(v) [halves, of type half::reg] fold(v) = lo(v) + hi(v)
//   hsum_fold(v): halves added lane-wise until one lane is left: 2 lanes
//     l0 + l1; 4 lanes (l0 + l2) + (l1 + l3); 8 lanes ((l0 + l4) + (l2 + l6))
//     + ((l1 + l5) + (l3 + l7)); 16 lanes likewise
//   hsum_tree(v): neighbours first: 4 lanes (l0 + l1) + (l2 + l3); 8 lanes
//     ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)); 2 lanes l0 + l1
//   hmax_fold(v), hmin_fold(v): as hsum_fold with max/min(upper, lower)
//   swap_pairs(v) [lanes 2i and 2i+1 exchanged] swap_halves(v)
//   dup_even(v) dup_odd(v) [lane 2i (2i+1) into both of a pair]
//   dup_pair<I>(v) [lanes 2I and 2I+1 into every pair]
//   unpacklo(a, b) unpackhi(a, b) [per 128-bit block, as the instructions]
//   shuffle<M>(a, b) [floats, per 128-bit block of four lanes, as shufps:
//   lanes 0 and 1 from a's lanes M & 3 and (M >> 2) & 3 of the block, lanes
//   2 and 3 from b's lanes (M >> 4) & 3 and (M >> 6) & 3]
//   blend<M>(a, b) [lane l from b when bit l of M is set]
//   transpose(r) [r: width registers, a width x width block in place]
// hold(r) [x86_sse.h: the vector registers of the array r held at that
//   point by an empty asm, so a loop's later loads stay after it and its
//   sums in registers; speed only]
// Free functions over any backend, the multiply-add forms:
//   madd<V, Fused>(a, b, c) = a*b + c, msub = a*b - c, nmadd = c - a*b,
//   maddsub = a*b - c in even lanes and a*b + c in odd ones, msubadd the
//   reverse; Fused (default V::fused) gives the one-rounding instruction,
//   else the product rounded, then the sum; madd_scalar<Fused>(a, b, c)
//   likewise on scalars.
// avx512 adds masks (mask = one bit per lane): first_mask(n),
//   maskz_loadu(m, p), mask_loadu(src, m, p), mask_storeu(p, m, v),
//   mask_mov(src, m, v), mask_fma(a, m, b, c) [lanes outside m keep a],
//   maskz_fma(m, a, b, c) [lanes outside m +0.0], cmp_lt/cmp_le/cmp_eq(a, b)
//   -> mask (ordered), and index vectors: index, index_stride(inc) [lane l
//   holds l*inc], gather(p, idx), scatter(p, idx, v) [lane l at p[idx_l];
//   a scatter writes lanes in increasing order, so a repeated index keeps the
//   highest lane's value]; the masked forms mask_gather/mask_scatter.
#pragma once

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

#include "kernel/shared/simd/x86_sse.h"

namespace TESMIRA_KNS {
namespace simd {
// Every backend is named in every class, so that a template may name one
// as a default; only the class that has its instructions defines it.
template <class T> struct avx;
template <class T> struct avx2;
template <class T> struct avx512_native;
template <class T> struct fma4_native_128;
template <class T> struct fma4_native_256;
}  // namespace simd
}  // namespace TESMIRA_KNS

#if defined(__AVX__)
#include "kernel/shared/simd/x86_avx.h"
#endif
#include "kernel/shared/simd/emulated.h"
#if defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512VL__)
#include "kernel/shared/simd/x86_avx512.h"
#endif
#if defined(__FMA4__)
#include "kernel/shared/simd/x86_fma4.h"
#endif

namespace TESMIRA_KNS {
namespace simd {

#if defined(TESMIRA_SIMD_EMULATE)
template <class T> using avx512 = avx512_emu<T>;
template <class T> using fma4_128 = fma4_emu_128<T>;
template <class T> using fma4_256 = fma4_emu_256<T>;
#else
#if defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512VL__)
template <class T> using avx512 = avx512_native<T>;
#endif
#if defined(__FMA4__)
template <class T> using fma4_128 = fma4_native_128<T>;
template <class T> using fma4_256 = fma4_native_256<T>;
#endif
#endif

// The multiply-add forms, lane by lane, of a kernel whose order says
// whether it fuses (by default: whether its backend V has fused
// operations): with Fused the backend's one-rounding instruction; without,
// the product rounded and then the sum or difference rounded. A kernel
// written once for classes with and without FMA takes these, so its order
// is the same and only the rounding of each step follows the class.

// a*b + c
template <class V, bool Fused = V::fused>
__attribute__((always_inline)) inline typename V::reg madd(typename V::reg a, typename V::reg b, typename V::reg c) {
  if constexpr (Fused)
    return V::fma(a, b, c);
  else
    return V::add(V::mul(a, b), c);
}
// a*b - c
template <class V, bool Fused = V::fused>
__attribute__((always_inline)) inline typename V::reg msub(typename V::reg a, typename V::reg b, typename V::reg c) {
  if constexpr (Fused)
    return V::fms(a, b, c);
  else
    return V::sub(V::mul(a, b), c);
}
// c - a*b
template <class V, bool Fused = V::fused>
__attribute__((always_inline)) inline typename V::reg nmadd(typename V::reg a, typename V::reg b, typename V::reg c) {
  if constexpr (Fused)
    return V::fnma(a, b, c);
  else
    return V::sub(c, V::mul(a, b));
}
// a*b - c in even lanes, a*b + c in odd lanes
template <class V, bool Fused = V::fused>
__attribute__((always_inline)) inline typename V::reg maddsub(typename V::reg a, typename V::reg b, typename V::reg c) {
  if constexpr (Fused)
    return V::fmaddsub(a, b, c);
  else
    return V::addsub(V::mul(a, b), c);
}
// a*b + c in even lanes, a*b - c in odd lanes
template <class V, bool Fused = V::fused>
__attribute__((always_inline)) inline typename V::reg msubadd(typename V::reg a, typename V::reg b, typename V::reg c) {
  if constexpr (Fused)
    return V::fmsubadd(a, b, c);
  else
    return V::subadd(V::mul(a, b), c);
}
// a*b + c on scalars: one rounding when Fused, else the product first.
template <bool Fused, class T>
__attribute__((always_inline)) inline T madd_scalar(T a, T b, T c) {
  if constexpr (Fused)
    return fma_scalar(a, b, c);
  else
    return a * b + c;
}

}  // namespace simd
}  // namespace TESMIRA_KNS
