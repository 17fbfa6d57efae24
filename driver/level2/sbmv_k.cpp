// The serial symmetric and Hermitian band products y += alpha A x
// (?sbmv_U/L, ?hbmv_U/L/V/M), one template over precision, triangle and
// kind.
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_products.h"

#define TT_SYM_DEF_SBMV(p, op, v, up, kd, af)                                 \
  TESMIRA_API int p##op##_##v TT_SYM_PARAMS_##op(p, af) {                     \
    return ::tesmira::level2::band_product<::tesmira::prec_##p, up,          \
                                           ::tesmira::level2::kind::kd>(     \
        n, k, TT_SYM_AV_##af(p), a, lda, x, incx, y, incy, buffer);           \
  }
TESMIRA_L2_SBMV(TT_SYM_DEF_SBMV)
