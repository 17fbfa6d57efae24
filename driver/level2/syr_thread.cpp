// The threaded symmetric and Hermitian rank-1 and rank-2 updates in full
// and packed storage (?syr_thread_, ?spr_thread_, ?her_thread_,
// ?hpr_thread_, ?syr2_thread_, ?spr2_thread_, ?her2_thread_,
// ?hpr2_thread_ with U, L and, Hermitian, V, M). The columns are cut by the
// equal-area rule from the long-column end; every part updates only its own
// columns, with the column walk of the serial drivers, so the result is the
// same for every thread count. A part copies the stretch of a strided x
// (and y) that it reads into its own work area, each element at its own
// index: the x copy at the start, the y copy after k m reals rounded up to
// a multiple of 1024 (k reals per element) when x is copied too.
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_updates.h"

namespace tesmira::level2 {
namespace {

template <class Pr, bool Packed, bool Upper, kind K, bool Rank2>
struct update_thread {
  using R = typename Pr::real;
  using V = vec<Pr>;

  static int worker(driver_args* args, index_range* range_m, index_range*,
                    void*, void* pack_b, i64) {
    const i64 m = args->m, incx = args->lda, incy = args->ldb;
    const R* x = static_cast<const R*>(args->a);
    const R* y = static_cast<const R*>(args->b);
    const index_range r = part_range(range_m, m);
    const i64 lo = Upper ? 0 : r.begin, hi = Upper ? r.end : m;
    R* scratch = static_cast<R*>(pack_b);
    if (incx != 1) {
      V::copy(hi - lo, x + lo * incx * Pr::comp, incx, V::at(scratch, lo), 1);
      x = scratch;
      scratch += (Pr::comp * m + 1023) & ~i64(1023);
    }
    if (Rank2 && incy != 1) {
      V::copy(hi - lo, y + lo * incy * Pr::comp, incy, V::at(scratch, lo), 1);
      y = scratch;
    }
    update_columns<Pr, Packed, Upper, K, Rank2>(
        m, r.begin, r.end, static_cast<const R*>(args->alpha), x, y,
        static_cast<R*>(args->c), args->ldc);
    return 0;
  }

  static int run(i64 m, const R* alpha, const R* x, i64 incx, const R* y,
                 i64 incy, R* a, i64 lda, R* buffer, int num_threads) {
    if (m <= 0) return 0;
    const cut c = equal_area_cut(m, num_threads);
    const int parts = c.parts;
    driver_args args{};
    args.a = const_cast<R*>(x);
    args.b = const_cast<R*>(y);
    args.c = a;
    args.alpha = const_cast<R*>(alpha);
    args.m = m;
    args.lda = incx;
    args.ldb = incy;
    args.ldc = lda;
    job j;
    j.fill(parts, &worker, &args, Pr::mode, false);
    j.place(c, m, Upper);
    j.run(parts, buffer);
    return 0;
  }
};

}  // namespace
}  // namespace tesmira::level2

#define TT_SYM_UPDATE_THREAD(p, up, kd, packed, rank2)                 \
  ::tesmira::level2::update_thread<::tesmira::prec_##p, packed, up,   \
                                   ::tesmira::level2::kind::kd, rank2>::run
#define TT_SYM_DEF_SYR_THREAD(p, op, v, up, kd, af)                           \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af) {     \
    return TT_SYM_UPDATE_THREAD(p, up, kd, false, false)(                     \
        m, TT_SYM_AV_##af(p), x, incx, nullptr, 1, a, lda, buffer,            \
        num_threads);                                                        \
  }
#define TT_SYM_DEF_SPR_THREAD(p, op, v, up, kd, af)                           \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af) {     \
    return TT_SYM_UPDATE_THREAD(p, up, kd, true, false)(                      \
        m, TT_SYM_AV_##af(p), x, incx, nullptr, 1, ap, 0, buffer,             \
        num_threads);                                                        \
  }
#define TT_SYM_DEF_SYR2_THREAD(p, op, v, up, kd, af)                          \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af) {     \
    return TT_SYM_UPDATE_THREAD(p, up, kd, false, true)(                      \
        m, TT_SYM_AV_##af(p), x, incx, y, incy, a, lda, buffer, num_threads); \
  }
#define TT_SYM_DEF_SPR2_THREAD(p, op, v, up, kd, af)                          \
  TESMIRA_API int p##op##_thread_##v TT_SYM_PARAMS_##op##_thread(p, af) {     \
    return TT_SYM_UPDATE_THREAD(p, up, kd, true, true)(                       \
        m, TT_SYM_AV_##af(p), x, incx, y, incy, ap, 0, buffer, num_threads);  \
  }
TESMIRA_L2_SYR_THREAD(TT_SYM_DEF_SYR_THREAD)
TESMIRA_L2_SPR_THREAD(TT_SYM_DEF_SPR_THREAD)
TESMIRA_L2_SYR2_THREAD(TT_SYM_DEF_SYR2_THREAD)
TESMIRA_L2_SPR2_THREAD(TT_SYM_DEF_SPR2_THREAD)
