// dcopy_k: y := x.
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_update.h"

TESMIRA_KERNEL(dcopy_k, copy, double, TESMIRA_KNS::update::copy)
