// Matrix copy, transpose and add kernels of the double-precision block, and
// the negating and row-interchange packing copies that nothing calls.
#include "kernel/shared/geadd.h"
#include "kernel/shared/gemm_copy.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/laswp_ncopy.h"
#include "kernel/shared/matcopy.h"

TESMIRA_KERNEL(domatcopy_k_cn, omatcopy, double, TESMIRA_KNS::omatcopy_cn<double>)
TESMIRA_KERNEL(domatcopy_k_ct, omatcopy, double, TESMIRA_KNS::omatcopy_ct<double>)
TESMIRA_KERNEL(domatcopy_k_rn, omatcopy, double, TESMIRA_KNS::omatcopy_rn<double>)
TESMIRA_KERNEL(domatcopy_k_rt, omatcopy, double, TESMIRA_KNS::omatcopy_rt<double>)
TESMIRA_KERNEL(dimatcopy_k_cn, imatcopy, double, TESMIRA_KNS::imatcopy_cn<double>)
TESMIRA_KERNEL(dimatcopy_k_ct, imatcopy, double, TESMIRA_KNS::imatcopy_ct<double>)
TESMIRA_KERNEL(dimatcopy_k_rn, imatcopy, double, TESMIRA_KNS::imatcopy_rn<double>)
TESMIRA_KERNEL(dimatcopy_k_rt, imatcopy, double, TESMIRA_KNS::imatcopy_rt<double>)
TESMIRA_KERNEL(dgeadd_k, geadd, double,
               TESMIRA_KNS::geadd<double, &tesmira::target_table::dscal_k,
                                  &tesmira::target_table::daxpby_k>)
TESMIRA_KERNEL(dneg_tcopy, gcopy, double, TESMIRA_KNS::neg_tcopy<4, double>)
TESMIRA_KERNEL(dlaswp_ncopy, laswp, double, TESMIRA_KNS::laswp_ncopy<8, double>)
