// The engines of one backend V, fused or not, as an engine_set.
#pragma once
#include <type_traits>

#include "kernel/shared/gemm_engine_x2.h"
#include "kernel/shared/trsm_x2_panel.h"
#include "kernel/shared/cgemm_engine.h"
#include "kernel/shared/cl1.h"
#include "kernel/shared/cgemv_4.h"
#include "kernel/shared/gemm3m_kernel.h"
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/l1_dot_2lane.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/trmm_kernel.h"
#include "kernel/shared/zl1.h"
#include "kernel/shared/simd/simd.h"
#include "unit/simd/engine_policy.h"
#include "unit/simd/engine_table.h"

namespace TESMIRA_KNS {
namespace engines_impl {

using simd_test::i64;

// Gives the engine's static member a plain function address with the signature engine_set stores.
// Late still matters when Fused is false: it sets rest_after_combine by itself, while fused_update
// needs both.
template <class V, bool Fused, bool Late>
int gemm(i64 m, i64 n, i64 k, typename V::elem alpha, const typename V::elem* pa,
         const typename V::elem* pb, typename V::elem* c, i64 ldc) {
  return gemm_engine::engine<gemm_engine::policy_test<V, Fused, Late>>::kernel(m, n, k, alpha, pa,
                                                                               pb, c, ldc);
}

// Each branch returns the same pointer type fn, so the auto return type agrees, and the branches
// not taken are never instantiated for a width the templates do not accept.
template <class V, bool N, class T = typename V::elem>
constexpr auto gemv_of() {
  using fn = int (*)(i64, i64, i64, T, const T*, i64, const T*, i64, T*, i64, T*);
  // Widths 1, 2 and 4 pass; for 8 the remainder is 4 % 8 = 4, so the entry is null and a caller
  // must test it before the call.
  if constexpr (4 % V::width != 0)
    return fn(nullptr);
  else if constexpr (N)
    return fn(&gemv::gemv_n_v<V>);
  else
    return fn(&gemv::gemv_t_v<V>);
}

// Whether a backend's register is a native 128- or 256-bit double vector.
// Compared by overloads: a vector type as a template argument
// (std::is_same_v<R, __m128d>) loses its attributes and GCC warns of it.
constexpr bool is_double_vector(const __m128d*) { return true; }
constexpr bool is_double_vector(const __m256d*) { return true; }
// Catches the remaining pointer types, such as a pointer to __m128: the conversion to const void*
// ranks below the match with the overloads above.
constexpr bool is_double_vector(const void*) { return false; }

template <class V>
constexpr auto dsdot_of() {
  using fn = double (*)(i64, const float*, i64, const float*, i64);
  // The null pointer only carries the register type into overload resolution and is never
  // dereferenced.
  if constexpr (is_double_vector(static_cast<typename V::reg*>(nullptr)))
    return fn(&reduce::dsdot_d<V>);
  else
    return fn(nullptr);
}

// The complex gemv forms n and c, where a register holds at most 4 complex
// values (null otherwise).
template <class V, bool N, class T = typename V::elem>
constexpr auto cgemv_of() {
  using fn = int (*)(i64, i64, i64, T, T, const T*, i64, const T*, i64, T*, i64, T*);
  // A complex value takes two lanes. Width 8 holds 4 values and 4 % 4 = 0 keeps the kernel; width
  // 16 holds 8 and 4 % 8 = 4 gives null. Width 1 would divide by zero here and not compile, so V
  // needs at least two lanes.
  if constexpr (4 % (V::width / 2) != 0)
    return fn(nullptr);
  else if constexpr (N)
    return fn(&cgemv::gemv_n<V, 64, false, false>);
  else
    return fn(&cgemv::gemv_t<V, 64, true, false>);
}

template <class V, class T = typename V::elem>
constexpr auto dot2_of() {
  using fn = T (*)(i64, const T*, i64, const T*, i64);
  // Depends on the lane count and element type alone, so fused and unfused two-lane double
  // backends both get the kernel.
  if constexpr (std::is_same_v<T, double> && V::width == 2)
    return fn(&reduce::dot_2lane<V>);
  else
    return fn(nullptr);
}

template <class V, bool LT, class T = typename V::elem>
constexpr auto trsm_own_of() {
  using fn = int (*)(i64, i64, i64, T, T*, T*, T*, i64, i64);
  using P = gemm_engine::policy_x2<V, 8>;
  // Tests V::fused, not the Fused argument of make, so the "avx2 unfused" double set still holds
  // these two kernels. P is only an alias up to here; the policy is first used in the branches
  // below.
  if constexpr (!std::is_same_v<T, double> || !V::fused)
    return fn(nullptr);
  else if constexpr (LT)
    return fn(&trsm_x2::LT_of<P>);
  else
    return fn(&trsm_x2::RN_of<P>);
}

// The complex scal of the precision: zl1::scal (double), cl1::scal (float).
template <class V, class T = typename V::elem>
constexpr auto cscal_of() {
  using fn = int (*)(i64, i64, i64, T, T, T*, i64, T*, i64, T*, i64, T*);
  // Decided at compile time, so zl1::scal is not instantiated for float, nor cl1::scal for double.
  if constexpr (std::is_same_v<T, double>)
    return fn(&zl1::scal<V>);
  else
    return fn(&cl1::scal<V>);
}

// Builds the whole set for V as a constant expression. Fused can be turned off on a fusing
// backend, but it reaches only the templates that take it: the GEMM, complex GEMM, 3M and TRMM
// kernels and the complex axpy and dot. The gemv, reduce and update entries follow V itself.
template <class V, bool Fused = V::fused, class T = typename V::elem>
constexpr simd_test::engine_set<T> make(const char* name) {
  using namespace cgemm_engine;
  // Keeps the first 3M kernel at two rows or more: width 1 gives 2, width 8 stays 8.
  constexpr int W3 = V::width >= 2 ? V::width : 2;
  // Initialised by position, so a member added to engine_set needs its value at the same place
  // here. Several neighbours share a type (asum and sum, ccopy and copy forms alike in signature),
  // and the compiler would not notice an exchange. In the complex GEMM rows the third template
  // argument, 0 to 3, is the letter's index in n l r b.
  return {name,
          V::width,
          Fused,
          V::fused,
          &gemm<V, Fused, false>,
          &gemm<V, Fused, true>,
          {{&cgemm_kernel<V, 4, 0, 2, Fused>, &cgemm_kernel<V, 4, 1, 2, Fused>,
            &cgemm_kernel<V, 4, 2, 2, Fused>, &cgemm_kernel<V, 4, 3, 2, Fused>},
           {&cgemm_kernel<V, 2, 0, 4, Fused>, &cgemm_kernel<V, 2, 1, 4, Fused>,
            &cgemm_kernel<V, 2, 2, 4, Fused>, &cgemm_kernel<V, 2, 3, 4, Fused>}},
          {&gemm3m::gemm3m_kernel<V, W3, 4, Fused>, &gemm3m::gemm3m_kernel<V, 2, 2, Fused>},
          {{&ctrmm_kernel<T, 4, true, false, false, V, 2, Fused>,
            &ctrmm_kernel<T, 4, false, true, true, V, 2, Fused>},
           {&ctrmm_kernel<T, 4, true, false, false, V, 4, Fused>,
            &ctrmm_kernel<T, 4, false, true, true, V, 4, Fused>}},
          {&trmm_kernel<T, 4, 4, true, false, Fused>, &trmm_kernel<T, 4, 4, false, true, Fused>},
          {gemv_of<V, true>(), gemv_of<V, false>()},
          {cgemv_of<V, true>(), cgemv_of<V, false>()},
          &zl1::axpy<false, T, V, Fused>,
          &zl1::dot_compute<true, T, V, Fused>,
          dsdot_of<V>(),
          &reduce::asum_v<V>,
          &reduce::sum_v<V>,
          &reduce::dot_v<V>,
          &update::axpy_kv<V>,
          &update::scal_kv<V>,
          &update::rot_k<V>,
          &update::copy_v<V>,
          &update::swap_kv<V>,
          cscal_of<V>(),
          &zl1::copy<T, V>,
          &zl1::swap<T, V>,
          &zl1::rot<T>,
          dot2_of<V>(),
          {trsm_own_of<V, true>(), trsm_own_of<V, false>()}};
}

}  // namespace engines_impl
}  // namespace TESMIRA_KNS

// Defines simd_test::engines_<kind>_d() and _f() over the lists d and f.
#define TESMIRA_ENGINE_LISTS(kind)                                                \
  simd_test::engine_list<double> simd_test::engines_##kind##_d() {                \
    return {TESMIRA_KNS::engines_impl::d, int(sizeof TESMIRA_KNS::engines_impl::d / \
                                              sizeof TESMIRA_KNS::engines_impl::d[0])}; \
  }                                                                               \
  simd_test::engine_list<float> simd_test::engines_##kind##_f() {                 \
    return {TESMIRA_KNS::engines_impl::f, int(sizeof TESMIRA_KNS::engines_impl::f / \
                                              sizeof TESMIRA_KNS::engines_impl::f[0])}; \
  }
