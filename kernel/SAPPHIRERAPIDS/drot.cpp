// SAPPHIRERAPIDS's own plane rotation: the SKYLAKEX set's rotation with the last
// n mod 8 unit-stride pairs done one by one instead of under a mask (the
// same results); every other slot holds the SKYLAKEX set's kernel, built
// again with SAPPHIRERAPIDS's flags (kernel/SAPPHIRERAPIDS/target.h).
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_ROT_SCALAR_TAIL(TESMIRA_KERNEL)
}  // namespace TESMIRA_KNS
