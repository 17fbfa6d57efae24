// The serial triangular Level-2 drivers of every precision and variant:
// ?trmv_XYZ, ?trsv_XYZ, ?tpmv_XYZ, ?tpsv_XYZ, ?tbmv_XYZ, ?tbsv_XYZ.
#include "driver/level2/tri_common.h"
#include "driver/level2/tri_drivers.h"

using tesmira::level2::tri;

// The suffix L only names the functions, while op, up and unit alone choose the code, so nothing
// here catches a suffix that disagrees with them. For example, op = 1 with up = true gives trans =
// true, so the packed and band products walk the columns from the last to the first. The TT_TRI_A_
// lists supply the parentheses of each call.
#define TT_TRI_SERIAL(p, L, op, up, unit)                                  \
  TESMIRA_API int p##trmv_##L TT_TRI_P_FULL(TT_TRI_T(p)) {                 \
    return tri<tesmira::prec_##p, op, up, unit>::trmv TT_TRI_A_FULL;       \
  }                                                                        \
  TESMIRA_API int p##trsv_##L TT_TRI_P_FULL(TT_TRI_T(p)) {                 \
    return tri<tesmira::prec_##p, op, up, unit>::trsv TT_TRI_A_FULL;       \
  }                                                                        \
  TESMIRA_API int p##tpmv_##L TT_TRI_P_PACKED(TT_TRI_T(p)) {               \
    return tri<tesmira::prec_##p, op, up, unit>::tpmv TT_TRI_A_PACKED;     \
  }                                                                        \
  TESMIRA_API int p##tpsv_##L TT_TRI_P_PACKED(TT_TRI_T(p)) {               \
    return tri<tesmira::prec_##p, op, up, unit>::tpsv TT_TRI_A_PACKED;     \
  }                                                                        \
  TESMIRA_API int p##tbmv_##L TT_TRI_P_BAND(TT_TRI_T(p)) {                 \
    return tri<tesmira::prec_##p, op, up, unit>::tbmv TT_TRI_A_BAND;       \
  }                                                                        \
  TESMIRA_API int p##tbsv_##L TT_TRI_P_BAND(TT_TRI_T(p)) {                 \
    return tri<tesmira::prec_##p, op, up, unit>::tbsv TT_TRI_A_BAND;       \
  }
// Each list entry must pass its arguments in the order (p, L, op, up, unit) and expands to six
// definitions; a repeated pair of p and L would define the same functions twice.
TESMIRA_TRI_VARIANTS(TT_TRI_SERIAL)
