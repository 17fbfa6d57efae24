// Instances of the shared kernel engines on one backend, for the engines'
// model tests: each backend's set is built in a source of its own, compiled
// with that backend's instruction-set flags (test/unit/simd/objects.txt).
#pragma once
#include <cstdint>

namespace simd_test {

using i64 = std::int64_t;

template <class T> struct engine_set {
  const char* name;
  int width;
  bool fused;
  // Whether the backend itself fuses: the gemv templates follow it, not
  // `fused`.
  bool backend_fused;
  // The GEMM engine with policy_test<V, fused> and policy_test<V, fused,
  // late> (unit/simd/engine_policy.h).
  int (*gemm)(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc);
  int (*gemm_late)(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc);
  // The complex engine, letters n l r b, at MR = 4 with NR = 2, and at
  // MR = 2 with NR = 4.
  int (*cgemm[2][4])(i64 m, i64 n, i64 k, T ar, T ai, const T* pa, const T* pb, T* c, i64 ldc);
  // The 3M kernel at MR = the width, NR = 4, and at MR = 2, NR = 2.
  int (*gemm3m[2])(i64 m, i64 n, i64 k, T wr, T wi, const T* pa, const T* pb, T* c, i64 ldc);
  // The complex TRMM kernels LN and RT at MR = 4 with NR = 2 and 4, and the
  // real ones at MR = 4, NR = 4.
  int (*ctrmm[2][2])(i64 m, i64 n, i64 k, T ar, T ai, T* pa, T* pb, T* c, i64 ldc, i64 d);
  int (*trmm[2])(i64 m, i64 n, i64 k, T alpha, T* pa, T* pb, T* c, i64 ldc, i64 d);
  // The Level-1 and Level-2 templates on the backend: the real gemv N and T
  // (null where the width does not divide 4), the complex gemv N and T at
  // row blocks of 64 (null where a register holds more than 4 complex
  // values), the complex axpy and dot.
  int (*gemv[2])(i64 m, i64 n, i64, T alpha, const T* a, i64 lda, const T* x, i64 incx, T* y,
                 i64 incy, T* buffer);
  int (*cgemv[2])(i64 m, i64 n, i64, T ar, T ai, const T* a, i64 lda, const T* x, i64 incx,
                  T* y, i64 incy, T* buffer);
  int (*caxpy)(i64 n, i64, i64, T ar, T ai, T* x, i64 incx, T* y, i64 incy, T*, i64, T*);
  void (*cdot)(i64 n, const T* x, i64 incx, const T* y, i64 incy, T* out);
  // The shared dot product of float vectors in double (reduce::dsdot_d) on
  // the native 128- and 256-bit double backends (null otherwise).
  double (*dsdot)(i64 n, const float* x, i64 incx, const float* y, i64 incy);
  // The real Level-1 templates on the backend: the sum of absolute values,
  // the plain sum and the dot product (reduce::), and axpy, scal, the plane
  // rotation, copy and swap (update::) in their slots' argument forms.
  T (*asum)(i64 n, const T* x, i64 incx);
  T (*sum)(i64 n, const T* x, i64 incx);
  T (*dot)(i64 n, const T* x, i64 incx, const T* y, i64 incy);
  int (*axpy)(i64 n, i64, i64, T alpha, T* x, i64 incx, T* y, i64 incy, T*, i64, T*);
  int (*scal)(i64 n, i64, i64, T alpha, T* x, i64 incx, T*, i64, T*, i64 flag, T*);
  int (*rot)(i64 n, T* x, i64 incx, T* y, i64 incy, T c, T s);
  int (*copy)(i64 n, const T* x, i64 incx, T* y, i64 incy);
  int (*swap)(i64 n, i64, i64, T, T* x, i64 incx, T* y, i64 incy, T*, i64, T*);
  // The complex scal (zl1::scal for double, cl1::scal for float; vector
  // steps of 2W elements), copy, swap and real rotation on the backend.
  int (*cscal)(i64 n, i64, i64, T ar, T ai, T* x, i64 incx, T*, i64, T*, i64 flag, T*);
  int (*ccopy)(i64 n, const T* x, i64 incx, T* y, i64 incy);
  int (*cswap)(i64 n, i64, i64, T, T, T* x, i64 incx, T* y, i64 incy, T*, i64, T*);
  int (*crot)(i64 n, T* x, i64 incx, T* y, i64 incy, T c, T s);
  // The two-lane serial double dot product (reduce::dot_2lane; null but
  // on two-lane double backends).
  T (*dot2)(i64 n, const T* x, i64 incx, const T* y, i64 incy);
  // The FMA4 sets' TRSM kernels LT and RN of their own order
  // (kernel/shared/trsm_x2_panel.h) at 8 x 2 tiles, on the fused double
  // backends (null elsewhere).
  int (*trsm_own[2])(i64 m, i64 n, i64 k, T, T* pa, T* pb, T* c, i64 ldc, i64 d);
};

template <class T> struct engine_list {
  const engine_set<T>* p;
  int n;
};

engine_list<double> engines_sse2_d();
engine_list<float> engines_sse2_f();
engine_list<double> engines_sse3_d();
engine_list<float> engines_sse3_f();
engine_list<double> engines_avx_d();
engine_list<float> engines_avx_f();
engine_list<double> engines_avx2_d();
engine_list<float> engines_avx2_f();
engine_list<double> engines_emulated_d();
engine_list<float> engines_emulated_f();
engine_list<double> engines_avx512_d();
engine_list<float> engines_avx512_f();

}  // namespace simd_test
