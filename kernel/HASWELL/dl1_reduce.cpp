// Reductions of the double-precision block: asum, sum, dot, nrm2 and the
// double-accumulated float dot product. asum and dot split long vectors
// among threads.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/l1_threaded.h"

TESMIRA_KERNEL(dasum_k, reduce, double,
               TESMIRA_KNS::threaded::asum<TESMIRA_KNS::reduce::asum_compute>)
TESMIRA_KERNEL(dsum_k, reduce, double, TESMIRA_KNS::reduce::sum_compute)
TESMIRA_KERNEL(ddot_k, dot, double,
               TESMIRA_KNS::threaded::dot<TESMIRA_KNS::reduce::dot_compute>)
TESMIRA_KERNEL(dnrm2_k, reduce, double, TESMIRA_KNS::reduce::nrm2_compute)
TESMIRA_KERNEL(dsdot_k, dsdot, float, TESMIRA_KNS::reduce::dsdot_compute)
