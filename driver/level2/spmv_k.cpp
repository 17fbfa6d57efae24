// The serial symmetric and Hermitian packed products y += alpha A x
// (?spmv_U/L, ?hpmv_U/L/V/M), one template over precision, triangle and
// kind.
#include "driver/level2/sym_drivers.h"
#include "driver/level2/sym_products.h"

#define TT_SYM_DEF_SPMV(p, op, v, up, kd, af)                                 \
  TESMIRA_API int p##op##_##v TT_SYM_PARAMS_##op(p, af) {                     \
    return ::tesmira::level2::packed_product<::tesmira::prec_##p, up,        \
                                             ::tesmira::level2::kind::kd>(   \
        n, TT_SYM_AV_##af(p), ap, x, incx, y, incy, buffer);                  \
  }
TESMIRA_L2_SPMV(TT_SYM_DEF_SPMV)
