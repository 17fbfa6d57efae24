// The ZEN table: static values and the kernels this target has built.
#define TESMIRA_TARGET ZEN
#include "runtime/target_instance.h"

TESMIRA_TABLE_TARGET(ZEN)

// Set-up routine.
TESMIRA_SETUP_SLOT()

// Double-precision kernels (kernel/ZEN/dkernels.cpp): every slot of the
// double block, in the list's own groups, and the double extension slots.
#define ZEN_D_SLOT(name, T, fam) TESMIRA_KERNEL_SLOT(name)
TT_REAL_L1_HEAD(ZEN_D_SLOT, d, double)
TESMIRA_KERNEL_SLOT(ddot_k)
TESMIRA_KERNEL_SLOT(dsdot_k)
TT_REAL_L1_L2(ZEN_D_SLOT, d, double)
TT_REAL_TAIL(ZEN_D_SLOT, d, double)
TESMIRA_KERNEL_SLOT(daxpby_k)
TT_OMAT_REAL(ZEN_D_SLOT, d, omatcopy, double, omatcopy)
TT_OMAT_REAL(ZEN_D_SLOT, d, imatcopy, double, imatcopy)
TESMIRA_KERNEL_SLOT(dgeadd_k)
#undef ZEN_D_SLOT

TESMIRA_DEFINE_TABLE(64, 8, 0, 0, 16383, {8, 4, 8}, 0, {4, 8, 8}, {8, 2, 8}, {8, 4, 8}, {4, 2, 4}, {4, 4, 4}, 16, 8, 1, 0)
