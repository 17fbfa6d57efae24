// The instances of the vector-operation layer that the layer tests run:
// every backend's operations (one "battery" call writes each operation's
// lanes in a fixed sequence), its partial loads and stores, gathers, and
// kernels written over it. Each backend's table is built in a source of its
// own, compiled with that backend's instruction-set flags.
#pragma once
#include <cstdint>

namespace simd_test {

using i64 = std::int64_t;

template <class T> struct probe {
  const char* name;
  int width;
  bool fused;
  // Writes the results of the operation sequence on a, b, c (width*width
  // elements each) to out; returns the number of values written.
  int (*battery)(const T* a, const T* b, const T* c, T* out);
  // out[0..width) = lanes of load_first(p, n); store_first(p, v, n) of the
  // register loaded from v.
  void (*load_first)(const T* p, int n, T* out);
  void (*store_first)(T* p, const T* v, int n);
  // Lane l = p[l*inc] (loads; a gather on the AVX-512 backends), and its
  // inverse (stores; a scatter there).
  void (*gather)(const T* p, i64 inc, T* out);
  void (*scatter)(T* p, i64 inc, const T* v);
  // Kernels over the backend.
  int (*axpy)(i64 n, T alpha, const T* x, i64 incx, T* y, i64 incy);
  T (*dot)(i64 n, const T* x, i64 incx, const T* y, i64 incy);
  // The GEMM micro-kernel engine with the order of the 4 x 8 AVX2 double
  // micro-kernel (null on backends without fused multiply-adds).
  int (*gemm)(i64 m, i64 n, i64 k, T alpha, const T* pa, const T* pb, T* c, i64 ldc);
};

template <class T> struct probe_list {
  const probe<T>* p;
  int n;
};

probe_list<double> probes_sse2_d();
probe_list<float> probes_sse2_f();
probe_list<double> probes_sse3_d();
probe_list<float> probes_sse3_f();
probe_list<double> probes_avx2_d();
probe_list<float> probes_avx2_f();
probe_list<double> probes_emulated_d();
probe_list<float> probes_emulated_f();
probe_list<double> probes_avx512_d();
probe_list<float> probes_avx512_f();
// The AVX-512 masked forms, natively and emulated: lane results of
// mask_fma, maskz_fma, mask_mov, mask_loadu and cmp_lt for a mask m.
void avx512_masked_native(const double* a, const double* b, const double* c,
                          unsigned m, double* out);
void avx512_masked_emulated(const double* a, const double* b, const double* c,
                            unsigned m, double* out);

}  // namespace simd_test
