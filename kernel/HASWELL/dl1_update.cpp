// Vector updates of the double-precision block: axpy, axpby, swap, scal and
// the plane rotation, which splits long vectors among threads.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"

TESMIRA_KERNEL(daxpy_k, l1, double, TESMIRA_KNS::update::axpy_k)
TESMIRA_KERNEL(dscal_k, l1, double, TESMIRA_KNS::update::scal_k)
TESMIRA_KERNEL(dswap_k, l1, double, TESMIRA_KNS::update::swap_k)
TESMIRA_KERNEL(daxpby_k, axpby, double, TESMIRA_KNS::update::axpby)
TESMIRA_KERNEL(drot_k, rot, double,
               TESMIRA_KNS::threaded::rot<TESMIRA_KNS::update::rot_compute>)
