// Rank-1 update A := A + alpha*x*y^T of an m x n column-major real matrix,
// one column at a time through the copy and axpy slots of the selected
// table, so that the current target's Level-1 kernels do the arithmetic:
// column j += (alpha*y_j)*x. When incx is not 1, x is first copied into
// `buffer` (m elements), also when n <= 0.
#pragma once
#include <cstdint>
#include <type_traits>

#include "kernel/shared/vec_ops.h"
#include "runtime/target_table.h"

#ifndef TESMIRA_KNS
#error "shared kernel headers are included by kernel sources only"
#endif

namespace TESMIRA_KNS {

template <class V> using T_of = typename V::elem;

// Copy and Axpy are the table members of the precision (for double:
// &target_table::dcopy_k, &target_table::daxpy_k); Axpy may instead be a
// kernel function of the axpy slot's arguments, which then does every column
// in place of the slot. With FarBytes > 0, a matrix of more than FarBytes
// takes AxpyFar instead (a kernel function too: the same arithmetic, asking
// for memory ahead, which in cache only costs). Lead, where it is a
// function, takes the first columns first, Lead(m, n, alpha, x, y, incy,
// a, lda) -> the count of leading columns it updated (x contiguous, each
// column with the values of the axpy: a set that updates several columns a
// pass); the rest go column by column as above, the choice of AxpyFar by
// the whole matrix's size.
template <class T, auto Copy, auto Axpy, auto AxpyFar = Axpy, std::int64_t FarBytes = 0,
          auto Lead = nullptr>
inline int ger(std::int64_t m, std::int64_t n, std::int64_t, T alpha,
               const T* x, std::int64_t incx, const T* y, std::int64_t incy,
               T* a, std::int64_t lda, T* buffer) {
  const ::tesmira::target_table* table = ::kolvane;
  if (incx != 1) {
    (table->*Copy)(m, x, incx, buffer, 1);
    x = buffer;
  }
  std::int64_t j = 0;
  if constexpr (!std::is_null_pointer_v<decltype(Lead)>) {
    if (n > 0) j = Lead(m, n, alpha, x, y, incy, a, lda);
    y += j * incy;
    a += j * lda;
  }
  if constexpr (FarBytes > 0) {
    if (m * n * std::int64_t(sizeof(T)) > FarBytes) {
      for (; j < n; ++j, y += incy, a += lda)
        AxpyFar(m, 0, 0, alpha * y[0], const_cast<T*>(x), 1, a, 1, nullptr, 0, nullptr);
      return 0;
    }
  }
  for (; j < n; ++j, y += incy, a += lda) {
    if constexpr (std::is_member_pointer_v<decltype(Axpy)>)
      (table->*Axpy)(m, 0, 0, alpha * y[0], const_cast<T*>(x), 1, a, 1, nullptr, 0, nullptr);
    else
      Axpy(m, 0, 0, alpha * y[0], const_cast<T*>(x), 1, a, 1, nullptr, 0, nullptr);
  }
  return 0;
}

// A Lead for ger: C columns a pass over the rows, every element A(i, j) :=
// alpha*y_j*x_i + A(i, j) with alpha*y_j rounded once and the step fused
// where V is (the values of the axpy_v kernel on each column, as each
// element is one step, whatever the grouping), x read once for the C
// columns. Where lda is a multiple of the vector width the columns share
// their alignment and the rows before the first vector boundary go singly.
// Returns the count of columns done (all but the last n mod C).
template <class V, int C>
inline std::int64_t ger_lead(std::int64_t m, std::int64_t n, T_of<V> alpha,
                             const T_of<V>* x, const T_of<V>* y, std::int64_t incy,
                             T_of<V>* a, std::int64_t lda) {
  using T = T_of<V>;
  using i64 = std::int64_t;
  constexpr int W = V::width;
  i64 head = 0;
  if (lda % W == 0) {
    head = i64((std::uintptr_t(0) - reinterpret_cast<std::uintptr_t>(a)) % (W * sizeof(T)) /
               sizeof(T));
    if (head > m) head = m;
  }
  i64 j = 0;
  for (; j + C <= n; j += C, a += C * lda) {
    T s[C];
    T* c[C];
    typename V::reg sv[C];
    for (int q = 0; q < C; ++q) {
      s[q] = alpha * y[(j + q) * incy];
      c[q] = a + q * lda;
      sv[q] = V::set1(s[q]);
    }
    i64 i = 0;
    for (; i < head; ++i)
      for (int q = 0; q < C; ++q) c[q][i] = simd::madd_scalar<V::fused>(s[q], x[i], c[q][i]);
    for (; i + 2 * W <= m; i += 2 * W) {
      const auto x0 = V::loadu(x + i), x1 = V::loadu(x + i + W);
#pragma GCC unroll 8
      for (int q = 0; q < C; ++q) {
        V::storeu(c[q] + i, simd::madd<V>(sv[q], x0, V::loadu(c[q] + i)));
        V::storeu(c[q] + i + W, simd::madd<V>(sv[q], x1, V::loadu(c[q] + i + W)));
      }
    }
    for (; i < m; ++i)
      for (int q = 0; q < C; ++q) c[q][i] = simd::madd_scalar<V::fused>(s[q], x[i], c[q][i]);
  }
  return j;
}

// The complex forms, A := A + alpha*op(x)*op(y)^T on interleaved pairs of
// either element width: column j += t*x through Axpy (the table's axpy
// slot; its conjugating axpyc slot gives t*conj(x)), with t = alpha*y_j, or
// alpha*conj(y_j) when ConjY, both products rounded apart (Fused: each
// part p*q -/+ p'*q' as fma(p, q, -/+ rnd(p'*q'))). So
//   u: (axpy, false)   c: (axpy, true)   v: (axpyc, false)   d: (axpyc, true).
// When incx is not 1, x is first copied into `buffer` (m complex values),
// also when n <= 0. Every column goes to the axpy slot, also with t = 0.
TESMIRA_SCALAR_ORDER_BEGIN
template <class T, auto Copy, auto Axpy, bool ConjY, bool Fused = false>
inline int cger(std::int64_t m, std::int64_t n, std::int64_t, T ar, T ai, const T* x,
                std::int64_t incx, const T* y, std::int64_t incy, T* a,
                std::int64_t lda, T* buffer) {
  if (incx != 1) {
    (::kolvane->*Copy)(m, x, incx, buffer, 1);
    x = buffer;
  }
  for (std::int64_t j = 0; j < n; ++j) {
    const T yr = y[2 * j * incy], yi = y[2 * j * incy + 1];
    T tr, ti;
    if constexpr (Fused) {
      tr = simd::fma_scalar(yr, ar, ConjY ? yi * ai : -(yi * ai));
      ti = ConjY ? simd::fma_scalar(yr, ai, -(yi * ar)) : simd::fma_scalar(yi, ar, yr * ai);
    } else {
      tr = ConjY ? yr * ar + yi * ai : yr * ar - yi * ai;
      ti = ConjY ? yr * ai - yi * ar : yi * ar + yr * ai;
    }
    (::kolvane->*Axpy)(m, 0, 0, tr, ti, const_cast<T*>(x), 1, a + 2 * j * lda, 1,
                       nullptr, 0, nullptr);
  }
  return 0;
}
TESMIRA_SCALAR_ORDER_END

}  // namespace TESMIRA_KNS
