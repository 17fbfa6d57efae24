// Element kinds of the packing copies and the triangular kernels. A real
// element is one value; a complex element is two consecutive values, real
// part first. Pointers are to the real type and step by `n` per element.
// Every operation is plain scalar code, each product and sum rounded on its
// own (the library builds with -ffp-contract=off).
#pragma once
#include <cstdint>

#ifndef TESMIRA_KNS
#error "kernel headers are compiled inside a target namespace (TESMIRA_KNS)"
#endif

namespace TESMIRA_KNS {

inline float elem_abs(float x) { return __builtin_fabsf(x); }
inline double elem_abs(double x) { return __builtin_fabs(x); }
inline float elem_fma(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
inline double elem_fma(double a, double b, double c) { return __builtin_fma(a, b, c); }

template <class T> struct real_elem {
  using real = T;
  static constexpr int n = 1;
  static constexpr bool is_complex = false;

  static void copy(T* d, const T* s) { d[0] = s[0]; }
  static void one(T* d) { d[0] = T(1); }
  static void zero(T* d) { d[0] = T(0); }
  // One IEEE division, no test: +0 gives +inf, -0 gives -inf.
  static void reciprocal(T* d, const T* s) { d[0] = T(1) / s[0]; }
  // x := p * q; Conj conjugates p (nothing to do for real data).
  template <bool Conj> static void mul(T* x, const T* p, const T* q) {
    x[0] = p[0] * q[0];
  }
  // c := c - x * t, the product rounded before the subtraction.
  template <bool Conj> static void sub_mul(T* c, const T* x, const T* t) {
    c[0] = c[0] - x[0] * t[0];
  }
};

// A real element whose triangular-solve update is one fused multiply-add,
// c := fma(-x, t, c), rounded once.
template <class T> struct real_elem_fma : real_elem<T> {
  template <bool Conj> static void sub_mul(T* c, const T* x, const T* t) {
    c[0] = elem_fma(-x[0], t[0], c[0]);
  }
};

template <class T> struct cplx_elem {
  using real = T;
  static constexpr int n = 2;
  static constexpr bool is_complex = true;

  static void copy(T* d, const T* s) {
    d[0] = s[0];
    d[1] = s[1];
  }
  // Conjugate: flips the sign bit of the imaginary part (+0 becomes -0).
  static void conj_copy(T* d, const T* s) {
    d[0] = s[0];
    d[1] = -s[1];
  }
  // A Hermitian diagonal element: its real part and +0 as imaginary part.
  static void real_copy(T* d, const T* s) {
    d[0] = s[0];
    d[1] = T(0);
  }
  static void one(T* d) {
    d[0] = T(1);
    d[1] = T(0);
  }
  static void zero(T* d) {
    d[0] = T(0);
    d[1] = T(0);
  }
  // 1 / (ar, ai) by the ratio of the smaller part to the larger one; the
  // second branch takes every case with a NaN part. (0, 0) gives NaN.
  static void reciprocal(T* d, const T* s) {
    const T ar = s[0], ai = s[1];
    if (elem_abs(ar) >= elem_abs(ai)) {
      const T ratio = ai / ar;
      const T den = T(1) / ((ratio * ratio + T(1)) * ar);
      d[0] = den;
      d[1] = (-ratio) * den;
    } else {
      const T ratio = ar / ai;
      const T den = T(1) / ((ratio * ratio + T(1)) * ai);
      d[0] = ratio * den;
      d[1] = -den;
    }
  }
  // x := p * q, or conj(p) * q.
  template <bool Conj> static void mul(T* x, const T* p, const T* q) {
    const T pr = p[0], pi = Conj ? -p[1] : p[1];
    const T qr = q[0], qi = q[1];
    x[0] = pr * qr - pi * qi;
    x[1] = pr * qi + pi * qr;
  }
  // c := c - x * t, or c - x * conj(t); the product is rounded first.
  template <bool Conj> static void sub_mul(T* c, const T* x, const T* t) {
    const T tr = t[0], ti = Conj ? -t[1] : t[1];
    const T xr = x[0], xi = x[1];
    c[0] = c[0] - (xr * tr - xi * ti);
    c[1] = c[1] - (xr * ti + xi * tr);
  }
};

// A complex element whose triangular-solve products are each one rounded
// product and one fused multiply-add: p * q = (fma(pr, qr, -(pi qi)),
// fma(pr, qi, pi qr)), the conjugated factor's imaginary part negated
// first. mul forms p * q (the solve's left side: the reciprocal first),
// mul_right q * p (the right side: the element first, so that its real
// part is the fused factor), sub_mul takes the whole product x * t off c
// part by part.
template <class T> struct cplx_elem_fma : cplx_elem<T> {
  template <bool Conj> static void mul(T* x, const T* p, const T* q) {
    const T pr = p[0], pi = Conj ? -p[1] : p[1];
    const T qr = q[0], qi = q[1];
    x[0] = elem_fma(pr, qr, -(pi * qi));
    x[1] = elem_fma(pr, qi, pi * qr);
  }
  // x := q * p, or q * conj(p).
  template <bool Conj> static void mul_right(T* x, const T* p, const T* q) {
    const T pr = p[0], pi = Conj ? -p[1] : p[1];
    const T qr = q[0], qi = q[1];
    x[0] = elem_fma(qr, pr, -(qi * pi));
    x[1] = elem_fma(qr, pi, qi * pr);
  }
  template <bool Conj> static void sub_mul(T* c, const T* x, const T* t) {
    const T tr = t[0], ti = Conj ? -t[1] : t[1];
    const T xr = x[0], xi = x[1];
    const T pr = elem_fma(xr, tr, -(xi * ti)), pi = elem_fma(xr, ti, xi * tr);
    c[0] = c[0] - pr;
    c[1] = c[1] - pi;
  }
};

}  // namespace TESMIRA_KNS
