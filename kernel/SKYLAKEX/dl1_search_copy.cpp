// The Level-1 kernels of the SKYLAKEX double set in the same code as the
// HASWELL set's (kernels.h): searches, norm, copy and swap.
#include "kernel/shared/l1_reduce.h"
#include "kernel/shared/dl1_avx512.h"
#include "kernel/shared/l1_search.h"
#include "kernel/shared/l1_update.h"
#include "kernel/shared/kernel_export.h"

namespace TESMIRA_KNS {
SKYLAKEX_D_SEARCH_COPY(TESMIRA_SET_KERNEL)
}  // namespace TESMIRA_KNS
