// The threaded symmetric and Hermitian rank-k update: one template for every
// precision, triangle and form (the exported ?syrk_thread_XY and
// ?herk_thread_XY), standing in for the serial driver of the same letters.
//
// It runs the threaded GEMM job of gemm_thread.h as a triangle operation:
// op(A) is packed as the rows (inner panels) and as the columns (outer
// panels) of the product, each row chunk of A once per depth block by the
// thread that takes it, each half of the columns once per depth block by
// the first thread that needs it, and shared by every thread of the call.
// Only chunks and halves that reach the stored triangle are packed and
// multiplied, through the triangle kernel of syrk_kernel.h. Which chunk and
// half a kernel call covers does not depend on the thread that makes it, so
// the result has the same bits however the chunks are run. Row or column
// ranges, and tables whose blocks cannot be cut on whole bands, run on the
// serial driver.
#pragma once
#include <cstdint>

#include "driver/level3/gemm_thread.h"
#include "driver/level3/syrk_driver.h"
#include "driver/level3/syrk_kernel.h"
#include "include/tesmira_records.h"
#include "runtime/precision.h"
#include "runtime/target_table.h"

namespace tesmira::level3 {

// C := alpha op(A) op(A)^T (^H) + beta C on the stored triangle, as a
// triangle operation of the threaded GEMM job; args->m is the order n.
template <class Pr, bool Upper, bool Trans, bool Herm> struct syrk_tri_op {
  using R = typename Pr::real;
  static constexpr bool upper = Upper;

  static i64 depth(const driver_args* args) { return args->k; }
  static void pack_a(const target_table* t, const driver_args* args, i64 lw, i64 iw, i64 i,
                     i64 l, R* dst) {
    rank_pack_inner<Pr, Trans>(t, lw, iw, static_cast<const R*>(args->a), args->lda, i, l,
                               dst);
  }
  static void pack_b(const target_table* t, const driver_args* args, i64 lw, i64 jw, i64 j,
                     i64 l, R* dst) {
    rank_pack_outer<Pr, Trans>(t, lw, jw, static_cast<const R*>(args->a), args->lda, j, l,
                               dst);
  }
  static bool alpha_is_zero(const R* alpha) { return rank_alpha_is_zero<Pr, Herm>(alpha); }
  static bool beta_is_one(const R* beta) { return rank_beta_is_one<Pr, Herm>(beta); }
  static void scale(const target_table* t, const R* beta, R* c, i64 ldc, i64 i0, i64 i1,
                    i64 j0, i64 j1) {
    rank_beta<Pr, Upper, Herm>(t, beta, c, ldc, i0, i1, j0, j1);
  }
  // The Hermitian forms take one real alpha.
  static void kernel_at(const target_table*, i64 m, i64 n, i64 k, const R* alpha,
                        const R* pa, const R* pb, R* c, i64 ldc, i64 i, i64 j) {
    const R pair[2] = {alpha[0], (Pr::is_complex && !Herm) ? alpha[1] : R(0)};
    tri_kernel<Pr, Upper, rank_kind<Trans, Herm>, false>(m, n, k, pair, pa, pb, c, ldc, i - j,
                                                         1);
  }
};

template <class Pr, bool Upper, bool Trans, bool Herm, driver_fn Serial>
int syrk_thread_driver(driver_args* args, index_range* range_m, index_range* range_n,
                       void* pack_a, void* pack_b, std::int64_t) {
  if (args->num_threads <= 1 || range_m != nullptr || range_n != nullptr) {
    Serial(args, range_m, range_n, pack_a, pack_b, 0);
    return 0;
  }
  driver_args square = *args;
  square.m = args->n;
  const int r = gemm_thread<Pr, syrk_tri_op<Pr, Upper, Trans, Herm>, Serial>(
      &square, nullptr, nullptr, pack_a, pack_b);
  args->num_threads = square.num_threads;
  return r;
}

}  // namespace tesmira::level3
