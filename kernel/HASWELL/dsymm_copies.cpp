// The four double-precision SYMM packing copies: inner copies of width
// dgemm_unroll_m (4), outer copies of width dgemm_unroll_n (8).
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/symm_copy.h"

namespace TESMIRA_KNS {
using symm_d = real_elem<double>;
}  // namespace TESMIRA_KNS

TESMIRA_KERNEL(dsymm_iutcopy, pcopy, double, TESMIRA_KNS::symm_ucopy<4, TESMIRA_KNS::symm_d>)
TESMIRA_KERNEL(dsymm_iltcopy, pcopy, double, TESMIRA_KNS::symm_lcopy<4, TESMIRA_KNS::symm_d>)
TESMIRA_KERNEL(dsymm_outcopy, pcopy, double, TESMIRA_KNS::symm_ucopy<8, TESMIRA_KNS::symm_d>)
TESMIRA_KERNEL(dsymm_oltcopy, pcopy, double, TESMIRA_KNS::symm_lcopy<8, TESMIRA_KNS::symm_d>)
