// The exported band drivers ?gbmv_L and ?gbmv_thread_L of every precision
// (templates in driver/level2/gbmv.h). The exported serial drivers always
// copy strided vectors into `buffer`, which must hold them.
#include "driver/level2/gbmv.h"

using namespace tesmira;

// alpha arrives by value, and the local copy gives the templates the pointer they expect. Code c
// is a bit set: 1 selects the row form, 2 conjugates A, 4 conjugates x. As a buffer example,
// strided double vectors with 100 elements of y and 50 of x need up to 800 + 4095 + 400 = 5295
// bytes in the serial driver.
#define TT_GBMV_REAL(p, l, c)                                                 \
  TESMIRA_API int p##gbmv_##l TESMIRA_GBMV_PARAMS(REAL, TT_L2_T) {            \
    const TT_L2_T al = alpha;                                                 \
    return gbmv_serial<prec_##p, c>(m, n, ku, kl, &al, a, lda, x, incx, y,    \
                                    incy, buffer, true);                      \
  }                                                                           \
  TESMIRA_API int p##gbmv_thread_##l TESMIRA_GBMV_THREAD_PARAMS(REAL,         \
                                                                TT_L2_T) {    \
    const TT_L2_T al = alpha;                                                 \
    return gbmv_thread<prec_##p, c>::run(m, n, ku, kl, &al, a, lda, x, incx,  \
                                         y, incy, buffer, num_threads);       \
  }
// The serial entry receives alpha as two scalars and packs them as (real, imaginary); the threaded
// one already receives a pointer to such a pair and passes it on.
#define TT_GBMV_COMPLEX(p, l, c)                                              \
  TESMIRA_API int p##gbmv_##l TESMIRA_GBMV_PARAMS(COMPLEX, TT_L2_T) {         \
    const TT_L2_T al[2] = {alpha_r, alpha_i};                                 \
    return gbmv_serial<prec_##p, c>(m, n, ku, kl, al, a, lda, x, incx, y,     \
                                    incy, buffer, true);                      \
  }                                                                           \
  TESMIRA_API int p##gbmv_thread_##l TESMIRA_GBMV_THREAD_PARAMS(COMPLEX,      \
                                                                TT_L2_T) {    \
    return gbmv_thread<prec_##p, c>::run(m, n, ku, kl, alpha, a, lda, x,      \
                                         incx, y, incy, buffer, num_threads); \
  }

// TT_L2_T is looked up when the variant lists expand, not where the macros above are defined, so
// redefining it between the lists switches the precision.
#define TT_L2_T float
TESMIRA_GEMV_REAL_VARIANTS(TT_GBMV_REAL, s)
TESMIRA_GEMV_COMPLEX_VARIANTS(TT_GBMV_COMPLEX, c)
#undef TT_L2_T
#define TT_L2_T double
TESMIRA_GEMV_REAL_VARIANTS(TT_GBMV_REAL, d)
TESMIRA_GEMV_COMPLEX_VARIANTS(TT_GBMV_COMPLEX, z)
#undef TT_L2_T
