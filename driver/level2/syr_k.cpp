// The serial symmetric and Hermitian rank-1 and rank-2 updates in full and
// packed storage (?syr_, ?spr_, ?her_, ?hpr_, ?syr2_, ?spr2_, ?her2_,
// ?hpr2_ with U, L and, Hermitian, V, M), one template over precision,
// storage, triangle, kind and rank. A vector with an increment other than 1
// is copied to unit stride first: x at the start of the buffer, y (rank-2)
// 64 MiB into it.
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_updates.h"

namespace tesmira::level2 {
namespace {

constexpr std::int64_t second_copy_bytes = 0x4000000;

template <class Pr, bool Packed, bool Upper, kind K, bool Rank2>
int update(std::int64_t n, const typename Pr::real* alpha,
           const typename Pr::real* x, std::int64_t incx,
           const typename Pr::real* y, std::int64_t incy,
           typename Pr::real* a, std::int64_t lda, typename Pr::real* buffer) {
  using R = typename Pr::real;
  if (n <= 0) return 0;
  if (incx != 1) {
    vec<Pr>::copy(n, x, incx, buffer, 1);
    x = buffer;
  }
  if (Rank2 && incy != 1) {
    R* copy = reinterpret_cast<R*>(reinterpret_cast<char*>(buffer) +
                                   second_copy_bytes);
    vec<Pr>::copy(n, y, incy, copy, 1);
    y = copy;
  }
  update_columns<Pr, Packed, Upper, K, Rank2>(n, 0, n, alpha, x, y, a, lda);
  return 0;
}

}  // namespace
}  // namespace tesmira::level2

#define TT_SYM_UPDATE(p, up, kd, packed, rank2) \
  ::tesmira::level2::update<::tesmira::prec_##p, packed, up, \
                            ::tesmira::level2::kind::kd, rank2>
#define TT_SYM_DEF_SYR(p, op, v, up, kd, af)                                  \
  TESMIRA_API int p##op##_##v TT_SYM_PARAMS_##op(p, af) {                     \
    return TT_SYM_UPDATE(p, up, kd, false, false)(                            \
        n, TT_SYM_AV_##af(p), x, incx, nullptr, 1, a, lda, buffer);           \
  }
#define TT_SYM_DEF_SPR(p, op, v, up, kd, af)                                  \
  TESMIRA_API int p##op##_##v TT_SYM_PARAMS_##op(p, af) {                     \
    return TT_SYM_UPDATE(p, up, kd, true, false)(                             \
        n, TT_SYM_AV_##af(p), x, incx, nullptr, 1, ap, 0, buffer);            \
  }
#define TT_SYM_DEF_SYR2(p, op, v, up, kd, af)                                 \
  TESMIRA_API int p##op##_##v TT_SYM_PARAMS_##op(p, af) {                     \
    return TT_SYM_UPDATE(p, up, kd, false, true)(                             \
        n, TT_SYM_AV_##af(p), x, incx, y, incy, a, lda, buffer);              \
  }
#define TT_SYM_DEF_SPR2(p, op, v, up, kd, af)                                 \
  TESMIRA_API int p##op##_##v TT_SYM_PARAMS_##op(p, af) {                     \
    return TT_SYM_UPDATE(p, up, kd, true, true)(                              \
        n, TT_SYM_AV_##af(p), x, incx, y, incy, ap, 0, buffer);               \
  }
TESMIRA_L2_SYR(TT_SYM_DEF_SYR)
TESMIRA_L2_SPR(TT_SYM_DEF_SPR)
TESMIRA_L2_SYR2(TT_SYM_DEF_SYR2)
TESMIRA_L2_SPR2(TT_SYM_DEF_SPR2)
