// Instances of the layer's operations and of kernels written over it, for
// one source of backend flags (TESMIRA_KNS is that source's namespace).
#pragma once
#include "kernel/shared/gemm_engine_4x8.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/simd/simd.h"
#include "unit/simd/probe_table.h"

#include <type_traits>

namespace TESMIRA_KNS {
namespace probe_impl {

using simd_test::i64;

// Runs each operation once and appends its result to out, returning the number of elements
// written. The layout depends on V (width, element type, fusing, a half), so a model must follow
// the same conditions in the same order. For unfused AVX double, W = 4, it is 37 registers, 6
// half-register elements and 7 scalars: 148 + 6 + 7 = 161. The array a must hold W * W elements
// for the transpose, b and c W each.
template <class V, class T = typename V::elem>
int battery(const T* a, const T* b, const T* c, T* out) {
  constexpr int W = V::width;
  int k = 0;
  auto put = [&](typename V::reg r) {
    V::storeu(out + k, r);
    k += W;
  };
  const auto va = V::loadu(a), vb = V::loadu(b), vc = V::loadu(c);
  put(V::add(va, vb));
  put(V::sub(va, vb));
  put(V::mul(va, vb));
  put(V::div(va, vb));
  put(V::min(va, vb));
  put(V::max(va, vb));
  put(V::and_(va, vb));
  put(V::or_(va, vb));
  put(V::xor_(va, vb));
  put(V::andnot(va, vb));
  put(V::addsub(va, vb));
  put(V::subadd(va, vb));
  put(V::unpacklo(va, vb));
  put(V::unpackhi(va, vb));
  // The mask keeps only bits that name a lane: for W = 4, 0x96 & 15 = 6, lanes 1 and 2.
  put(V::template blend<0x96u & ((1u << W) - 1)>(va, vb));
  put(V::abs(va));
  put(V::neg(va));
  put(V::swap_halves(va));
  if constexpr (W >= 2) {
    put(V::swap_pairs(va));
    put(V::dup_even(va));
    put(V::dup_odd(va));
    put(V::hadd(va, vb));
    // Starts at a + 1, so the pair is a[1] and a[2], across the usual pair boundary.
    put(V::broadcast_pair(a + 1));
    put(V::template dup_pair<W / 2 - 1>(va));
  }
  if constexpr (sizeof(T) == 4 && W % 4 == 0) {
    // The two-bit fields from the low end are 3, 2, 1, 0 here and 0, 1, 3, 2 in the next line.
    put(V::template shuffle<0x1B>(va, vb));
    put(V::template shuffle<0xB4>(va, vb));
  }
  // Adds five registers on fusing backends only, which moves all later results by 5 * W elements.
  if constexpr (V::fused) {
    put(V::fma(va, vb, vc));
    put(V::fms(va, vb, vc));
    put(V::fnma(va, vb, vc));
    put(V::fmaddsub(va, vb, vc));
    put(V::fmsubadd(va, vb, vc));
  }
  put(simd::maddsub<V, false>(va, vb, vc));
  put(simd::msubadd<V, false>(va, vb, vc));
  if constexpr (!std::is_void_v<typename V::half>) {
    // The halves, their sum, and the register made of them again.
    using H = typename V::half;
    constexpr int HW = H::width;
    H::storeu(out + k, V::lo(va));
    H::storeu(out + k + HW, V::hi(va));
    H::storeu(out + k + 2 * HW, V::fold(va));
    k += 3 * HW;
    put(V::combine(V::hi(va), V::lo(vb)));
  }
  // Scalars take one element each, so k need not be a multiple of W afterwards; put stores
  // unaligned for this reason.
  out[k++] = V::hsum_fold(va);
  out[k++] = V::hsum_tree(va);
  out[k++] = V::hmax_fold(va);
  out[k++] = V::hmin_fold(va);
  out[k++] = V::first(va);
  out[k++] = V::lane(va, W - 1);
  out[k++] = T(V::eq_bits(va, vb));
  put(V::loads(a, 2));
  typename V::reg r[W];
  for (int i = 0; i < W; ++i) r[i] = V::loadu(a + i * W);
  V::transpose(r);
  for (int i = 0; i < W; ++i) put(r[i]);
  // Runs from 0 to W inclusive, covering the empty and the full load.
  for (int n = 0; n <= W; ++n) put(V::load_first(a, n));
  return k;
}

template <class V, class T = typename V::elem>
void load_first(const T* p, int n, T* out) {
  // Writes a whole register, so out needs V::width elements even when n is smaller.
  V::storeu(out, V::load_first(p, n));
}
template <class V, class T = typename V::elem>
void store_first(T* p, const T* v, int n) {
  // Reads a whole register from v whatever n is; only the store to p is partial.
  V::store_first(p, V::loadu(v), n);
}
template <class V, class T = typename V::elem>
void gather(const T* p, i64 inc, T* out) {
  // Uses the gather instruction form where the backend has one and the strided load otherwise, so
  // one probe entry serves both kinds.
  if constexpr (requires { V::gather(p, V::index_stride(inc)); })
    V::storeu(out, V::gather(p, V::index_stride(inc)));
  else
    V::storeu(out, V::loads(p, inc));
}
template <class V, class T = typename V::elem>
void scatter(T* p, i64 inc, const T* v) {
  // The same choice for stores: without a scatter member, stores does the strided write.
  if constexpr (requires { V::scatter(p, V::index_stride(inc), V::loadu(v)); })
    V::scatter(p, V::index_stride(inc), V::loadu(v));
  else
    V::stores(p, inc, V::loadu(v));
}
template <class V, class T = typename V::elem>
int axpy(i64 n, T alpha, const T* x, i64 incx, T* y, i64 incy) {
  return update::axpy_v<V>(n, alpha, x, incx, y, incy);
}
template <class V, class T = typename V::elem>
T dot(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  return reduce::dot_v<V>(n, x, incx, y, incy);
}

template <class V, class T = typename V::elem>
constexpr simd_test::probe<T> make(const char* name) {
  // The 4 x 8 GEMM is named only in the fused branch, so it is not instantiated for other
  // backends; their entry is null and must be tested before a call.
  if constexpr (V::fused)
    return {name, V::width, true, &battery<V>, &load_first<V>, &store_first<V>, &gather<V>,
            &scatter<V>, &axpy<V>, &dot<V>, &gemm_engine::gemm_4x8<V>};
  else
    return {name, V::width, false, &battery<V>, &load_first<V>, &store_first<V>, &gather<V>,
            &scatter<V>, &axpy<V>, &dot<V>, nullptr};
}

}  // namespace probe_impl
}  // namespace TESMIRA_KNS
