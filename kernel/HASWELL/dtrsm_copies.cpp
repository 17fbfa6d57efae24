// The sixteen double-precision TRSM packing copies: inner copies of width
// dgemm_unroll_m (4), outer copies of width dgemm_unroll_n (8).
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/tri_copy.h"

namespace TESMIRA_KNS {
using trsm_d = real_elem<double>;
}  // namespace TESMIRA_KNS

#define TRSM_COPY(slot, unit, W, U)                                    \
  TESMIRA_KERNEL(slot, trsm_copy, double,                              \
                 TESMIRA_KNS::trsm_##unit##copy<W, TESMIRA_KNS::trsm_d, U>)

TRSM_COPY(dtrsm_iunucopy, un, 4, true)
TRSM_COPY(dtrsm_iunncopy, un, 4, false)
TRSM_COPY(dtrsm_iutucopy, ut, 4, true)
TRSM_COPY(dtrsm_iutncopy, ut, 4, false)
TRSM_COPY(dtrsm_ilnucopy, ln, 4, true)
TRSM_COPY(dtrsm_ilnncopy, ln, 4, false)
TRSM_COPY(dtrsm_iltucopy, lt, 4, true)
TRSM_COPY(dtrsm_iltncopy, lt, 4, false)
TRSM_COPY(dtrsm_ounucopy, un, 8, true)
TRSM_COPY(dtrsm_ounncopy, un, 8, false)
TRSM_COPY(dtrsm_outucopy, ut, 8, true)
TRSM_COPY(dtrsm_outncopy, ut, 8, false)
TRSM_COPY(dtrsm_olnucopy, ln, 8, true)
TRSM_COPY(dtrsm_olnncopy, ln, 8, false)
TRSM_COPY(dtrsm_oltucopy, lt, 8, true)
TRSM_COPY(dtrsm_oltncopy, lt, 8, false)
