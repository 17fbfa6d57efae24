// The sixteen double-precision TRMM packing copies: inner copies of width
// dgemm_unroll_m (4), outer copies of width dgemm_unroll_n (8).
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/tri_copy.h"

namespace TESMIRA_KNS {
using trmm_d = real_elem<double>;
}  // namespace TESMIRA_KNS

// The unit is pasted into the template's name, so un with W = 4 and U = true gives trmm_uncopy<4,
// trmm_d, true>.
#define TRMM_COPY(slot, unit, W, U)                                    \
  TESMIRA_KERNEL(slot, pcopy, double,                                  \
                 TESMIRA_KNS::trmm_##unit##copy<W, TESMIRA_KNS::trmm_d, U>)

// Slot names and arguments must agree: i goes with width 4 and o with 8, the next two letters
// repeat the unit, and the u or n before copy means true or false.
TRMM_COPY(dtrmm_iunucopy, un, 4, true)
TRMM_COPY(dtrmm_iunncopy, un, 4, false)
TRMM_COPY(dtrmm_iutucopy, ut, 4, true)
TRMM_COPY(dtrmm_iutncopy, ut, 4, false)
TRMM_COPY(dtrmm_ilnucopy, ln, 4, true)
TRMM_COPY(dtrmm_ilnncopy, ln, 4, false)
TRMM_COPY(dtrmm_iltucopy, lt, 4, true)
TRMM_COPY(dtrmm_iltncopy, lt, 4, false)
TRMM_COPY(dtrmm_ounucopy, un, 8, true)
TRMM_COPY(dtrmm_ounncopy, un, 8, false)
TRMM_COPY(dtrmm_outucopy, ut, 8, true)
TRMM_COPY(dtrmm_outncopy, ut, 8, false)
TRMM_COPY(dtrmm_olnucopy, ln, 8, true)
TRMM_COPY(dtrmm_olnncopy, ln, 8, false)
TRMM_COPY(dtrmm_oltucopy, lt, 8, true)
TRMM_COPY(dtrmm_oltncopy, lt, 8, false)
