// Level-2 kernels of the double-precision block: the matrix-vector products
// with row blocks of 2048 and four-column micro-kernels, the symmetric
// products, and the rank-1 update through the copy and axpy slots.
#include "kernel/shared/gemv_4.h"
#include "kernel/shared/ger.h"
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/symv_4.h"

TESMIRA_KERNEL(dgemv_n, gemv, double, TESMIRA_KNS::gemv::gemv_n)
TESMIRA_KERNEL(dgemv_t, gemv, double, TESMIRA_KNS::gemv::gemv_t)
TESMIRA_KERNEL(dsymv_U, symv, double, TESMIRA_KNS::symv::symv_U)
TESMIRA_KERNEL(dsymv_L, symv, double, TESMIRA_KNS::symv::symv_L)
TESMIRA_KERNEL(dger_k, ger, double,
               TESMIRA_KNS::ger<double, &tesmira::target_table::dcopy_k,
                                &tesmira::target_table::daxpy_k>)
