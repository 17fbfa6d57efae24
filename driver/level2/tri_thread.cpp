// The threaded triangular products of every precision and variant:
// ?trmv_thread_XYZ, ?tpmv_thread_XYZ, ?tbmv_thread_XYZ.
#include "driver/level2/tri_common.h"
#include "driver/level2/tri_drivers.h"

using tesmira::level2::tri_thread;

// The parameter and argument lists come from one pair of macros per storage shape, so their names
// must agree. Op, triangle and diagonal become template arguments: strmv_thread_NUU calls
// tri_thread<prec_s, 0, true, true>::trmv.
#define TT_TRI_THREADED(p, L, op, up, unit)                                   \
  TESMIRA_API int p##trmv_thread_##L TT_TRI_P_FULL_T(TT_TRI_T(p)) {           \
    return tri_thread<tesmira::prec_##p, op, up, unit>::trmv TT_TRI_A_FULL_T; \
  }                                                                           \
  TESMIRA_API int p##tpmv_thread_##L TT_TRI_P_PACKED_T(TT_TRI_T(p)) {         \
    return tri_thread<tesmira::prec_##p, op, up, unit>::tpmv                  \
        TT_TRI_A_PACKED_T;                                                    \
  }                                                                           \
  TESMIRA_API int p##tbmv_thread_##L TT_TRI_P_BAND_T(TT_TRI_T(p)) {           \
    return tri_thread<tesmira::prec_##p, op, up, unit>::tbmv TT_TRI_A_BAND_T; \
  }
// The same list drives the declarations and tables, so a variant added there also gets its three
// definitions here.
TESMIRA_TRI_VARIANTS(TT_TRI_THREADED)
