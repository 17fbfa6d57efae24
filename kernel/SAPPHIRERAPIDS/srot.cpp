// SAPPHIRERAPIDS's own single-precision plane rotation: the SKYLAKEX set's rotation
// with the last n mod 16 unit-stride pairs done one by one instead of under
// a mask (the same results); every other single slot holds the SKYLAKEX
// set's kernel, built again with SAPPHIRERAPIDS's flags (kernel/SAPPHIRERAPIDS/target.h).
#include "kernel/shared/kernel_export.h"
#include "kernel/shared/l1_threaded.h"
#include "kernel/shared/l1_update.h"

namespace TESMIRA_KNS {
SKYLAKEX_S_ROT_SCALAR_TAIL(TESMIRA_KERNEL)
}  // namespace TESMIRA_KNS
